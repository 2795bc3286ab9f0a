#pragma once

// The head of a tile filter chain: serves tiles of a sample buffer that it
// is given and does not own (the sensor mosaic of a decoded raw file, or a
// one-plane image). Tile pixel (i, j) of rect(x, y, w, h) is the buffer's
// pixel (x + originX + i, y + originY + j); positions outside the buffer
// read as 0, so a chain may ask for tiles that overhang the mosaic.
//
// The buffer must outlive the source and every filter that pulls from it.

#include "rawengine/processing/ZNRawFilter.h"

#include <cstdint>

class RAWKIT_EXPORT ZNRawSource : public ZNRawFilter
{
public:
    ZNRawSource();
    ~ZNRawSource() override;

    // rowBytes is the distance between rows in bytes (at least
    // width x samplesPerPixel x bytesPerSample); nothing is copied.
    void setSourceData(const void *data, int width, int height, std::int64_t rowBytes, int originX, int originY,
                       int samplesPerPixel, int bytesPerSample);

    // A new tile of w x h pixels, rows packed, freed with release(); null
    // for an empty or unallocatable tile, without data, or when the cancel
    // flag is set while rows are copied.
    void *rect(int x, int y, int w, int h) override;

    const void *data() const { return mData; }
    int width() const { return mWidth; }
    int height() const { return mHeight; }
    std::int64_t rowBytes() const { return mRowBytes; }
    int originX() const { return mOriginX; }
    int originY() const { return mOriginY; }
    int samplesPerPixel() const { return mSamplesPerPixel; }
    int bytesPerSample() const { return mBytesPerSample; }

private:
    const std::uint8_t *mData = nullptr;
    int mWidth = 0;
    int mHeight = 0;
    std::int64_t mRowBytes = 0;
    int mOriginX = 0;
    int mOriginY = 0;
    int mSamplesPerPixel = 1;
    int mBytesPerSample = 2;
};
