#include "platform/tyl/TYLDocContext.h"

TYLDocContext::TYLDocContext(const QVariant &first, const QVariant &second)
    : mFirst(first)
    , mSecond(second)
{
}

TYLDocContext::~TYLDocContext() = default;
