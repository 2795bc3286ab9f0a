#include "rawengine/decoders/Rw2Decoder.h"

#include "rawengine/decoders/CameraMetaData.h"
#include "rawengine/decoders/FileMap.h"
#include "rawengine/decoders/RawExceptions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace RawSpeed {

namespace {

// Tags of the Panasonic raw IFD.
enum : uint16_t {
    PANA_WIDTH = 2,
    PANA_HEIGHT = 3,
    PANA_CROP_TOP = 4,
    PANA_CROP_LEFT = 5,
    PANA_CROP_BOTTOM = 6,
    PANA_CROP_RIGHT = 7,
    PANA_CFA = 9,
    PANA_BITS = 10,
    PANA_WHITE_RED = 14,
    PANA_WHITE_GREEN = 15,
    PANA_WHITE_BLUE = 16,
    PANA_WB_RED_OLD = 17,
    PANA_WB_BLUE_OLD = 18,
    PANA_ISO = 23,
    PANA_BLACK_RED_EXTRA = 24,
    PANA_BLACK_GREEN_EXTRA = 25,
    PANA_BLACK_BLUE_EXTRA = 26,
    PANA_BLACK_RED = 28,
    PANA_BLACK_GREEN = 29,
    PANA_BLACK_BLUE = 30,
    PANA_WB_RED = 36,
    PANA_WB_GREEN = 37,
    PANA_WB_BLUE = 38,
    PANA_COMPRESSION = 45,
    PANA_ISO2 = 55,
    PANA_RAW_OFFSET = 280,
};

constexpr uint32_t kBlock = 0x4000;

bool hasHint(const std::map<std::string, std::string> &hints, const char *name)
{
    return hints.find(name) != hints.end();
}

// One predictor step of the classic and format-6 codings: j replaces the
// predictor's upper bits above sh, relative to base << sh.
inline void updatePredictor(int &p, uint32_t sh, uint32_t base, uint32_t j)
{
    p -= int(base << sh);
    if (p < 0 || sh == 4)
        p &= int((1u << sh) - 1u);
    p += int(j << sh);
}

inline uint32_t shiftOf(PanaBitpump &bits) { return 4u >> (3u - bits.readBits(2)); }

// No coding stores more than a few pixels per byte; an image far larger
// than its data can hold is refused before its memory is taken.
constexpr uint64_t kMaxPixelsPerByte = 128;

void checkSizeAgainstData(uint32_t width, uint32_t height, uint64_t dataBytes)
{
    if (uint64_t(width) * height > dataBytes * kMaxPixelsPerByte)
        throwDecoderError("RW2 Decoder: an image of %ux%u cannot come from %llu bytes of data", width, height,
                          static_cast<unsigned long long>(dataBytes));
}

} // namespace

// ---------------------------------------------------------------------------

PanaBitpump::PanaBitpump(const ByteStream &input, uint32_t loadOffset)
    : mInput(std::make_unique<ByteStream>(input)), mLoadOffset(std::min(loadOffset, kBlock))
{
}

void PanaBitpump::refill()
{
    uint32_t n = std::min(kBlock - mLoadOffset, mInput->getRemainSize());
    if (n) {
        std::memcpy(mBuf + mLoadOffset, mInput->getData(), n);
        mInput->skipBytes(n);
    }
    n = std::min(mLoadOffset, mInput->getRemainSize());
    if (n) {
        std::memcpy(mBuf, mInput->getData(), n);
        mInput->skipBytes(n);
    }
    mBytePos = 0;
}

void PanaBitpump::readGroup(uint8_t out[16])
{
    if (mBits == 0)
        refill();
    // A counter of 0 right after a refill stands for a whole block.
    const uint32_t left = mBits == 0 ? 0x20000 : mBits;
    if (mBytePos <= kBlock - 16 && left >= 128) {
        std::memcpy(out, mBuf + mBytePos, 16);
        mBytePos = (mBytePos + 16) & 0x3FFF;
        mBits = (left - 128) & 0x1FFFF;
        return;
    }
    for (int i = 0; i < 16; ++i)
        out[i] = uint8_t(readBits(8));
}

// ---------------------------------------------------------------------------

// The strips, Huffman table and shifts of format 8.
struct Rw2Decoder::Format8 {
    struct Strip {
        uint32_t x, width, height, offset;
    };
    std::vector<Strip> strips;
    // (code length, code) by number of difference bits.
    std::vector<std::pair<uint32_t, uint32_t>> codes;
    std::vector<uint32_t> shifts;
    // Kept as read; the coding does not use them.
    uint16_t seeds[4] = {};
    uint16_t extra[2] = {};
    std::vector<int16_t> unused69, unused58;
    // Decoding table over the next maxLen bits (first read bit lowest):
    // entry index << 8 | code length, or 0xFFFF when nothing matches.
    uint32_t maxLen = 0;
    std::vector<uint16_t> lookup;

