#include "platform/qtcore/services/ZNCoreStackLayer.h"

#include "platform/core/ZNImage.h"
#include "platform/qtcore/services/ZNCoreStackCtrlr.h"
#include "platform/qtcore/services/render/ZNCoreStackMips.h"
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

int ZNCoreStackLayer::setLayerMask(ZNImageRef mask)
{
    if (!mask) {
        mMask = ZNRef<ZNCoreStackMips>();
        return 0;
    }
    const int depth = ZNImageGetDepth(mask);
    if (ZNImageGetColorSpaceType(mask) != kZNImageModelGray || ZNImageGetNumPlanes(mask) != 1
        || (depth != 8 && depth != 16))
        return 1025;
    if (ZNImageGetWidth(mask) <= 0 || ZNImageGetHeight(mask) <= 0)
        return ZNCoreStack::kErrMalformed;
    mMask = ZNRef<ZNCoreStackMips>(new ZNCoreStackMips(mask));
    return 0;
}

ZNImageRef ZNCoreStackLayer::layerMask() const
{
    return mMask ? mMask->baseImage() : nullptr;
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
    layer->mMask = mMask;
    layer->mMaskEnabled = mMaskEnabled;
    *outLayer = layer;
    if (stack)
        stack->Release();
    return 0;
}
