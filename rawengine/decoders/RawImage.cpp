#include "rawengine/decoders/RawImage.h"

#include "rawengine/decoders/RawExceptions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace RawSpeed {

RawImageData::RawImageData(RawImageType type, uint32_t bytesPerSample)
    : mDataType(type), mBytesPerSample(bytesPerSample), mBpp(bytesPerSample)
{
}

RawImageData::~RawImageData() { destroyData(); }

void RawImageData::createData()
{
    if (dim.x < 1 || dim.y < 1)
        throwDecoderError("RawImageData: Dimension of one sides is less than 1 - cannot allocate image.");
    if (dim.x > 65535 || dim.y > 65535)
        throwDecoderError("RawImageData: Dimensions too large for allocation.");
    if (mData)
        throwDecoderError("RawImageData: Duplicate data allocation in createData.");
    pitch = (uint32_t(dim.x) * mBpp + 15u) / 16u * 16u;
    // calloc hands out zeroed memory (lazily for large blocks) aligned to 16
    // bytes on the platforms we build for.
    mData = static_cast<uint8_t *>(std::calloc(size_t(pitch) * size_t(dim.y), 1));
    if (!mData)
        throwDecoderError("RawImageData::createData: Memory Allocation failed.");
    mUncroppedDim = dim;
    mOffset = {0, 0};
}

void RawImageData::destroyData()
{
    std::free(mData);
    mData = nullptr;
}

void RawImageData::setCpp(uint32_t cpp)
{
    if (mData)
        throwDecoderError("RawImageData: Attempted to set Components per pixel after data allocation");
    if (cpp < 1 || cpp > 4)
        throwDecoderError("RawImageData: Only up to 4 components per pixel is support - attempted to set: %u", cpp);
    mCpp = cpp;
    mBpp = mBytesPerSample * cpp;
}

uint8_t *RawImageData::getData()
{
    if (!mData)
        throwDecoderError("RawImageData::getData - Data not yet allocated.");
    return mData + size_t(mOffset.y) * pitch + size_t(mOffset.x) * mBpp;
}

uint8_t *RawImageData::getData(uint32_t x, uint32_t y)
{
    if (x >= uint32_t(dim.x))
        throwDecoderError("RawImageData::getData - X Position outside image requested.");
    if (y >= uint32_t(dim.y))
        throwDecoderError("RawImageData::getData - Y Position outside image requested.");
    if (!mData)
        throwDecoderError("RawImageData::getData - Data not yet allocated.");
    x += mOffset.x;
    y += mOffset.y;
    return mData + size_t(y) * pitch + size_t(x) * mBpp;
}

uint8_t *RawImageData::getDataUncropped(uint32_t x, uint32_t y)
{
    if (x >= uint32_t(mUncroppedDim.x))
        throwDecoderError("RawImageData::getDataUncropped - X Position outside image requested.");
    if (y >= uint32_t(mUncroppedDim.y))
        throwDecoderError("RawImageData::getDataUncropped - Y Position outside image requested.");
    if (!mData)
        throwDecoderError("RawImageData::getDataUncropped - Data not yet allocated.");
    return mData + size_t(y) * pitch + size_t(x) * mBpp;
}

void RawImageData::subFrame(iPoint2D offset, iPoint2D new_size)
{
    if (offset.x < 0 || offset.y < 0 || new_size.x < 1 || new_size.y < 1) {
        writeDecoderLog("RawImageData::subFrame - negative offset or empty size. Crop skipped.");
        return;
    }
    if (!new_size.isThisInside(dim - offset)) {
        writeDecoderLog("RawImageData::subFrame - Attempted to create new subframe larger than original size. Crop skipped.");
        return;
    }
    mOffset = mOffset + offset;
    dim = new_size;
}

void RawImageData::repackAsOneComponent(iPoint2D uncropped)
{
    if (!mData || uncropped.x < 1 || uncropped.y < 1 || uncropped.x > mUncroppedDim.x ||
        uncropped.y > mUncroppedDim.y)
        throwDecoderError("RawImageData::repackAsOneComponent: invalid size");
    mCpp = 1;
    mBpp = mBytesPerSample;
    pitch = uint32_t(uncropped.x) * mBpp;
    mUncroppedDim = uncropped;
    mOffset.x = std::min(mOffset.x, uncropped.x - 1);
    mOffset.y = std::min(mOffset.y, uncropped.y - 1);
    dim.x = std::min(dim.x, uncropped.x - mOffset.x);
    dim.y = std::min(dim.y, uncropped.y - mOffset.y);
}

void RawImageData::clearArea(iPoint2D pos, iPoint2D size, uint8_t value)
{
    if (!mData)
        return;
    const int x0 = std::max(pos.x, 0);
    const int y0 = std::max(pos.y, 0);
    const int x1 = int(std::min<int64_t>(int64_t(pos.x) + size.x, mUncroppedDim.x));
    const int y1 = int(std::min<int64_t>(int64_t(pos.y) + size.y, mUncroppedDim.y));
    if (x0 >= x1 || y0 >= y1)
        return;
    for (int y = y0; y < y1; ++y)
        std::memset(mData + size_t(y) * pitch + size_t(x0) * mBpp, value, size_t(x1 - x0) * mBpp);
}