    void buildLookup();
};

void Rw2Decoder::Format8::buildLookup()
{
    maxLen = 0;
    for (const auto &[len, code] : codes)
        if (len >= 1 && len <= 16)
            maxLen = std::max(maxLen, len);
    if (maxLen == 0)
        throwDecoderError("RW2 Decoder: empty Huffman table");
    lookup.assign(size_t(1) << maxLen, 0xFFFF);
    // Longer codes first, so that a shorter code that matches first wins;
    // within one length later entries overwrite earlier ones.
    for (uint32_t len = maxLen; len >= 1; --len) {
        for (size_t t = 0; t < codes.size(); ++t) {
            if (codes[t].first != len || codes[t].second >= (1u << len))
                continue;
            // The code's bits in reading order are the low bits of an index.
            uint32_t low = 0;
            for (uint32_t i = 0; i < len; ++i)
                low |= ((codes[t].second >> (len - 1 - i)) & 1u) << i;
            for (uint32_t high = 0; high < (1u << (maxLen - len)); ++high)
                lookup[(high << len) | low] = uint16_t((t << 8) | len);
        }
    }
}

namespace {

// Least-significant-bit-first reader over a strip; zero bits past the data,
// and exhausted() once more bits were taken than the data holds.
class LsbReader {
public:
    LsbReader(const uint8_t *data, uint32_t size) : mData(data), mSize(size) {}
    uint32_t peek(uint32_t n)
    {
        fill();
        return uint32_t(mCache) & ((1u << n) - 1u);
    }
    void skip(uint32_t n)
    {
        mCache >>= n;
        mLeft -= n;
    }
    // n <= 24 bits, first bit most significant.
    uint32_t getMsbFirst(uint32_t n)
    {
        uint32_t v = 0;
        if (n == 0)
            return 0;
        const uint32_t raw = peek(n);
        skip(n);
        for (uint32_t i = 0; i < n; ++i)
            v = (v << 1) | ((raw >> i) & 1u);
        return v;
    }
    bool exhausted() const { return uint64_t(mOff) * 8 - mLeft > uint64_t(mSize) * 8; }

private:
    void fill()
    {
        while (mLeft <= 56) {
            const uint64_t byte = mOff < mSize ? mData[mOff] : 0;
            mCache |= byte << mLeft;
            mLeft += 8;
            ++mOff;
        }
    }
    const uint8_t *mData;
    uint32_t mSize;
    uint32_t mOff = 0;
    uint32_t mLeft = 0;
    uint64_t mCache = 0;
};

// The payload of a format-8 list tag: a little-endian signed 16-bit count,
// then that many 16-bit (or 32-bit) elements.
std::vector<int64_t> listOf(TiffIFD *raw, uint16_t tag, bool wide = false)
{
    const TiffEntry *e = raw->entry(tag);
    const uint8_t *d = e->getData();
    const uint32_t size = e->getByteSize();
    if (!d || size < 2)
        throwDecoderError("RW2 Decoder: format 8 list 0x%x is empty", tag);
    const int16_t n = int16_t(get2LE(d));
    if (n < 0)
        throwDecoderError("RW2 Decoder: format 8 list 0x%x has a negative count", tag);
    const uint32_t elem = wide ? 4 : 2;
    if (2 + uint64_t(n) * elem > size)
        throwDecoderError("RW2 Decoder: format 8 list 0x%x holds fewer than %d elements", tag, int(n));
    std::vector<int64_t> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        out[size_t(i)] = wide ? int64_t(get4LE(d + 2 + 4 * i)) : int64_t(int16_t(get2LE(d + 2 + 2 * i)));
    return out;
}

} // namespace

// ---------------------------------------------------------------------------

Rw2Decoder::Rw2Decoder(std::unique_ptr<TiffIFD> root, const FileMap *file)
    : TiffBasedDecoder(std::move(root), file, "Rw2Decoder", 2)
{
}

Rw2Decoder::~Rw2Decoder() = default;

