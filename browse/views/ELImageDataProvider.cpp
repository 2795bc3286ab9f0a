#include "browse/views/ELImageDataProvider.h"

#include "platform/core/ZNImage.h"
#include "platform/core/ZNLog.h"
#include "platform/document/ZNMetaData.h"
#include "platform/qtcore/services/ZNCoreStackCreateImageParams.h"
#include "platform/qtcore/services/render/ZNCoreImage.h"
#include "platform/qtcore/services/render/ZNCoreStackMips.h"

#include <cmath>
#include <utility>

namespace {

constexpr int kErrNoObject = 1026;
constexpr int kErrNoImage = 1005;
constexpr int kErrUnsupported = 1016;

void logFailure(int code, int line)
{
    ZNLogFailure(code, "Source/Common/Application/ELImageDataProvider", line);
}

// Quarter turns clockwise for a turn between two orientations; mirrored
// turns have none.
bool quarterTurnsFor(int32_t direction, int &turns)
{
    switch (direction) {
    case kZNMetaDataRotateNone: turns = 0; return true;
    case kZNMetaDataRotateCW: turns = 1; return true;
    case kZNMetaDataRotateCCW: turns = -1; return true;
    case kZNMetaDataRotate180: turns = 2; return true;
    default: return false;
    }
}

} // namespace

ELImageDataProvider::ELImageDataProvider() = default;

ELImageDataProvider::~ELImageDataProvider()
{
    if (mMips)
        mMips->Release();
}

ZNImageRef ELImageDataProvider::pixels() const
{
    return (mMips && mMips->hasPixels()) ? mMips->baseImage() : nullptr;
}

int ELImageDataProvider::setImage(ZNImageRef image)
{
    if (!image) {
        ZNReplaceReference(mMips, nullptr);
        return 0;
    }
    const ZNRect bounds = ZNImageGetBounds(image);
    if (bounds.width <= 0 || bounds.height <= 0) {
        logFailure(kErrNoImage, __LINE__);
        return kErrNoImage;
    }
    auto *mips = new ZNCoreStackMips(image);
    ZNReplaceReference(mMips, mips);
    mips->Release();
    return 0;
}

int ELImageDataProvider::setPlaceholderImage()
{
    ZNImageRef image = nullptr;
    int result = ZNImageCreateWithParams2(ZNRect{0, 0, 1, 1}, 8, 3, 2, &image);
    if (result == 0)
        result = ZNImageFill(image, 0.0);
    if (result == 0)
        result = setImage(image);
    else
        logFailure(result, __LINE__);
    ZNImageRelease(image);
    return result;
}

void ELImageDataProvider::setImageRect(const ZNRect &rect)
{
    mImageRect = rect;
    const ZNImageRef image = pixels();
    if (!image)
        return;
    const ZNRect base = ZNImageGetBounds(image);
    if (rect.width <= 0 || rect.height <= 0 || base.width <= 0 || base.height <= 0)
        return;
    const double rectAspect = double(rect.width) / rect.height;
    const double baseAspect = double(base.width) / base.height;
    // A square agrees with everything; otherwise both must lie on the same
    // side of square.
    const bool agree = (rectAspect >= 1 && baseAspect >= 1) || (rectAspect <= 1 && baseAspect <= 1);
    if (!agree)
        std::swap(mImageRect.width, mImageRect.height);
}

int ELImageDataProvider::rotate(int fromOrientation, int toOrientation, const ZNSize &newSize)
{
    if (!pixels()) {
        logFailure(kErrNoImage, __LINE__);
        return kErrNoImage;
    }
    int turns = 0;
    const int32_t direction = ZNMetaDataCalcRotateDirection(static_cast<ZNMetaDataOrientation>(fromOrientation),
                                                            static_cast<ZNMetaDataOrientation>(toOrientation));
    if (!quarterTurnsFor(direction, turns)) {
        logFailure(kErrUnsupported, __LINE__);
        return kErrUnsupported;
    }
    if (const int result = mMips->rotate(turns)) {
        logFailure(result, __LINE__);
        return result;
    }
    mImageRect = ZNRect{0, 0, newSize.width, newSize.height};
    return 0;
}

int ELImageDataProvider::createImage(const ZNCoreStackCreateImageParams &params, ZNCoreImage **outImage)
{
    if (!outImage)
        return kErrNoObject;
    const ZNImageRef image = pixels();
    if (!image || mImageRect.width <= 0 || mImageRect.height <= 0) {
        logFailure(kErrNoImage, __LINE__);
        return kErrNoImage;
    }
    // The view asks in the photo's full-size coordinates; the pixels may be
    // a smaller preview of it.
    const ZNRect base = ZNImageGetBounds(image);
    const double photoPerPixel = double(mImageRect.width) / double(base.width);
    const double mag = params.completeScaleFactor() * photoPerPixel;
    if (!(mag > 0) || !std::isfinite(mag)) {
        logFailure(kErrNoImage, __LINE__);
        return kErrNoImage;
    }
    ZNImageRef level = nullptr;
    if (const int result = mMips->imageForMag(params.renderID(), mag, &level, nullptr)) {
        logFailure(result, __LINE__);
        return result;
    }
    ZNCoreImage *node = nullptr;
    const int result = ZNCoreImage::imageFromZNImage(level, &node);
    ZNImageRelease(level);
    if (result) {
        logFailure(result, __LINE__);
        return result;
    }
    node->setName(QStringLiteral("static_image"));
    *outImage = node;
    return 0;
}
