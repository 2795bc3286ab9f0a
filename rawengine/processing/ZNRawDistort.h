#pragma once

// The geometric lens model: which source (distorted) pixel each output
// (corrected) pixel shows, and the way back.
//
// Positions are measured from the image centre in normalised units. For the
// four-coefficient profile model (code 3) half the shorter side minus one
// pixel spans 0.55 and the source position is the output position times
// f = A + B·ρ + C·ρ² + D·ρ³, ρ = x² + y². The other models use half the
// shorter side as the unit, scaled by lensCrop / cameraCrop into the units
// of the camera the lens was calibrated on, and give the source radius from
// the output radius r:
//   0 (ptlens): r · (a·r³ + b·r² + c·r + 1 − a − b − c)
//   1 (poly3):  r · (1 − k1 + k1·r²)
//   2 (poly5):  r · (1 + k1·r² + k2·r⁴)
// Negative coefficients describe barrel distortion (the source periphery
// is compressed), positive ones pincushion.
//
// Filling the frame: the output is magnified by a factor σ applied before
// the lens function. σ is the largest value for which every point of the
// output border (sampled 64 times per side, corners included) still maps
// inside the source frame, found by bisection; the corrected image then
// has no empty areas and crops as little as possible. Without distortion σ
// is exactly 1, so the model is the identity.
//
// The geometric map is the radial function (output radius to source radius)
// sampled at tableSize radii; the inverse table is a 1024 × 1024 grid over
// the source frame holding the output position of each grid point.

#include "rawengine/core/RawkitExport.h"
#include "rawengine/records/ZNRawRecords.h"

#include <vector>

class RAWKIT_EXPORT ZNRawDistort
{
public:
    static constexpr int kDefaultTableSize = 16000;
    static constexpr int kInverseGrid = 1024;

    ZNRawDistort();
    ZNRawDistort(const ZNRawDistort &other);
    // Copies parameters, sizes, model and geometric map; the target has no
    // inverse table afterwards (never a share of the source's).
    ZNRawDistort &operator=(const ZNRawDistort &other);
    ~ZNRawDistort();

    void setSize(int width, int height);
    int width() const { return mWidth; }
    int height() const { return mHeight; }
    int model() const { return mModel; }
    int tableSize() const { return mTableSize; }
    // [0]: the frame-filling magnification σ, [1] and [2]: the normalised
    // units per pixel horizontally and vertically (1 until a map is built).
    const double *scales() const { return mScale; }
    bool hasInverseTable() const { return !mInverse.empty(); }

    void buildGeometricMap(const ZNRAWLENSPARAMS &params, int tableSize);
    void buildInverseTable(int width, int height);

    // The source position of output position (x, y), in pixels of the model's size.
    void sourceCoord(double x, double y, double &sx, double &sy) const;
    // The output position of source position (sx, sy), through the inverse
    // table (bilinear between grid points); false without a table.
    bool inverseCoord(double sx, double sy, double &x, double &y) const;
    // The same for a point of an image of width × height (rescaled to the
    // model's size and back), rounded to whole pixels. Without an inverse
    // table the point is returned unchanged.
    void getCoordInverse(int &outX, int &outY, int x, int y, int width, int height) const;
    // Grid cells the hole filling could not reach (0 after a normal build).
    int inverseHoles() const { return mHoles; }

private:
    double lensFactor(double r) const; // source radius / output radius at output radius r (lens units)
    double sourceRadius(double t, double sigma) const; // normalised output radius -> normalised source radius
    bool borderInside(double sigma) const;

    int mTableSize = kDefaultTableSize;
    double mScale[3] = {1.0, 1.0, 1.0};
    int mModel = 1;
    int mWidth = 0, mHeight = 0;
    double mCoef[4] = {0, 0, 0, 0};
    double mUnit = 1.0;      // pixels per normalised unit
    double mCropScale = 1.0; // normalised radius -> lens calibration radius
    bool mIdentity = true;
    // Radial map: source radius at output radius i * mStep (normalised).
    std::vector<double> mRadial;
    double mStep = 0.0;
    // Inverse grid: output x, y per grid point (NaN: none).
    std::vector<float> mInverse;
    int mInvWidth = 0, mInvHeight = 0;
    int mHoles = 0;
};