uint32_t Rw2Decoder::completeRows(uint64_t dataBytes, uint64_t bytesPerRow, uint32_t rows, uint32_t loadOffset)
{
    if (bytesPerRow == 0)
        return 0;
    loadOffset = std::min(loadOffset, kBlock);
    uint32_t r = 0;
    for (; r < rows; ++r) {
        const uint64_t start = uint64_t(r) * bytesPerRow;
        const uint64_t last = start + bytesPerRow - 1;
        const uint64_t block = last / kBlock * kBlock;
        const uint64_t lo = std::max(start, block) - block;
        const uint64_t hi = last - block;
        // The first loadOffset bytes of a block are stored at its end.
        const uint64_t pos = lo < loadOffset ? kBlock - loadOffset + std::min<uint64_t>(hi, loadOffset - 1)
                                             : hi - loadOffset;
        if (block + pos + 1 > dataBytes)
            break;
    }
    return r;
}

RawImage Rw2Decoder::decodeRaw()
{
    TiffIFD *raw = nullptr;
    bool oldLayout = false;
    if (std::vector<TiffIFD *> ifds = mRootIFD->ifdsWithTag(PANA_RAW_OFFSET); !ifds.empty()) {
        raw = ifds.front();
    } else {
        std::vector<TiffIFD *> strips = mRootIFD->ifdsWithTag(STRIPOFFSETS);
        if (strips.empty())
            throwDecoderError("RW2 Decoder: No image data found");
        raw = strips.front();
        oldLayout = true;
    }
    const uint32_t height = raw->entry(PANA_HEIGHT)->getShort();
    const uint32_t width = raw->entry(PANA_WIDTH)->getShort();

    iPoint2D cropPos, cropSize;
    const bool inCameraCrop = hasHint(hints, "inCameraCrop");
    if (inCameraCrop) {
        const int top = raw->entry(PANA_CROP_TOP)->getShort();
        const int left = raw->entry(PANA_CROP_LEFT)->getShort();
        const int bottom = raw->entry(PANA_CROP_BOTTOM)->getShort();
        const int right = raw->entry(PANA_CROP_RIGHT)->getShort();
        cropPos = iPoint2D(left, top);
        cropSize = iPoint2D(right - left, bottom - top);
        if (hasHint(hints, "zeroTopLeftInCameraCrop"))
            cropPos = iPoint2D(0, 0);
        applyCrop = false;
    }

    if (oldLayout)
        decodeOldLayout(raw, width, height);
    else
        decodeCurrentLayout(raw);

    applyLevels(raw);
    if (inCameraCrop)
        mRaw->subFrame(cropPos, cropSize);
    return mRaw;
}

void Rw2Decoder::decodeOldLayout(TiffIFD *raw, uint32_t width, uint32_t height)
{
    const TiffEntry *offsets = raw->entry(STRIPOFFSETS);
    if (offsets->count != 1)
        throwDecoderError("RW2 Decoder: Multiple Strips found: %u", offsets->count);
    const uint32_t offset = offsets->getInt();
    if (!mFile->isValid(offset))
        throwDecoderError("Panasonic RAW Decoder: Invalid image data offset, cannot decode.");
    checkSizeAgainstData(width, height, mFile->getSize() - offset);
    mRaw->dim = iPoint2D(int(width), int(height));
    mRaw->createData();
    mInput = std::make_unique<ByteStream>(mFile, offset);
    const uint64_t size = mFile->getSize() - offset;
    const uint64_t pixels = uint64_t(width) * height;
    if (size >= pixels * 2) {
        Decode16BitRawUnpacked(*mInput, width, height);
    } else if (size >= pixels * 3 / 2) {
        Decode12BitRawWithControl(*mInput, width, height);
    } else {
        mLoadOffset = 0;
        decodeThreaded(14);
    }
}

void Rw2Decoder::decodeCurrentLayout(TiffIFD *raw)
{
    const uint32_t height = raw->entry(PANA_HEIGHT)->getShort();
    const uint32_t width = raw->entry(PANA_WIDTH)->getShort();
    const TiffEntry *offsets = raw->entry(PANA_RAW_OFFSET);
    if (offsets->count == 1 && mFile->isValid(offsets->getInt()))
        checkSizeAgainstData(width, height, mFile->getSize() - offsets->getInt());
    mRaw->dim = iPoint2D(int(width), int(height));
    mRaw->createData();
    if (offsets->count != 1)
        throwDecoderError("RW2 Decoder: Multiple Strips found: %u", offsets->count);
    mLoadOffset = 0x2008;
    const uint32_t offset = offsets->getInt();
    if (!mFile->isValid(offset))
        throwDecoderError("RW2 Decoder: Invalid image data offset, cannot decode.");
    mInput = std::make_unique<ByteStream>(mFile, offset);

    mCompression = raw->hasEntry(PANA_COMPRESSION) ? raw->entry(PANA_COMPRESSION)->getShort() : 0;
    mBitsPerSample = raw->hasEntry(PANA_BITS) ? raw->entry(PANA_BITS)->getShort() : 14;
    const uint32_t c = mCompression;
    const uint32_t b = mBitsPerSample;
    const uint32_t rowGroup = c == 6 ? (b == 16 ? 8 : b == 14 ? 11 : 14) : 14;

    if (c == 8) {
        decodeFormat8(raw);
    } else if (c == 7 && b == 14 && hasHint(hints, "format7_offset")) {
        mLoadOffset = 0;
        decodePacked(true);
    } else if (c == 5 || hasHint(hints, "packed14")) {
        if ((b == 12 || b == 14) && c != 6)
            decodePacked(b == 14);
        else
            decodeThreaded(rowGroup);
    } else if (hasHint(hints, "packed12")) {
        decodePacked(false);
    } else {
        decodeThreaded(rowGroup);
    }
}

