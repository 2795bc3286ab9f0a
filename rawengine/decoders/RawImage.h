#pragma once

// The decoded sensor data of one raw file and its metadata. RawImageData is
// shared through RawImage handles; the reference count changes under the
// image's own mutex and the last release deletes the image.
//
// Pixel memory is zero-filled when it is allocated, so a truncated or
// partial decode never shows old heap contents.

#include "rawengine/decoders/ColorFilterArray.h"
#include "rawengine/decoders/DecoderCommon.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace RawSpeed {

enum RawImageType { TYPE_USHORT16, TYPE_FLOAT32 };

// A band of masked sensor sites: columns offset .. offset + size - 1 of the
// uncropped image when vertical, otherwise rows.
struct BlackArea {
    int offset = 0;
    int size = 0;
    bool isVertical = false;
};

struct ImageMetaData {
    std::string make;
    std::string model;
    std::string mode;
    std::string canonical_make;
    std::string canonical_model;
    std::string canonical_alias;
    std::string canonical_id;
    int isoSpeed = 0;
    // Width over height of one site; the "pixel_aspect_ratio" camera hint.
    double pixelAspectRatio = 1.0;
};

class RawImage;

class RawImageData {
public:
    virtual ~RawImageData();
    RawImageData(const RawImageData &) = delete;
    RawImageData &operator=(const RawImageData &) = delete;

    // Allocates dim.x x dim.y pixels of the current components per pixel,
    // rows padded to 16 bytes, zero-filled. Throws RawDecoderException for
    // sides below 1 or above 65535, a second allocation and a failed one.
    void createData();
    void destroyData();
    bool isAllocated() const { return mData != nullptr; }
    // Before allocation only; at most 4.
    void setCpp(uint32_t cpp);
    uint32_t getCpp() const { return mCpp; }
    uint32_t getBpp() const { return mBpp; }
    RawImageType getDataType() const { return mDataType; }

    // Row access of the cropped image ("RawImageData::getData - ..." errors).
    uint8_t *getData();
    uint8_t *getData(uint32_t x, uint32_t y);
    // Row access of the whole buffer ("RawImageData::getDataUncropped - ...").
    uint8_t *getDataUncropped(uint32_t x, uint32_t y);
    iPoint2D getUncroppedDim() const { return mUncroppedDim; }
    iPoint2D getCropOffset() const { return mOffset; }

    // Crops to new_size at offset (relative to the current crop). A crop
    // that does not fit is skipped with a notice.
    void subFrame(iPoint2D offset, iPoint2D new_size);
    // After the caller has rewritten the whole buffer as one sample per
    // pixel (a 2 x 2 mosaic from three-component data): the buffer now
    // holds uncropped.x x uncropped.y single samples, rows of uncropped.x
    // samples without padding. The crop is clipped to the new size.
    void repackAsOneComponent(iPoint2D uncropped);
    // Sets every byte of a rectangle of the uncropped buffer (clipped to it).
    void clearArea(iPoint2D pos, iPoint2D size, uint8_t value = 0);

    // Lookup table of count values (further values repeat the last). With
    // dither, applied values are spread between the neighbouring entries.
    void setTable(const uint16_t *table, int count, bool dither);
    void clearTable() { mTable.clear(); }
    bool hasTable() const { return !mTable.empty(); }
    // Stores table(value) at dst; random is the caller's dither state.
    void setWithLookUp(uint16_t value, uint8_t *dst, uint32_t *random) const;
    // Applies the table to every sample of the image.
    virtual void sixteenBitLookup() = 0;

    // Measures the four per-position black levels from the black areas.
    virtual void calculateBlackAreas() = 0;
    // Replaces every listed bad pixel by the mean of its nearest good
    // neighbours of the same filter colour.
    void fixBadPixels();
    // During fixBadPixels: whether (x, y) of the uncropped buffer is listed.
    bool isBadPixel(uint32_t x, uint32_t y) const;

    // Records a problem that did not stop the decode.
    void setError(const std::string &error);
    std::vector<std::string> getErrors() const;

    iPoint2D dim;
    uint32_t pitch = 0;
    bool isCFA = true;
    ColorFilterArray cfa;
    int blackLevel = -1;
    int blackLevelSeparate[4] = {-1, -1, -1, -1};
    int whitePoint = 65536;
    std::vector<BlackArea> blackAreas;
    // Positions of bad pixels in the uncropped buffer: x | y << 16.
    std::vector<uint32_t> mBadPixelPositions;
    std::mutex mBadPixelMutex;
    float wbCoeffs[3] = {0, 0, 0};
    ImageMetaData metadata;

protected:
    RawImageData(RawImageType type, uint32_t bytesPerSample);
    virtual void fixBadPixel(uint32_t x, uint32_t y, uint32_t component) = 0;

    RawImageType mDataType;
    uint32_t mBytesPerSample;
    uint32_t mCpp = 1;
    uint32_t mBpp;
    uint8_t *mData = nullptr;
    iPoint2D mOffset;
    iPoint2D mUncroppedDim;
    // Without dither: 65536 values; with: 65536 (base, delta) pairs.
    std::vector<uint16_t> mTable;
    bool mDither = false;
    std::vector<uint32_t> mSortedBad; // during fixBadPixels

public:
    // One more counted reference; release drops one and deletes the image
    // with the last. RawImage handles call them.
    void retain();
    void release();

private:
    mutable std::mutex mErrMutex;
    std::vector<std::string> mErrors;
    std::mutex mRefMutex;
    int mRefCount = 0;
};

class RawImageDataU16 final : public RawImageData {
public:
    RawImageDataU16();
    void sixteenBitLookup() override;
    void calculateBlackAreas() override;

protected:
    void fixBadPixel(uint32_t x, uint32_t y, uint32_t component) override;
};

class RawImageDataFloat final : public RawImageData {
public:
    RawImageDataFloat();
    // Float samples carry no 16-bit codes: nothing to look up.
    void sixteenBitLookup() override {}
    void calculateBlackAreas() override;

protected:
    void fixBadPixel(uint32_t x, uint32_t y, uint32_t component) override;
};

// A counted handle to a RawImageData.
class RawImage {
public:
    RawImage() = default;
    static RawImage create(RawImageType type = TYPE_USHORT16);
    static RawImage create(const iPoint2D &dim, RawImageType type = TYPE_USHORT16, uint32_t cpp = 1);

    RawImage(const RawImage &other);
    RawImage(RawImage &&other) noexcept : mImg(other.mImg) { other.mImg = nullptr; }
    RawImage &operator=(const RawImage &other);
    RawImage &operator=(RawImage &&other) noexcept;
    ~RawImage();

    RawImageData *operator->() const { return mImg; }
    RawImageData &operator*() const { return *mImg; }
    RawImageData *get() const { return mImg; }
    explicit operator bool() const { return mImg != nullptr; }

private:
    explicit RawImage(RawImageData *img);
    RawImageData *mImg = nullptr;
};

} // namespace RawSpeed
