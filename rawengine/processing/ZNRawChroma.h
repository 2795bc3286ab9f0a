#pragma once

// Last stage of the demosaic: full 16-bit RGB from the refined green plane
// (the ordinary source, one sample per pixel) and the sensor mosaic (the raw
// source). Green is taken as it is; red and blue are green plus the colour
// difference (mosaic minus green) interpolated from the nearest sites of
// that colour.
//
// Margins: both sources are asked for (x - 2, y - 2, w + 5, h + 5); with hot
// pixels cleaned (Bayer only), the raw source sees two more on every side.
// Output: R, G, B, unsigned 16-bit, rows packed.
//
// Bayer means use arithmetic shifts (rounding toward minus infinity), the
// X-Trans means integer division (toward zero). The phase of both layouts is
// that of znraw::mosaicColor, taken from source coordinates.

#include "rawengine/processing/ZNRawFilter.h"

class ZNRawProxyBuilder;
class ZNRawSource;

class RAWKIT_EXPORT ZNRawChroma : public ZNRawFilter
{
public:
    ZNRawChroma();
    ~ZNRawChroma() override;

    // Any filter that delivers the one-sample mosaic will do.
    void setRawSource(ZNRawFilter *source) { mRawSource = source; }
    ZNRawFilter *rawSource() const { return mRawSource; }
    void setIsBayer(bool bayer) { mBayer = bayer; }
    bool isBayer() const { return mBayer; }
    // Copies the builder's remove-hot-pixels setting; nothing else.
    void setupTransforms(ZNRawProxyBuilder *builder);
    void setRemoveHotPixels(bool on) { mHotPixels = on; }
    bool removeHotPixels() const { return mHotPixels; }

    void *rect(int x, int y, int w, int h) override;

private:
    void *rectBayer(int x, int y, int w, int h);
    void *rectXTrans(int x, int y, int w, int h);
    // The mosaic tile with hot pixels cleaned.
    void *fixHotPixelRect(int x, int y, int w, int h);

    ZNRawFilter *mRawSource = nullptr;
    bool mBayer = true;
    bool mHotPixels = false;
};
