#include "platform/qtcore/services/ZNCoreStackLayer.h"

#include "platform/qtcore/services/ZNCoreStackCtrlr.h"
#include "platform/qtcore/services/stack/ZNCoreStackKeys.h"

ZNCoreStackLayer::ZNCoreStackLayer(ZNCoreStackCtrlr *stack, const QString &name)
    : mStack(ZNRef<ZNCoreStackCtrlr>::retain(stack)), mName(name)
{
}

ZNCoreStackLayer::~ZNCoreStackLayer()
{
    if (mStack)
        mStack->close();
}

int ZNCoreStackLayer::createCopy(ZNCoreStackLayer **outLayer) const
{
    if (!outLayer)
        return ZNCoreStack::kErrNoObject;
    *outLayer = nullptr;
    ZNCoreStackCtrlr *stack = nullptr;
    if (mStack) {
        if (const int result = mStack->createCopy(&stack))
            return result;
    }
    *outLayer = new ZNCoreStackLayer(stack, mName);
    if (stack)
        stack->Release();
    return 0;
}