void Rw2Decoder::decodeThreaded(uint32_t pixelsPerGroup)
{
    const uint32_t width = uint32_t(mRaw->dim.x);
    const uint32_t height = uint32_t(mRaw->dim.y);
    const uint64_t bytesPerRow = uint64_t(width / pixelsPerGroup) * 16;
    if (bytesPerRow == 0)
        throwDecoderError("RW2 Decoder: image width %u holds no block of %u pixels", width, pixelsPerGroup);
    // Each thread skips straight to its first row: only rows whose bytes are
    // all in the file are handed out.
    const uint32_t loadOffset = mCompression == 6 ? 0 : mLoadOffset;
    mRowsInData = completeRows(mInput->getRemainSize(), bytesPerRow, height, loadOffset);
    if (mRowsInData == 0)
        throwDecoderError("RW2 Decoder: Not enough data to decode a single line. Image file truncated.");
    if (mRowsInData < height)
        mRaw->setError("Image truncated (file is too short)");
    if (mCompression == 6 && mBitsPerSample == 16)
        mRaw->setError("RW2 Decoder: format 6 with 16 bits per sample stores two of every eight pixels; "
                       "the other six are left at 0");
    startThreads();
}

void Rw2Decoder::decodeRows(RawDecoderThread *t)
{
    const uint32_t width = uint32_t(mRaw->dim.x);
    const bool format6 = mCompression == 6;
    const uint32_t b = mBitsPerSample;
    const uint32_t perGroup = format6 ? (b == 16 ? 8 : b == 14 ? 11 : 14) : 14;
    const uint32_t groups = width / perGroup;
    const uint32_t end = std::min(t->end_y, mRowsInData);
    if (t->start_y >= end)
        return;

    PanaBitpump bits(*mInput, format6 ? 0 : mLoadOffset);
    const uint64_t skip = uint64_t(groups) * 16 * t->start_y;
    bits.input().skipBytes(uint32_t(skip / kBlock * kBlock));
    for (uint32_t i = 0; i < skip % kBlock; ++i)
        bits.readBits(8);

    const bool zeroIsBad = !hasHint(hints, "zero_is_not_bad");
    std::vector<uint32_t> bad;
    for (uint32_t y = t->start_y; y < end && !isCancelled(); ++y) {
        auto *dest = reinterpret_cast<uint16_t *>(mRaw->getData(0, y));
        for (uint32_t g = 0; g < groups; ++g, dest += perGroup) {
            if (!format6) {
                int pred[2] = {0, 0};
                uint32_t nonz[2] = {0, 0};
                uint32_t sh = 0;
                for (uint32_t i = 0; i < 14; ++i) {
                    if (i % 3 == 2)
                        sh = shiftOf(bits);
                    const uint32_t k = i & 1;
                    if (nonz[k]) {
                        if (const uint32_t j = bits.readBits(8))
                            updatePredictor(pred[k], sh, 0x80, j);
                    } else if ((nonz[k] = bits.readBits(8)) || i > 11) {
                        pred[k] = int(nonz[k] << 4 | bits.readBits(4));
                    }
                    dest[i] = uint16_t(pred[k]);
                    if (zeroIsBad && pred[k] == 0)
                        bad.push_back((g * 14 + i) | (y << 16));
                }
            } else if (b == 16) {
                dest[0] = uint16_t(bits.readBits(8) << 8 | bits.readBits(8));
                dest[1] = uint16_t(bits.readBits(8) << 8 | bits.readBits(8));
                for (int i = 0; i < 16; ++i)
                    bits.readBits(8);
            } else if (b == 14) {
                int pred[2];
                pred[0] = int(bits.readBits(8) << 6 | bits.readBits(6));
                pred[1] = int(bits.readBits(8) << 6 | bits.readBits(6));
                dest[0] = uint16_t(pred[0]);
                dest[1] = uint16_t(pred[1]);
                for (uint32_t i = 2; i < 11; i += 3) {
                    const uint32_t sh = shiftOf(bits);
                    for (uint32_t k = i; k < i + 3; ++k) {
                        const uint32_t j = bits.readBits(8) << 2 | bits.readBits(2);
                        updatePredictor(pred[k & 1], sh, 0x200, j);
                        dest[k] = uint16_t(pred[k & 1]);
                    }
                }
                bits.readBits(4);
            } else {
                int pred[2];
                pred[0] = int(bits.readBits(8) << 4 | bits.readBits(4));
                pred[1] = int(bits.readBits(8) << 4 | bits.readBits(4));
                dest[0] = uint16_t(pred[0]);
                dest[1] = uint16_t(pred[1]);
                for (uint32_t i = 2; i < 14; i += 3) {
                    const uint32_t sh = shiftOf(bits);
                    for (uint32_t k = i; k < i + 3; ++k) {
                        updatePredictor(pred[k & 1], sh, 0x80, bits.readBits(8));
                        dest[k] = uint16_t(pred[k & 1]);
                    }
                }
            }
        }
    }
    if (!bad.empty()) {
        std::lock_guard<std::mutex> lock(mRaw->mBadPixelMutex);
        mRaw->mBadPixelPositions.insert(mRaw->mBadPixelPositions.end(), bad.begin(), bad.end());
    }
}

