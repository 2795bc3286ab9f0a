#include "platform/tyl/TYLDocContextMap.h"

#include "platform/tyl/TYLDocContext.h"

TYLDocContextMap::~TYLDocContextMap()
{
    for (TYLDocContext *context : std::as_const(mContexts))
        context->Release();
}

void TYLDocContextMap::setContext(const ZNExploreKey &key, TYLDocContext *context)
{
    if (context)
        context->AddRef();
    if (TYLDocContext *old = mContexts.take(key))
        old->Release();
    if (context)
        mContexts.insert(key, context);
}

TYLDocContext *TYLDocContextMap::context(const ZNExploreKey &key) const
{
    return mContexts.value(key, nullptr);
}
