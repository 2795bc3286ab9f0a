#include "rawengine/decoders/HasselbladDecompressor.h"

#include "rawengine/decoders/FileMap.h"
#include "rawengine/decoders/LJpegDecompressor.h"
#include "rawengine/decoders/RawExceptions.h"

#include <algorithm>

namespace RawSpeed {

namespace {

// The scan's bits: 32-bit little-endian words, most significant bit first,
// zeros past the data. A pair needs at most 64 bits (two codes and two
// differences of up to 16 bits each); the cache is topped up to at least
// 32 bits before each code and each difference, one word at a time, so the
// inner loop has no per-request checks. overran() tells whether more bits
// were used than the data holds.
class ScanBits {
public:
    ScanBits(const uint8_t *data, uint32_t size) : mData(data), mSize(size) {}
    void fill()
    {
        if (mLeft >= 32)
            return;
        uint32_t word;
        if (mOff + 4 <= mSize) {
            word = uint32_t(mData[mOff]) | uint32_t(mData[mOff + 1]) << 8 | uint32_t(mData[mOff + 2]) << 16 |
                   uint32_t(mData[mOff + 3]) << 24;
        } else {
            word = 0;
            for (uint32_t i = 0; i < 4; ++i)
                if (mOff + i < mSize)
                    word |= uint32_t(mData[mOff + i]) << (8 * i);
        }
        mOff += 4;
        mCache = mCache << 32 | word;
        mLeft += 32;
    }
    uint32_t peek(uint32_t n) const { return uint32_t(mCache >> (mLeft - n)) & ((1u << n) - 1u); }
    void skip(uint32_t n) { mLeft -= n; }
    uint32_t get(uint32_t n)
    {
        const uint32_t v = peek(n);
        mLeft -= n;
        return v;
    }
    bool overran() const { return mOff * 8 - mLeft > uint64_t(mSize) * 8; }

private:
    const uint8_t *mData;
    uint32_t mSize;
    uint64_t mOff = 0; // bytes taken into the cache
    uint32_t mLeft = 0; // bits in the cache
    uint64_t mCache = 0;
};

// The difference of size len (0..16), modulo 2^16. Sizes below 16 are
// sign-extended as in lossless JPEG. Size 16 also carries 16 bits: all ones
// stand for -32768; any other value is extended the same way (a clear top
// bit gives value - 65535).
inline uint32_t difference(ScanBits &bits, uint32_t len)
{
    if (len == 0)
        return 0;
    const uint32_t v = bits.get(len);
    if (len == 16)
        return v == 0xFFFF ? 0x8000u : (v & 0x8000) ? v : v + 1;
    return (v & (1u << (len - 1))) ? v : v - ((1u << len) - 1);
}

} // namespace

HasselbladDecompressor::HasselbladDecompressor(const FileMap *file, const RawImage &img) : mFile(file), mRaw(img)
{
}

void HasselbladDecompressor::decode(uint32_t offset, uint32_t size, uint32_t x, uint32_t y)
{
    if (!mRaw || !mRaw->isAllocated() || mRaw->getDataType() != TYPE_USHORT16)
        throwDecoderError("HasselbladDecompressor: image not allocated");
    const uint8_t *data = mFile->getData(offset, size);
    LJpegDecompressor ljpeg(data, size);
    const LJpegFrame &frame = ljpeg.readHeader();

    const uint32_t cpp = mRaw->getCpp();
    const uint64_t rowSamples = frame.rowSamples();
    const iPoint2D dim = mRaw->dim;
    if (rowSamples % cpp != 0 || uint64_t(x) + rowSamples / cpp > uint64_t(dim.x) ||
        uint64_t(y) + frame.height > uint64_t(dim.y))
        throwDecoderError("HasselbladDecompressor: frame of %ux%u (%u components) does not fit the image at (%u, %u)",
                          frame.width, frame.height, frame.components, x, y);
    if (rowSamples % 2 != 0)
        throwDecoderError("HasselbladDecompressor: rows of %u samples do not split into pairs", uint32_t(rowSamples));

    // Every component reads the table of the first: the coding has one.
    const LJpegDecompressor::HuffTable &table = ljpeg.scanTable(0);
    ScanBits bits(data + ljpeg.scanStart(), size - ljpeg.scanStart());
    auto *out = reinterpret_cast<uint16_t *>(mRaw->getData(x, y));
    const size_t pitch = mRaw->pitch / 2;
    // Modulo 2^16 like the samples: any offset from a camera hint is safe.
    const uint32_t start = 0x8000u + uint32_t(pixelBaseOffset);
    const auto n = uint32_t(rowSamples);

    for (uint32_t r = 0; r < frame.height; ++r) {
        uint16_t *row = out + r * pitch;
        uint32_t even = start, odd = start;
        for (uint32_t i = 0; i < n; i += 2) {
            bits.fill();
            const uint32_t len0 = table.decodeSize(bits);
            bits.fill();
            const uint32_t len1 = table.decodeSize(bits);
            bits.fill();
            even += difference(bits, len0);
            bits.fill();
            odd += difference(bits, len1);
            row[i] = uint16_t(even);
            row[i + 1] = uint16_t(odd);
        }
        if (bits.overran()) {
            // This row was read partly from past the data: not kept.
            std::fill(row, row + n, uint16_t(0));
            throwIOError("HasselbladDecompressor: Image file truncated");
        }
    }
}

} // namespace RawSpeed