void Rw2Decoder::decodePacked(bool fourteen)
{
    const uint32_t width = uint32_t(mRaw->dim.x);
    const uint32_t height = uint32_t(mRaw->dim.y);
    const uint32_t perGroup = fourteen ? 9 : 10;
    const uint32_t groups = (width + perGroup - 1) / perGroup;
    uint32_t rows = completeRows(mInput->getRemainSize(), uint64_t(groups) * 16, height, mLoadOffset);
    if (rows == 0)
        throwDecoderError("RW2 Decoder: Not enough data to decode a single line. Image file truncated.");
    if (rows < height)
        mRaw->setError("Image truncated (file is too short)");

    PanaBitpump bits(*mInput, mLoadOffset);
    bits.setByteMode(true);
    uint16_t px[10];
    uint8_t g[16];
    for (uint32_t y = 0; y < rows && !isCancelled(); ++y) {
        auto *dest = reinterpret_cast<uint16_t *>(mRaw->getData(0, y));
        for (uint32_t x = 0; x < width; x += perGroup) {
            bits.readGroup(g);
            if (fourteen) {
                px[0] = uint16_t((g[1] & 0x3F) << 8 | g[0]);
                px[1] = uint16_t(((g[3] & 0x0F) << 8 | g[2]) << 2 | g[1] >> 6);
                px[2] = uint16_t(((g[5] & 0x03) << 8 | g[4]) << 4 | g[3] >> 4);
                px[3] = uint16_t(g[6] << 6 | ((g[5] >> 2) & 0x3F));
                px[4] = uint16_t((g[8] & 0x3F) << 8 | g[7]);
                px[5] = uint16_t(((g[10] & 0x0F) << 8 | g[9]) << 2 | g[8] >> 6);
                px[6] = uint16_t(((g[12] & 0x03) << 8 | g[11]) << 4 | g[10] >> 4);
                px[7] = uint16_t(g[13] << 6 | ((g[12] >> 2) & 0x3F));
                px[8] = uint16_t((g[15] & 0x3F) << 8 | g[14]);
            } else {
                for (int k = 0; k < 5; ++k) {
                    px[2 * k] = uint16_t((g[3 * k + 1] & 0x0F) << 8 | g[3 * k]);
                    px[2 * k + 1] = uint16_t(g[3 * k + 2] << 4 | g[3 * k + 1] >> 4);
                }
            }
            const uint32_t n = std::min(perGroup, width - x);
            std::memcpy(dest + x, px, n * sizeof(uint16_t));
        }
    }
}

