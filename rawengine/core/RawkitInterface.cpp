#include "rawengine/core/RawkitInterface.h"

#include "platform/core/ZNCoreText.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProgress.h"
#include "platform/corefoundation/CFString.h"
#include "rawengine/processing/ZNRawBase.h"

#include <cstdlib>
#include <limits>

int rawkit::logged(int code, int line)
{
    if (code != 0 && code != kErrCancelled)
        ZNLogEvent(code, "Rawkit", line);
    return code;
}

QString stringFromCFString(CFStringRef text)
{
    if (!text)
        return QString();
    UniChar *copy = ZNUtilsGetUniCharStringCopy(text);
    if (!copy)
        return QString();
    const QString result = QString::fromUtf16(reinterpret_cast<const char16_t *>(copy), CFStringGetLength(text))
                               .normalized(QString::NormalizationForm_C);
    std::free(copy);
    return result;
}

void cancelFlagCallback(ZNProgressRef, void *userData, bool cancelled)
{
    if (userData && cancelled)
        ZNRawBase::raiseFlag(static_cast<bool *>(userData));
}

int readImage8(ZNImageRef image, uint8_t **outBuffer, int64_t *outRowBytes, int *outLayout)
{
    if (!outBuffer || !outRowBytes || !outLayout)
        return RAWKIT_LOGGED(rawkit::kErrArgument);
    *outBuffer = nullptr;
    const ZNRect bounds = ZNImageGetBounds(image);
    if (ZNImageGetDepth(image) != 8)
        return RAWKIT_LOGGED(rawkit::kErrNot8Bit);
    const bool alpha = ZNImageGetTransparency(image);
    const int planes = alpha ? 4 : 3;
    const int64_t width = bounds.width > 0 ? bounds.width : 0;
    const int64_t height = bounds.height > 0 ? bounds.height : 0;
    *outLayout = alpha ? 1 : 2;
    *outRowBytes = planes * width;
    if (height > 0 && *outRowBytes > std::numeric_limits<int64_t>::max() / height)
        return RAWKIT_LOGGED(rawkit::kErrAllocation);
    const int64_t bytes = height * *outRowBytes;
    *outBuffer = static_cast<uint8_t *>(std::malloc(size_t(bytes > 0 ? bytes : 1)));
    if (!*outBuffer)
        return RAWKIT_LOGGED(rawkit::kErrAllocation);
    for (int64_t row = 0; row < height; ++row) {
        // The plane range is explicit so that an image of more planes than
        // the layout never writes past a row of the buffer.
        const int result = ZNImageRead2(image, ZNRectMake(bounds.x, bounds.y + int32_t(row), int32_t(width), 1), 0,
                                        planes - 1, *outBuffer + row * *outRowBytes, *outRowBytes, 0);
        if (result != 0)
            return RAWKIT_LOGGED(result);
    }
    return 0;
}

int createImage8(const uint8_t *buffer, int64_t rowBytes, int width, int height, ZNImageRef *outImage)
{
    if (!outImage)
        return RAWKIT_LOGGED(rawkit::kErrArgument);
    *outImage = nullptr;
    if (height > 0 && (!buffer || rowBytes < int64_t(width) * 4))
        return RAWKIT_LOGGED(rawkit::kErrArgument);
    ZNImageRef image = nullptr;
    int result = ZNImageCreateWithParams2(ZNRectMake(0, 0, width, height), 8, 4, kZNImageModelRGB, 1, 1, &image);
    if (result != 0)
        return RAWKIT_LOGGED(result);
    for (int row = 0; row < height && result == 0; ++row)
        result = ZNImageWrite2(image, ZNRectMake(0, row, width, 1), 0, 3, buffer + row * rowBytes, rowBytes, 0);
    if (result == 0)
        *outImage = ZNImageRetain(image);
    ZNImageRelease(image);
    return RAWKIT_LOGGED(result);
}

RawkitCallProgress::RawkitCallProgress(ZNProgressRef progress) : mProgress(progress)
{
    if (mProgress)
        mRegistered = ZNProgressAddCancelCB(mProgress, cancelFlagCallback, &mCancelFlag) == 0;
}

RawkitCallProgress::~RawkitCallProgress()
{
    finish();
}

void RawkitCallProgress::finish()
{
    if (mRegistered)
        ZNProgressRemoveCancelCB(mProgress, cancelFlagCallback, &mCancelFlag);
    mRegistered = false;
}

bool RawkitCallProgress::cancelRequested() const
{
    return ZNRawBase::flagSet(&mCancelFlag);
}

int RawkitCallProgress::beginStage(int stage, const char *englishTitle)
{
    if (!mProgress)
        return 0;
    CFStringRef key = CFStringCreateWithCString(nullptr, englishTitle, kCFStringEncodingUTF8);
    CFStringRef title = ZNLocaleGetString(key);
    const int result = ZNProgressDoProgressBeginStage(mProgress, stage, title, 0);
    if (title)
        CFRelease(title);
    if (key)
        CFRelease(key);
    return result;
}

int RawkitCallProgress::updateStage()
{
    return mProgress ? ZNProgressDoProgressUpdateStage(mProgress, 0) : 0;
}

bool RawkitCallProgress::progressCancelled() const
{
    return mProgress && ZNProgressGetCancel(mProgress);
}
