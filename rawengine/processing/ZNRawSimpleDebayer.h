#pragma once

// First stage of the demosaic: fills in green at every red and blue site of
// a Bayer or X-Trans mosaic. The filters after it (the gradient smoothing,
// then the chroma filter) rebuild red and blue.
//
// rect(x, y, w, h) returns two unsigned 16-bit samples per pixel: the mosaic
// sample itself (hot pixels cleaned when that is switched on) and the green
// estimate (the sample itself at green sites).
//
// Margins: the source is asked for (x - 4, y - 4, w + 8, h + 8); with hot
// pixels cleaned, the source sees two more on every side.
//
// Bayer green: the gradient-corrected directional estimates of Hamilton and
// Adams (the mean of the two greens along a line plus a quarter of the
// second difference of the site's own colour), blended by a homogeneity
// measure in the spirit of Hirakawa and Parks: the directional gradients
// summed over the 3 x 3 neighbourhood, each direction weighted by the
// inverse square of its sum, so that the estimate along an edge wins and a
// flat area takes the mean of both.
//
// X-Trans green: the adjacent greens (of the eight neighbours), each weighted
// by the inverse of the gradient through it.

#include "rawengine/processing/ZNRawFilter.h"

class ZNRawProxyBuilder;

class RAWKIT_EXPORT ZNRawSimpleDebayer : public ZNRawFilter
{
public:
    static constexpr int kMargin = 4;

    ZNRawSimpleDebayer();
    ~ZNRawSimpleDebayer() override;

    void setIsBayer(bool bayer) { mBayer = bayer; }
    bool isBayer() const { return mBayer; }
    // Copies the builder's remove-hot-pixels setting (Bayer only).
    void setupTransforms(ZNRawProxyBuilder *builder);
    void setRemoveHotPixels(bool on) { mHotPixels = on; }
    bool removeHotPixels() const { return mHotPixels; }

    void *rect(int x, int y, int w, int h) override;

private:
    bool mBayer = true;
    bool mHotPixels = false;
};