void RawImageData::setTable(const uint16_t *table, int count, bool dither)
{
    if (count < 1 || count > 65536)
        throwDecoderError("RawImageData::setTable: table of %d values not supported", count);
    mDither = dither;
    if (!dither) {
        mTable.assign(65536, 0);
        for (int i = 0; i < 65536; ++i)
            mTable[i] = table[std::min(i, count - 1)];
        return;
    }
    mTable.assign(65536 * 2, 0);
    for (int i = 0; i < count; ++i) {
        const int center = table[i];
        const int lower = i > 0 ? table[i - 1] : center;
        const int upper = i < count - 1 ? table[i + 1] : center;
        const int delta = upper - lower;
        mTable[i * 2] = uint16_t(std::clamp(center - (delta + 2) / 4, 0, 65535));
        mTable[i * 2 + 1] = uint16_t(std::clamp(delta, 0, 65535));
    }
    for (int i = count; i < 65536; ++i) {
        mTable[i * 2] = table[count - 1];
        mTable[i * 2 + 1] = 0;
    }
}

void RawImageData::setWithLookUp(uint16_t value, uint8_t *dst, uint32_t *random) const
{
    uint16_t out = value;
    if (mTable.empty()) {
    } else if (!mDither) {
        out = mTable[value];
    } else {
        const uint32_t base = mTable[size_t(value) * 2];
        const uint32_t delta = mTable[size_t(value) * 2 + 1];
        const uint32_t r = *random;
        out = uint16_t(std::min<uint32_t>(base + ((delta * (r & 2047) + 1024) >> 12), 65535));
        *random = 15700 * (r & 65535) + (r >> 16);
    }
    std::memcpy(dst, &out, sizeof out);
}

void RawImageData::setError(const std::string &error)
{
    std::lock_guard<std::mutex> lock(mErrMutex);
    mErrors.push_back(error);
}

std::vector<std::string> RawImageData::getErrors() const
{
    std::lock_guard<std::mutex> lock(mErrMutex);
    return mErrors;
}

bool RawImageData::isBadPixel(uint32_t x, uint32_t y) const
{
    return std::binary_search(mSortedBad.begin(), mSortedBad.end(), x | (y << 16));
}

void RawImageData::fixBadPixels()
{
    std::lock_guard<std::mutex> lock(mBadPixelMutex);
    if (mBadPixelPositions.empty() || !mData)
        return;
    mSortedBad = mBadPixelPositions;
    std::sort(mSortedBad.begin(), mSortedBad.end());
    for (uint32_t pos : mSortedBad) {
        const uint32_t x = pos & 0xffff;
        const uint32_t y = pos >> 16;
        if (x >= uint32_t(mUncroppedDim.x) || y >= uint32_t(mUncroppedDim.y))
            continue;
        for (uint32_t c = 0; c < mCpp; ++c)
            fixBadPixel(x, y, c);
    }
    mSortedBad.clear();
    mBadPixelPositions.clear();
}

void RawImageData::retain()
{
    std::lock_guard<std::mutex> lock(mRefMutex);
    ++mRefCount;
}

void RawImageData::release()
{
    bool last;
    {
        std::lock_guard<std::mutex> lock(mRefMutex);
        last = --mRefCount == 0;
    }
    if (last)
        delete this;
}

namespace {

// The mean of the nearest good sites of the same colour left, right, above
// and below (x, y); sites of other colours lie in between on a mosaic.
template <typename T>
void fixOne(RawImageData &img, uint32_t x, uint32_t y, uint32_t c)
{
    const iPoint2D full = img.getUncroppedDim();
    int stepX = 1;
    int stepY = 1;
    if (img.isCFA && img.cfa.getSize().area() > 0) {
        stepX = img.cfa.getSize().x;
        stepY = img.cfa.getSize().y;
    }
    const int dirs[4][2] = {{-stepX, 0}, {stepX, 0}, {0, -stepY}, {0, stepY}};
    double sum = 0;
    int n = 0;
    for (const auto &d : dirs) {
        // Walk up to a few periods to get past neighbouring bad sites.
        for (int k = 1; k <= 3; ++k) {
            const int64_t nx = int64_t(x) + int64_t(d[0]) * k;
            const int64_t ny = int64_t(y) + int64_t(d[1]) * k;
            if (nx < 0 || ny < 0 || nx >= full.x || ny >= full.y)
                break;
            if (img.isBadPixel(uint32_t(nx), uint32_t(ny)))
                continue;
            const T *p = reinterpret_cast<const T *>(img.getDataUncropped(uint32_t(nx), uint32_t(ny)));
            sum += p[c];
            ++n;
            break;
        }
    }
    if (n == 0)
        return;
    T *dst = reinterpret_cast<T *>(img.getDataUncropped(x, y));
    if constexpr (std::is_same_v<T, float>)
        dst[c] = float(sum / n);
    else
        dst[c] = T(std::lround(sum / n));
}

} // namespace

