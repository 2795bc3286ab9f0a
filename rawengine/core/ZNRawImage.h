#pragma once

// Turns a decoded raw file into the head of a tile filter chain: a
// ZNRawSource of 16-bit single-sample sensor sites whose origin sits on a
// fixed phase of the colour filter array (the blue site of a Bayer 2 x 2
// block, or the X-Trans anchor). On the way it finds the camera, works out
// black and white levels, crop and active area, calibrates the samples in
// place to linear 16-bit values, and computes the white balance, exposure
// bias and the matrix from white-balanced camera colour to ProPhoto RGB.
//
// The samples are calibrated in place, so createRawSource runs once per
// ZNRawFileSupport. The source points into the decoder's raw image without
// holding it: the file support must outlive the source and every filter
// that pulls from it.

#include "rawengine/core/ZNRawCrop.h"
#include "rawengine/processing/ZNRawBase.h"

class ZNRawFileSupport;
class ZNRawSource;

namespace RawSpeed {
class RawImageData;
}

class RAWKIT_EXPORT ZNRawImage : public ZNRawBase
{
public:
    // What the steps after the camera lookup know of the file.
    struct FileFacts {
        bool isDNG = false;
        bool mergedHDR = false; // a merged HDR DNG: the calibration is cubed
        ZNRawPropertyText property;
    };

    // What the last successful createRawSource worked out, for diagnostics.
    struct Levels {
        int black = 0;
        int white = 0;
        int bits = 0;
        float whiteScale = 0;
        ZNRawCrop crop;
        int originX = 0, originY = 0;
        bool xtrans = false;
        // The property the colour matrix came from; empty when the identity
        // stood in (no text, or an unusable matrix).
        QString matrixName;
    };

    ZNRawImage();
    ~ZNRawImage() override;

    // A new source (one reference, the caller's) or null with lastError():
    // 0 levels not computable or a damaged raw image, 1 no filter pattern,
    // 2 no decoder, 3 camera unknown. Errors of the raw image itself (an
    // empty or unallocated buffer) escape as RawSpeed::RawDecoderException.
    ZNRawSource *createRawSource(ZNRawFileSupport *support);
    // The steps after the camera lookup, on a raw image as it is.
    ZNRawSource *createRawSource(RawSpeed::RawImageData &raw, const FileFacts &facts);

    void wbCoef(float &r, float &g, float &b) const;
    void colorMatrix(float m[3][3]) const;
    float exposureBias() const { return mExposureBias; }
    int width() const { return mWidth; }
    int height() const { return mHeight; }
    int lastError() const { return mLastError; }
    const Levels &levels() const { return mLevels; }

private:
    void setLastError(int error) { mLastError = error; }

    float mWBCoef[3] = {1, 1, 1};
    float mExposureBias = 1;
    float mColorMatrix[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    int mWidth = 0;
    int mHeight = 0;
    int mLastError = 0;
    Levels mLevels;
};