void Rw2Decoder::decodeFormat8(TiffIFD *raw)
{
    mFormat8 = std::make_unique<Format8>();
    Format8 &f = *mFormat8;
    for (int i = 0; i < 4; ++i)
        f.seeds[i] = raw->entry(uint16_t(60 + i))->getShort();
    f.extra[0] = raw->entry(66)->getShort();
    f.extra[1] = raw->entry(67)->getShort();
    const std::vector<int64_t> widths = listOf(raw, 71);
    const std::vector<int64_t> heights = listOf(raw, 72);
    const std::vector<int64_t> offsets = listOf(raw, 68, true);
    const std::vector<int64_t> shifts = listOf(raw, 65);
    for (int64_t v : listOf(raw, 69))
        f.unused69.push_back(int16_t(v));
    for (int64_t v : listOf(raw, 58))
        f.unused58.push_back(int16_t(v));

    // The Huffman table: a count of pairs, then (code length, code) pairs.
    {
        const TiffEntry *e = raw->entry(64);
        const uint8_t *d = e->getData();
        if (!d || e->getByteSize() < 2)
            throwDecoderError("RW2 Decoder: format 8 list 0x%x is empty", 64);
        const int16_t pairs = int16_t(get2LE(d));
        if (2 + uint64_t(pairs) * 4 > e->getByteSize())
            throwDecoderError("RW2 Decoder: format 8 Huffman table holds fewer than %d pairs", int(pairs));
        for (int i = 0; i < pairs; ++i)
            f.codes.emplace_back(uint32_t(uint16_t(get2LE(d + 2 + 4 * i))), uint32_t(uint16_t(get2LE(d + 4 + 4 * i))));
    }
    for (int64_t s : shifts)
        f.shifts.push_back(uint32_t(std::clamp<int64_t>(s, 0, 31)));
    if (f.codes.empty() || f.codes.size() > 32)
        throwDecoderError("RW2 Decoder: format 8 Huffman table has %zu entries", f.codes.size());
    if (f.shifts.size() < f.codes.size())
        throwDecoderError("RW2 Decoder: format 8 has %zu shifts for %zu table entries", f.shifts.size(),
                          f.codes.size());
    if (widths.empty() || widths.size() != heights.size() || widths.size() != offsets.size())
        throwDecoderError("RW2 Decoder: format 8 strip lists do not match");
    f.buildLookup();

    const uint32_t width = uint32_t(mRaw->dim.x);
    const uint32_t height = uint32_t(mRaw->dim.y);
    uint64_t x0 = 0;
    for (size_t s = 0; s < widths.size(); ++s) {
        if (widths[s] < 0 || heights[s] < 0 || x0 + uint64_t(widths[s]) > width || uint64_t(heights[s]) > height)
            throwDecoderError("RW2 Decoder: format 8 strip %zu does not fit the image", s);
        if (!mFile->isValid(uint32_t(offsets[s])))
            throwDecoderError("RW2 Decoder: format 8 strip %zu starts outside the file", s);
        f.strips.push_back({uint32_t(x0), uint32_t(widths[s]), uint32_t(heights[s]), uint32_t(offsets[s])});
        x0 += uint64_t(widths[s]);
    }

    const int limit = int((1u << std::min<uint32_t>(mBitsPerSample, 16)) - 1u);
    std::vector<int> vals, first4(4, 0);
    for (size_t s = 0; s < f.strips.size(); ++s) {
        const Format8::Strip &st = f.strips[s];
        const uint32_t avail = mFile->getSize() - st.offset;
        LsbReader bits(mFile->getData(st.offset, avail), avail);
        const uint32_t quads = st.width / 2;
        vals.assign(size_t(quads) * 4, 0);
        for (uint32_t k = 0; k < st.height / 2 && !isCancelled(); ++k) {
            for (uint32_t v = 0; v < quads * 4; ++v) {
                const uint32_t hit = f.lookup[bits.peek(f.maxLen)];
                if (hit == 0xFFFF)
                    throwDecoderError("RW2 Decoder: invalid Huffman code in strip %zu", s);
                bits.skip(hit & 0xFF);
                const uint32_t t = hit >> 8;
                const uint32_t q = f.shifts[t];
                int64_t diff = 0;
                if (t > 0) {
                    int64_t raw = t > q ? int64_t(bits.getMsbFirst(std::min<uint32_t>(t - q, 24))) : 0;
                    raw <<= std::min<uint32_t>(q, 31);
                    if (!((raw >> (t - 1)) & 1))
                        raw -= int64_t(1) << t;
                    if (raw < 0 && q == 0)
                        raw += 1;
                    if (q > 0)
                        raw += int64_t(1) << (q - 1);
                    diff = raw;
                }
                const int64_t pred = v < 4 ? (k == 0 ? 0 : first4[v]) : vals[v - 4];
                vals[v] = int(std::clamp<int64_t>(pred + diff, 0, limit));
            }
            if (bits.exhausted())
                throwDecoderError("RW2 Decoder: strip %zu runs past the end of the file", s);
            for (int i = 0; i < 4; ++i)
                first4[size_t(i)] = vals[size_t(i)];
            auto *top = reinterpret_cast<uint16_t *>(mRaw->getData(st.x, 2 * k));
            auto *bottom = reinterpret_cast<uint16_t *>(mRaw->getData(st.x, 2 * k + 1));
            for (uint32_t l = 0; l < quads; ++l) {
                top[2 * l] = uint16_t(vals[4 * l]);
                bottom[2 * l] = uint16_t(vals[4 * l + 1]);
                top[2 * l + 1] = uint16_t(vals[4 * l + 2]);
                bottom[2 * l + 1] = uint16_t(vals[4 * l + 3]);
            }
        }
    }
}

