#pragma once

// The readers that turn colour-table files into lookup tables:
//   ZNRawLutDCP     DNG camera profiles (TIFF-based): matrices, tone curve,
//                   and a look table sampled in HSV into a 42-point grid;
//   ZNRawLutCorvel  the engine's own profile format (a ready grid), which
//                   ZNRaw3DLut::saveAsCCP writes;
//   ZNRawLutCUBE    .cube text look tables;
//   ZNRawLut3DL     .3dl text look tables (shaper line and integer mesh).
// Use: load(bytes), and when it answers true, build().
//
// These files come from users. Every size a file declares (directory
// entries, look-table divisions, curve points, grid points) is checked
// against a fixed limit and against what the file can hold before anything
// is allocated; a file that declares more fails its load. Apart from that,
// data that ends early reads as zeros.

#include "rawengine/core/RawkitExport.h"
#include "rawengine/processing/ZNRaw3DLut.h"

#include <QtCore/QList>

class RAWKIT_EXPORT ZNRawLutDCP : public ZNRaw3DLut
{
public:
    static constexpr int kMaxDirectoryEntries = 4096;
    static constexpr int kMaxDivisions = 1024;        // per axis of the look table
    static constexpr int kMaxLookEntries = 1 << 20;   // divisions multiplied
    static constexpr int kMaxCurvePoints = 1 << 16;
    static constexpr int kGridDim = 42;

    ZNRawLutDCP();
    ~ZNRawLutDCP() override;

    bool load(QByteArray &data) override;
    bool build() override;
    bool requirePreGamma() override;
    // True when the profile has a tone curve (at least two points).
    bool applyCurve() override;

    // Moves the colour v (red, green, blue) through the look table in HSV;
    // unchanged without a complete look table. The second argument is not used.
    virtual void ip(D3VEC *v, float);
    virtual float *forwardMatrix();
    // The tone curve: x input, y output.
    virtual QList<D3VEC> *curve();
    virtual bool hasMatrix();
    virtual float *colorMatrix();

    int hueDivisions() const { return mHueDivisions; }
    int saturationDivisions() const { return mSaturationDivisions; }
    int valueDivisions() const { return mValueDivisions; }

protected:
    void clearProfile();
    void setHasMatrix(bool has) { mHasMatrix = has; }
    void setPreGamma(bool preGamma) { mPreGamma = preGamma; }

private:
    int mHueDivisions = 0;
    int mSaturationDivisions = 0;
    int mValueDivisions = 0;
    bool mHasMatrix = false;
    bool mPreGamma = false;
    float mForwardMatrix[9] = {};
    float mColorMatrix[9] = {};
    QList<D3VEC> mCurve;
};

class RAWKIT_EXPORT ZNRawLutCorvel : public ZNRawLutDCP
{
public:
    static constexpr int kMaxRecords = 4096;

    // Reads the format ZNRaw3DLut::saveAsCCP writes; false for another
    // signature or a record that declares more than the data holds.
    bool load(QByteArray &data) override;
    // The grid came with the file: nothing to do.
    bool build() override;
};

class RAWKIT_EXPORT ZNRawLutCUBE : public ZNRaw3DLut
{
public:
    ZNRawLutCUBE();
    ~ZNRawLutCUBE() override;

    // True when the file holds exactly LUT_3D_SIZE³ (at least 8) data lines
    // after its size line. A size above kMaxDim fails at once.
    bool load(QByteArray &data) override;
    // The grid from the entries (file order has red fastest).
    bool build() override;
    // load and build, then reset the grid to the identity of the file's
    // size while the entry list keeps the file's values: the starting point
    // of a colour-shift build.
    bool setupProfile(QByteArray &data);

    int size() const { return mSize; }
    const float *domainMin() const { return mDomainMin; }
    const float *domainMax() const { return mDomainMax; }

private:
    int mSize = 0;
    float mDomainMin[3] = {1.0f, 1.0f, 1.0f};
    float mDomainMax[3] = {1.0f, 1.0f, 1.0f};
};

class RAWKIT_EXPORT ZNRawLut3DL : public ZNRaw3DLut
{
public:
    ZNRawLut3DL();
    ~ZNRawLut3DL() override;

    // The first numeric line is the shaper (its count is the grid
    // dimension); the others are integer triples, whose largest value gives
    // the bit depth. True with exactly dimension³ (at least 8) triples.
    bool load(QByteArray &data) override;
    // The grid in file order, scaled by 1 / (2^bitDepth − 1).
    bool build() override;

    const QList<int> &shaper() const { return mShaper; }
    int bitDepth() const { return mBitDepth; }

private:
    QList<int> mShaper;
    int mBitDepth = 0;
};
