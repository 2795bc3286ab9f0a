#pragma once

// The engine's 3D colour lookup table: a cubic grid of RGB output colours over
// the RGB input cube, sampled by trilinear interpolation. It is the base of
// the profile and look readers (ZNRawLutReaders.h) and is used directly to
// build tables from colour shifts or from a colour transfer between two
// images, to apply them to 8- and 16-bit images and to save them in the
// engine's own profile format.
//
// Threads: interpolate(), map() and map16() only read the grid and may run
// on many threads at once; every builder and loader changes it and must not
// run while the table is being sampled.

#include "rawengine/core/RawkitExport.h"
#include "rawengine/processing/ZNRawBase.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <vector>

// One grid entry: output red, green, blue in 0..1 (or, for a camera profile's
// look table, hue shift in degrees, saturation scale, value scale). The
// fourth lane carries no meaning; it keeps entries 16 bytes wide so that
// interpolation blends four lanes at once.
struct alignas(16) D3VEC {
    float x;
    float y;
    float z;
    float w;
};
static_assert(sizeof(D3VEC) == 16);

// One colour shift of a colour-shift build.
struct ORColorShift {
    float red, green, blue;      // the key colour, 0..255
    float hueShift;              // scaled by 0.125 / hue sensitivity (sextants)
    float saturationShift;       // scaled by 0.05 / saturation sensitivity
    float valueShift;            // scaled by 0.05 / value sensitivity
    float rangeSoftness;         // edge fall-off uses (1.5 - rangeSoftness)^2
    float hueRangeStart, hueRangeEnd; // degrees, relative to the key colour's hue
    float saturationLow, saturationHigh; // 0..1
};

// The HSV convention shared by the tables and their readers: hue in
// sextants (0 <= H < 6), saturation and value in 0..1.
namespace ZNRawHSV {
RAWKIT_EXPORT void fromRgb(float r, float g, float b, float &h, float &s, float &v);
RAWKIT_EXPORT void toRgb(float h, float s, float v, float &r, float &g, float &b);
}

class RAWKIT_EXPORT ZNRaw3DLut : public ZNRawBase
{
public:
    // The largest grid the engine accepts, in points per axis (256³ entries
    // are 256 MiB): the readers refuse files that declare more.
    static constexpr int kMaxDim = 256;

    ZNRaw3DLut();
    ~ZNRaw3DLut() override;

    // Keeps the bytes as the profile data; true. The readers parse them.
    virtual bool load(QByteArray &data);
    virtual bool build() = 0;
    // True when the table expects sRGB-encoded input.
    virtual bool requirePreGamma();
    // True when the table carries a tone curve to apply.
    virtual bool applyCurve();

    int dim() const { return mDim; }
    int stride() const { return mStride; }
    // dim³ entries, entry (r, g, b) at r·dim² + g·dim + b; null without a grid.
    const D3VEC *getMap() const { return mGrid.empty() ? nullptr : mGrid.data(); }
    // The entries in file order (red fastest).
    const QList<D3VEC> &entries() const { return mEntries; }
    QByteArray profileData() const { return mProfileData; }

    void setShowChange(bool show, int index);
    void setSensitivityScale(float hue, float saturation, float value);

    // v holds grid coordinates (0..dim − 1) of red, green and blue; it
    // becomes the trilinear blend of the eight neighbouring entries times
    // strength. Coordinates outside the grid are limited to it. Without a
    // grid v is left as it is.
    void interpolate(D3VEC *v, float strength) const;

    // The identity grid; false when there is no grid.
    bool reset();

    // Rebuilds the grid from the identity through the colour shifts, in
    // order, and mirrors it into the entry list.
    void updateModifies(QList<ORColorShift *> &shifts);

    // Map width × height packed RGB pixels in place. Results are limited to
    // the sample range before they are stored. False (pixels untouched)
    // without a grid.
    bool map(unsigned char *pixels, int width, int height) const;
    bool map16(unsigned short *pixels, int width, int height) const;

    // Appends the grid in the engine's own profile format; false without a
    // grid (nothing appended).
    bool saveAsCCP(QByteArray &out) const;
    // Writes that format to a file, replacing it; false when there is no
    // grid or the file cannot be written.
    bool saveAsCCP(const QString &path) const;

    // Takes the other table's dim, stride and grid (not its entry list).
    void copyFrom(const ZNRaw3DLut *other);

    // The two 8-bit RGB images (width × height pixels, packed) of a colour
    // transfer: image is moved toward reference. Not owned; they must
    // outlive matchColors(). rowValue is kept and not used.
    bool setReference(unsigned char *image, int width, int height, int rowValue, unsigned char *reference);
    // Builds the grid by moving the image's Y, Cb, Cr means and deviations
    // to the reference's. False without a grid or without both images.
    bool matchColors(bool, bool);

    // Replaces data with the built-in identity cube (32 points, a .cube
    // text); 0, or 1003 when the resource cannot be read.
    static int loadDefaultCube(QByteArray &data);

protected:
    // Replaces the grid with dim³ zero entries; dim must be 2..kMaxDim.
    void allocateGrid(int dim);
    void clearGrid();
    D3VEC *grid() { return mGrid.empty() ? nullptr : mGrid.data(); }
    QList<D3VEC> &entryList() { return mEntries; }
    void setProfileData(const QByteArray &data) { mProfileData = data; }

private:
    void writeEntry(int r, int g, int b, const D3VEC &value);

    QList<D3VEC> mEntries;
    std::vector<D3VEC> mGrid;
    int mStride = 0;
    int mDim = 0;
    QByteArray mProfileData;
    bool mShowChange = false;
    int mShowChangeIndex = 0;
    float mHueSensitivity = 0.5f;
    float mSaturationSensitivity = 0.5f;
    float mValueSensitivity = 0.5f;
    int mRefWidth = 0;
    int mRefHeight = 0;
    int mRefRowValue = 0;
    unsigned char *mReferenceImage = nullptr;
    unsigned char *mSourceImage = nullptr;
};
