#pragma once

// Second stage of the demosaic: refines the green plane of the simple
// debayer in front of it and delivers it, one unsigned 16-bit sample per
// pixel, for the chroma filter.
//
// Bayer: at a red or blue site the colour difference (sample minus green) is
// smoothed with the differences of the four same-colour sites two pixels
// away, each weighted by the inverse square of the gradient towards it, and
// green is the sample minus the smoothed difference. Colour differences vary
// slowly inside objects, so this removes most of the remaining zipper along
// edges without blurring across them. Green sites pass unchanged.
// X-Trans: the debayer's green passes unchanged.
//
// Margins: the source is asked for (x - 2, y - 2, w + 4, h + 4).

#include "rawengine/processing/ZNRawFilter.h"

class RAWKIT_EXPORT ZNRawGradientSmooth : public ZNRawFilter
{
public:
    static constexpr int kMargin = 2;

    ZNRawGradientSmooth();
    ~ZNRawGradientSmooth() override;

    void setIsBayer(bool bayer) { mBayer = bayer; }
    bool isBayer() const { return mBayer; }

    void *rect(int x, int y, int w, int h) override;

private:
    bool mBayer = true;
};
