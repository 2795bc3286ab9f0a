#include "rawengine/processing/ZNRawSource.h"

#include <algorithm>
#include <cstring>

ZNRawSource::ZNRawSource() = default;

ZNRawSource::~ZNRawSource() = default;

void ZNRawSource::setSourceData(const void *data, int width, int height, std::int64_t rowBytes, int originX,
                                int originY, int samplesPerPixel, int bytesPerSample)
{
    mData = static_cast<const std::uint8_t *>(data);
    mWidth = width;
    mHeight = height;
    mRowBytes = rowBytes;
    mOriginX = originX;
    mOriginY = originY;
    mSamplesPerPixel = samplesPerPixel;
    mBytesPerSample = bytesPerSample;
}

void *ZNRawSource::rect(int x, int y, int w, int h)
{
    if (!mData || w <= 0 || h <= 0 || mSamplesPerPixel <= 0 || mBytesPerSample <= 0)
        return nullptr;
    // A description whose rows are shorter than its width is not read.
    if (mWidth < 0 || mHeight < 0 || mRowBytes < std::int64_t(mWidth) * mSamplesPerPixel * mBytesPerSample)
        return nullptr;
    auto *tile = static_cast<std::uint8_t *>(allocate(w, h, mSamplesPerPixel, mBytesPerSample));
    if (!tile)
        return nullptr;

    const std::int64_t pixelBytes = std::int64_t(mSamplesPerPixel) * mBytesPerSample;
    const std::int64_t tileRowBytes = pixelBytes * w;
    // The columns of the tile that lie inside the buffer, the same for
    // every row.
    const std::int64_t left = std::int64_t(x) + mOriginX;
    const std::int64_t first = std::clamp<std::int64_t>(-left, 0, w);
    const std::int64_t last = std::clamp<std::int64_t>(std::int64_t(mWidth) - left, first, w);
    for (int j = 0; j < h; ++j) {
        if (cancelled()) {
            release(tile);
            return nullptr;
        }
        std::uint8_t *out = tile + tileRowBytes * j;
        const std::int64_t row = std::int64_t(y) + mOriginY + j;
        if (row < 0 || row >= mHeight || first >= last) {
            std::memset(out, 0, size_t(tileRowBytes));
            continue;
        }
        std::memset(out, 0, size_t(first * pixelBytes));
        std::memcpy(out + first * pixelBytes, mData + row * mRowBytes + (left + first) * pixelBytes,
                    size_t((last - first) * pixelBytes));
        std::memset(out + last * pixelBytes, 0, size_t((w - last) * pixelBytes));
    }
    return tile;
}
