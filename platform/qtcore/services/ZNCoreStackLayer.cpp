#include "platform/qtcore/services/ZNCoreStackLayer.h"

#include "platform/qtcore/services/ZNCoreStackCtrlr.h"
#include "platform/qtcore/services/stack/ZNCoreStackKeys.h"

#include <algorithm>

ZNCoreStackLayer::ZNCoreStackLayer(ZNCoreStackCtrlr *stack, const QString &name)
    : mStack(ZNRef<ZNCoreStackCtrlr>::retain(stack)), mName(name)
{
}

ZNCoreStackLayer::~ZNCoreStackLayer()
{
    if (mStack)
        mStack->close();
}

void ZNCoreStackLayer::setOpacity(double opacity)
{
    // NaN and values out of range end at the nearest meaningful opacity.
    mOpacity = opacity > 0 ? std::min(opacity, 1.0) : 0.0;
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
    auto *layer = new ZNCoreStackLayer(stack, mName);
    layer->mVisible = mVisible;
    layer->mOpacity = mOpacity;
    layer->mBlendMode = mBlendMode;
    *outLayer = layer;
    if (stack)
        stack->Release();
    return 0;
}