RawImageDataU16::RawImageDataU16() : RawImageData(TYPE_USHORT16, 2) {}

void RawImageDataU16::fixBadPixel(uint32_t x, uint32_t y, uint32_t component)
{
    fixOne<uint16_t>(*this, x, y, component);
}

void RawImageDataU16::sixteenBitLookup()
{
    if (mTable.empty() || !mData)
        return;
    const uint32_t samples = uint32_t(mUncroppedDim.x) * mCpp;
    for (int y = 0; y < mUncroppedDim.y; ++y) {
        uint16_t *row = reinterpret_cast<uint16_t *>(mData + size_t(y) * pitch);
        uint32_t random = uint32_t(y) * 7919u + 0x4d3u;
        for (uint32_t i = 0; i < samples; ++i)
            setWithLookUp(row[i], reinterpret_cast<uint8_t *>(&row[i]), &random);
    }
}

void RawImageDataU16::calculateBlackAreas()
{
    std::vector<uint32_t> histogram(4 * 65536, 0);
    uint64_t totalPixels = 0;
    for (BlackArea area : blackAreas) {
        // Only whole filter periods, so that every position is counted alike.
        area.size -= area.size & 1;
        if (area.offset < 0 || area.size < 0)
            throwDecoderError("RawImageData::calculateBlackAreas: negative black area");
        if (!area.isVertical) {
            if (int64_t(area.offset) + area.size > mUncroppedDim.y)
                throwDecoderError("RawImageData::calculateBlackAreas: Offset + size is larger than height of image");
            for (int y = area.offset; y < area.offset + area.size; ++y) {
                const uint16_t *row = reinterpret_cast<const uint16_t *>(getDataUncropped(mOffset.x, y));
                for (int x = mOffset.x; x < dim.x + mOffset.x; ++x)
                    ++histogram[size_t(((y & 1) << 1) | (x & 1)) * 65536 + row[size_t(x - mOffset.x) * mCpp]];
            }
            totalPixels += uint64_t(area.size) * dim.x;
        } else {
            if (int64_t(area.offset) + area.size > mUncroppedDim.x)
                throwDecoderError("RawImageData::calculateBlackAreas: Offset + size is larger than width of image");
            for (int y = mOffset.y; y < dim.y + mOffset.y; ++y) {
                for (int x = area.offset; x < area.offset + area.size; ++x) {
                    const uint16_t *p = reinterpret_cast<const uint16_t *>(getDataUncropped(x, y));
                    ++histogram[size_t(((y & 1) << 1) | (x & 1)) * 65536 + p[0]];
                }
            }
            totalPixels += uint64_t(area.size) * dim.y;
        }
    }
    if (totalPixels == 0) {
        for (int &b : blackLevelSeparate)
            b = blackLevel;
        return;
    }
    // The median of each position's samples.
    const uint64_t half = totalPixels / 8;
    for (int i = 0; i < 4; ++i) {
        const uint32_t *h = &histogram[size_t(i) * 65536];
        uint64_t acc = 0;
        int value = 0;
        while (acc <= half && value < 65535) {
            acc += h[value];
            ++value;
        }
        blackLevelSeparate[i] = value;
    }
    if (!isCFA) {
        const int total = blackLevelSeparate[0] + blackLevelSeparate[1] + blackLevelSeparate[2] + blackLevelSeparate[3];
        for (int &b : blackLevelSeparate)
            b = (total + 2) >> 2;
    }
}

RawImageDataFloat::RawImageDataFloat() : RawImageData(TYPE_FLOAT32, 4) {}

void RawImageDataFloat::fixBadPixel(uint32_t x, uint32_t y, uint32_t component)
{
    fixOne<float>(*this, x, y, component);
}

void RawImageDataFloat::calculateBlackAreas()
{
    // Float images come with measured levels; keep the single level.
    for (int &b : blackLevelSeparate)
        b = blackLevel;
}

RawImage::RawImage(RawImageData *img) : mImg(img)
{
    if (mImg)
        mImg->retain();
}

RawImage RawImage::create(RawImageType type)
{
    if (type == TYPE_FLOAT32)
        return RawImage(new RawImageDataFloat());
    return RawImage(new RawImageDataU16());
}

RawImage RawImage::create(const iPoint2D &dim, RawImageType type, uint32_t cpp)
{
    RawImage img = create(type);
    img->dim = dim;
    img->setCpp(cpp);
    img->createData();
    return img;
}

RawImage::RawImage(const RawImage &other) : mImg(other.mImg)
{
    if (mImg)
        mImg->retain();
}

RawImage &RawImage::operator=(const RawImage &other)
{
    if (other.mImg)
        other.mImg->retain();
    if (mImg)
        mImg->release();
    mImg = other.mImg;
    return *this;
}

RawImage &RawImage::operator=(RawImage &&other) noexcept
{
    if (this != &other) {
        if (mImg)
            mImg->release();
        mImg = other.mImg;
        other.mImg = nullptr;
    }
    return *this;
}

RawImage::~RawImage()
{
    if (mImg)
        mImg->release();
}

} // namespace RawSpeed