void Rw2Decoder::applyLevels(TiffIFD *raw)
{
    if (raw->hasEntry(PANA_BLACK_RED) && raw->hasEntry(PANA_BLACK_GREEN) && raw->hasEntry(PANA_BLACK_BLUE)) {
        const int r = raw->entry(PANA_BLACK_RED)->getInt() + 15;
        const int g = raw->entry(PANA_BLACK_GREEN)->getInt() + 15;
        const int b = raw->entry(PANA_BLACK_BLUE)->getInt() + 15;
        int *lv = mRaw->blackLevelSeparate;
        lv[0] = r;
        lv[1] = lv[2] = g;
        lv[3] = b;
        mRaw->blackLevel = (lv[0] + lv[1] + lv[2] + lv[3]) / 4;
        if (hasHint(hints, "fixVariableBlackLevel")) {
            const int m = *std::max_element(lv, lv + 4);
            decodeMetaData(nullptr);
            // Each colour is lifted to the common level so that one black
            // level serves the whole image.
            const iPoint2D dim = mRaw->getUncroppedDim();
            const int add[4] = {m - lv[0], m - lv[1], m - lv[1], m - lv[3]};
            int byColor[4];
            for (uint32_t c = 0; c < 4; ++c)
                byColor[c] = c == CFA_RED ? add[0] : c == CFA_BLUE ? add[3] : add[1];
            for (int y = 0; y < dim.y; ++y) {
                auto *row = reinterpret_cast<uint16_t *>(mRaw->getDataUncropped(0, uint32_t(y)));
                const CFAColor c0 = mRaw->cfa.getColorAt(0, uint32_t(y));
                const CFAColor c1 = mRaw->cfa.getColorAt(1, uint32_t(y));
                const uint16_t a0 = uint16_t(byColor[c0 < 4 ? c0 : 1]);
                const uint16_t a1 = uint16_t(byColor[c1 < 4 ? c1 : 1]);
                for (int x = 0; x + 1 < dim.x; x += 2) {
                    row[x] = uint16_t(row[x] + a0);
                    row[x + 1] = uint16_t(row[x + 1] + a1);
                }
                if (dim.x & 1)
                    row[dim.x - 1] = uint16_t(row[dim.x - 1] + a0);
            }
            lv[0] = lv[1] = lv[2] = lv[3] = m;
        }
    }
    if (raw->hasEntry(PANA_WB_RED) && raw->hasEntry(PANA_WB_GREEN) && raw->hasEntry(PANA_WB_BLUE)) {
        mRaw->wbCoeffs[0] = raw->entry(PANA_WB_RED)->getShort();
        mRaw->wbCoeffs[1] = raw->entry(PANA_WB_GREEN)->getShort();
        mRaw->wbCoeffs[2] = raw->entry(PANA_WB_BLUE)->getShort();
    } else if (raw->hasEntry(PANA_WB_RED_OLD) && raw->hasEntry(PANA_WB_BLUE_OLD)) {
        mRaw->wbCoeffs[0] = raw->entry(PANA_WB_RED_OLD)->getShort();
        mRaw->wbCoeffs[1] = 256.0f;
        mRaw->wbCoeffs[2] = raw->entry(PANA_WB_BLUE_OLD)->getShort();
    }
}

void Rw2Decoder::decodeMetaData(const CameraMetaData *meta)
{
    mRaw->cfa.setCFA(CFA_BLUE, CFA_GREEN, CFA_GREEN2, CFA_RED);
    std::string make, model;
    TiffIFD *modelIfd =
        makeAndModel(make, model, "RW2 Meta Decoder: Model name not found", "RW2 Support: Make name not found");
    const std::string mode = aspectMode();

    int iso = 0;
    if (const TiffEntry *e = mRootIFD->findEntry(PANA_ISO))
        iso = int(e->getInt());
    if (iso == 0 || iso == 0xFFFF) {
        iso = 0;
        if (const TiffEntry *e = mRootIFD->findEntry(PANA_ISO2))
            iso = int(e->getInt());
    }

    if (checkCameraSupported(meta, make, model, mode)) {
        setMetaData(meta, make, model, mode, iso);
    } else {
        mRaw->metadata.mode = mode;
        setMetaData(meta, make, model, "", iso);
    }

    std::string trimmedModel = model;
    trimSpaces(trimmedModel);
    if ((trimmedModel == "DMC-G7" || trimmedModel == "DMC-G70" || hasHint(hints, "checkBayerLayout")) &&
        modelIfd->hasEntry(PANA_CFA)) {
        const uint32_t layout = modelIfd->entry(PANA_CFA)->getInt();
        if (layout == 3)
            mRaw->cfa.setCFA(CFA_GREEN, CFA_BLUE, CFA_RED, CFA_GREEN2);
        else if (layout == 4)
            mRaw->cfa.setCFA(CFA_BLUE, CFA_GREEN, CFA_GREEN2, CFA_RED);
    }

    TiffIFD *raw = nullptr;
    if (std::vector<TiffIFD *> r = mRootIFD->ifdsWithTag(PANA_RAW_OFFSET); !r.empty())
        raw = r.front();
    else if (std::vector<TiffIFD *> s = mRootIFD->ifdsWithTag(STRIPOFFSETS); !s.empty())
        raw = s.front();
    if (!raw)
        return;
    const uint32_t bits = raw->hasEntry(PANA_BITS) ? raw->entry(PANA_BITS)->getInt() : 14;

    if (raw->hasEntry(PANA_WHITE_RED) && raw->hasEntry(PANA_WHITE_GREEN) && raw->hasEntry(PANA_WHITE_BLUE)) {
        uint32_t w[3] = {raw->entry(PANA_WHITE_RED)->getInt(), raw->entry(PANA_WHITE_GREEN)->getInt(),
                         raw->entry(PANA_WHITE_BLUE)->getInt()};
        if (hasHint(hints, "downshiftWhite1If2bit") && bits == 12 && *std::max_element(w, w + 3) == 0x3FFF)
            for (uint32_t &v : w)
                v >>= 2;
        mRaw->whitePoint = int(*std::min_element(w, w + 3));
    }

    if (raw->hasEntry(PANA_BLACK_RED) && raw->hasEntry(PANA_BLACK_GREEN) && raw->hasEntry(PANA_BLACK_BLUE)) {
        const int bias = hasHint(hints, "dontAddBlackLevelBias") ? 0 : 15;
        // The second set of levels must be there as well.
        raw->entry(PANA_BLACK_RED_EXTRA);
        raw->entry(PANA_BLACK_GREEN_EXTRA);
        raw->entry(PANA_BLACK_BLUE_EXTRA);
        int *lv = mRaw->blackLevelSeparate;
        lv[0] = int(raw->entry(PANA_BLACK_RED)->getInt()) + bias;
        lv[1] = lv[2] = int(raw->entry(PANA_BLACK_GREEN)->getInt()) + bias;
        lv[3] = int(raw->entry(PANA_BLACK_BLUE)->getInt()) + bias;
        mRaw->blackLevel = (lv[0] + lv[1] + lv[2] + lv[3]) / 4;
        if (hasHint(hints, "fixVariableBlackLevel")) {
            const int m = std::max({lv[0], lv[1], lv[3]});
            lv[0] = lv[1] = lv[2] = lv[3] = m;
            mRaw->blackLevel = m;
        }
    }
}

void Rw2Decoder::checkSupport(const CameraMetaData *meta)
{
    std::string make, model;
    makeAndModel(make, model, "RW2 Support check: Model name found", "RW2 Support: Make name not found");
    if (!checkCameraSupported(meta, make, model, aspectMode()))
        checkCameraSupported(meta, make, model, "");
}

std::string Rw2Decoder::aspectMode() const
{
    if (!mRaw->isAllocated() || mRaw->dim.y <= 0)
        return "";
    const float r = float(mRaw->dim.x) / float(mRaw->dim.y);
    const struct {
        float ratio;
        const char *name;
    } modes[] = {{16.0f / 9.0f, "16:9"}, {1.5f, "3:2"}, {4.0f / 3.0f, "4:3"}, {1.0f, "1:1"}};
    const char *best = modes[0].name;
    float bestDist = std::fabs(r - modes[0].ratio);
    for (const auto &m : modes) {
        const float d = std::fabs(r - m.ratio);
        if (d < bestDist) {
            bestDist = d;
            best = m.name;
        }
    }
    return best;
}

} // namespace RawSpeed
