#include "rawengine/decoders/SrwDecoder.h"

#include "rawengine/decoders/BitReaders.h"
#include "rawengine/decoders/CameraMetaData.h"
#include "rawengine/decoders/FileMap.h"
#include "rawengine/decoders/RawExceptions.h"

#include <algorithm>

namespace RawSpeed {

namespace {

enum : uint16_t {
    SRW_CFAPATTERN = 33422,
    SRW_LINE_TABLE = 40976,
    SRW_WB_LEVELS = 40993,
    SRW_WB_BLACK = 41000,
};

// The n-bit value v sign-extended from its top bit (n = 0 gives 0).
inline int signExtend(uint32_t v, uint32_t n)
{
    if (n == 0)
        return 0;
    return (v >> (n - 1)) ? int(v) - (1 << n) : int(v);
}

// A 32-bit-word reader that counts the bits it hands out.
class CountingPump {
public:
    CountingPump(const FileMap *file, uint32_t offset, uint32_t size) : mPump(file, offset, size) {}
    uint32_t getBits(uint32_t n)
    {
        mUsed += n;
        return mPump.getBits(n);
    }
    uint32_t getBit() { return getBits(1); }
    void checkPos() const { mPump.checkPos(); }
    uint64_t bitsUsed() const { return mUsed; }

private:
    BitPumpMSB32 mPump;
    uint64_t mUsed = 0;
};

// No coding stores more than a few pixels per byte; an image far larger
// than its data can hold is refused before its memory is taken.
void checkSizeAgainstData(const FileMap *file, uint32_t width, uint32_t height, uint32_t offset)
{
    const uint64_t bytes = offset < file->getSize() ? file->getSize() - offset : 0;
    if (uint64_t(width) * height > bytes * 128)
        throwDecoderError("Srw Decoder: an image of %ux%u cannot come from %llu bytes of data", width, height,
                          static_cast<unsigned long long>(bytes));
}

// Creates the image at the raw IFD's width and length.
void sizeFromTags(const FileMap *file, RawImage &img, TiffIFD *raw)
{
    const uint32_t width = raw->entry(IMAGEWIDTH)->getInt();
    const uint32_t height = raw->entry(IMAGELENGTH)->getInt();
    if (width == 0 || height == 0 || width > 65535 || height > 65535)
        throwDecoderError("Srw Decoder: Unexpected image dimensions found: (%u; %u)", width, height);
    checkSizeAgainstData(file, width, height, raw->entry(STRIPOFFSETS)->getInt());
    img->dim = iPoint2D(int(width), int(height));
    img->createData();
}

// The start of the compressed data; it must lie inside the file.
uint32_t dataStart(const FileMap *file, TiffIFD *raw)
{
    const uint32_t offset = raw->entry(STRIPOFFSETS)->getInt();
    if (!file->isValid(offset))
        throwDecoderError("Srw Decoder: Image data offset %u is outside the file", offset);
    return offset;
}

} // namespace

SrwDecoder::SrwDecoder(std::unique_ptr<TiffIFD> root, const FileMap *file)
    : TiffBasedDecoder(std::move(root), file, "SrwDecoder", 3)
{
}

SrwDecoder::~SrwDecoder() = default;

RawImage SrwDecoder::decodeRaw()
{
    const std::vector<TiffIFD *> ifds = mRootIFD->ifdsWithTag(STRIPOFFSETS);
    if (ifds.empty())
        throwDecoderError("Srw Decoder: No image data found");
    TiffIFD *raw = ifds.front();
    const uint32_t compression = raw->entry(COMPRESSION)->getInt();
    const uint32_t bits = raw->entry(BITSPERSAMPLE)->getInt();
    const auto msbHint = hints.find("msb_override");

    auto oneSlice = [&] {
        const uint32_t count = raw->entry(STRIPOFFSETS)->count;
        if (count != 1)
            throwDecoderError("Srw Decoder: Only one slice supported, found %u", count);
    };

    if (compression == 32769 || (compression == 32770 && !raw->hasEntry(SRW_LINE_TABLE)))
        checkSizeAgainstData(mFile, raw->entry(IMAGEWIDTH)->getInt(), raw->entry(IMAGELENGTH)->getInt(),
                             raw->entry(STRIPOFFSETS)->getInt());
    if (compression == 32769) {
        decodeUncompressed(raw, msbHint != hints.end() && msbHint->second == "true");
    } else if (compression == 32770 && raw->hasEntry(SRW_LINE_TABLE)) {
        oneSlice();
        try {
            decodeCompressed(raw);
        } catch (const RawDecoderException &e) {
            if (!mRaw->isAllocated())
                throw;
            mRaw->setError(e.what());
        }
    } else if (compression == 32770) {
        bool msb = bits == 12;
        if (msbHint != hints.end())
            msb = msbHint->second == "true";
        decodeUncompressed(raw, msb);
    } else if (compression == 32772) {
        oneSlice();
        try {
            decodeCompressed2(raw, bits);
        } catch (const RawDecoderException &e) {
            if (!mRaw->isAllocated())
                throw;
            mRaw->setError(e.what());
        }
    } else if (compression == 32773) {
        decodeCompressed3(raw, bits);
    } else {
        throwDecoderError("Srw Decoder: Unsupported compression");
    }
    return mRaw;
}

void SrwDecoder::decodeCompressed(TiffIFD *raw)
{
    const uint32_t start = raw->entry(STRIPOFFSETS)->getInt();
    sizeFromTags(mFile, mRaw, raw);
    const uint32_t width = uint32_t(mRaw->dim.x);
    const uint32_t height = uint32_t(mRaw->dim.y);

    // The red and blue sites of each row pair are stored swapped; rows
    // decoded before an error are swapped back as well.
    auto swapRedBlue = [&] {
        for (uint32_t y = 0; y + 1 < height; y += 2) {
            auto *top = reinterpret_cast<uint16_t *>(mRaw->getData(0, y));
            auto *bottom = reinterpret_cast<uint16_t *>(mRaw->getData(0, y + 1));
            for (uint32_t x = 0; x + 1 < width; x += 2)
                std::swap(top[x + 1], bottom[x]);
        }
    };
    try {
        decodeLines(raw, start);
    } catch (...) {
        swapRedBlue();
        throw;
    }
    swapRedBlue();
}

void SrwDecoder::decodeLines(TiffIFD *raw, uint32_t start)
{
    const uint32_t width = uint32_t(mRaw->dim.x);
    const uint32_t height = uint32_t(mRaw->dim.y);
    const uint32_t fileSize = mFile->getSize();
    mInput = std::make_unique<ByteStream>(mFile, 0);
    mInput->setAbsoluteOffset(raw->entry(SRW_LINE_TABLE)->getInt());
    // Reads outside the row (blocks past an uneven width) see 0 and are not
    // stored.
    auto at = [width](const uint16_t *row, uint32_t x) -> int { return x < width ? row[x] : 0; };
    for (uint32_t y = 0; y < height && !isCancelled(); ++y) {
        const uint64_t line = uint64_t(start) + mInput->getInt();
        if (line >= fileSize)
            throwDecoderError("Srw decoder: Offset outside image file, file probably truncated.");
        int len[4];
        for (int &l : len)
            l = y < 2 ? 7 : 4;
        BitPumpMSB32 bits(mFile, uint32_t(line), fileSize - uint32_t(line));
        auto *img = reinterpret_cast<uint16_t *>(mRaw->getData(0, y));
        const auto *up1 = reinterpret_cast<const uint16_t *>(mRaw->getData(0, y == 0 ? 0 : y - 1));
        const auto *up2 = reinterpret_cast<const uint16_t *>(mRaw->getData(0, y < 2 ? 0 : y - 2));
        for (uint32_t x = 0; x < width; x += 16) {
            const uint32_t dir = bits.getBit();
            uint32_t op[4];
            for (uint32_t &o : op)
                o = bits.getBits(2);
            for (int i = 0; i < 4; ++i) {
                switch (op[i]) {
                case 3: len[i] = int(bits.getBits(4)); break;
                case 2: --len[i]; break;
                case 1: ++len[i]; break;
                default: break;
                }
                if (len[i] < 0 || len[i] > 16)
                    throwDecoderError("Srw Decompressor: Bit Length more than 16.");
            }
            if (dir) {
                for (uint32_t c = 0; c < 16; c += 2) {
                    const uint32_t n = uint32_t(len[c >> 3]);
                    const int v = at(up1, x + c) + signExtend(bits.getBits(n), n);
                    if (x + c < width)
                        img[x + c] = uint16_t(v);
                }
                for (uint32_t c = 1; c < 16; c += 2) {
                    const uint32_t n = uint32_t(len[2 | (c >> 3)]);
                    const int v = at(up2, x + c) + signExtend(bits.getBits(n), n);
                    if (x + c < width)
                        img[x + c] = uint16_t(v);
                }
            } else {
                const int even = x ? img[x - 2] : 128;
                const int odd = x ? img[x - 1] : 128;
                for (uint32_t c = 0; c < 16; c += 2) {
                    const uint32_t n = uint32_t(len[c >> 3]);
                    const int v = even + signExtend(bits.getBits(n), n);
                    if (x + c < width)
                        img[x + c] = uint16_t(v);
                }
                for (uint32_t c = 1; c < 16; c += 2) {
                    const uint32_t n = uint32_t(len[2 | (c >> 3)]);
                    const int v = odd + signExtend(bits.getBits(n), n);
                    if (x + c < width)
                        img[x + c] = uint16_t(v);
                }
            }
            bits.checkPos();
        }
    }
}

void SrwDecoder::decodeCompressed2(TiffIFD *raw, uint32_t bits)
{
    sizeFromTags(mFile, mRaw, raw);
    const uint32_t width = uint32_t(mRaw->dim.x);
    const uint32_t height = uint32_t(mRaw->dim.y);
    const uint32_t offset = dataStart(mFile, raw);
    const uint32_t size = mFile->getSize() - offset;

    // (code length, difference bits); codes are handed out in this order.
    static const uint8_t kTable[14][2] = {{3, 4}, {3, 7}, {2, 6}, {2, 5}, {4, 3},  {6, 0},  {7, 9},
                                          {8, 10}, {9, 11}, {10, 12}, {10, 13}, {5, 1}, {4, 8}, {4, 2}};
    struct Code {
        uint8_t len, diffBits;
    };
    Code lookup[1024];
    uint32_t n = 0;
    for (const auto &row : kTable)
        for (uint32_t c = 0; c < (1024u >> row[0]); ++c)
            lookup[n++] = {row[0], row[1]};

    MsbBitReader in(mFile->getData(offset, size), size);
    int vpred[2][2] = {{0, 0}, {0, 0}};
    int hpred[2] = {0, 0};
    for (uint32_t y = 0; y < height && !isCancelled(); ++y) {
        auto *img = reinterpret_cast<uint16_t *>(mRaw->getData(0, y));
        for (uint32_t x = 0; x < width; ++x) {
            const Code c = lookup[in.peekBits(10)];
            in.skipBits(c.len);
            int diff = int(in.getBits(c.diffBits));
            if (c.diffBits > 0 && (diff & (1 << (c.diffBits - 1))) == 0)
                diff -= (1 << c.diffBits) - 1;
            if (x < 2)
                hpred[x] = vpred[y & 1][x] += diff;
            else
                hpred[x & 1] += diff;
            const uint16_t v = uint16_t(hpred[x & 1]);
            if (bits < 16 && (v >> bits))
                throwDecoderError("SRW: Error: decoded value out of bounds at %d:%d", int(x), int(y));
            img[x] = v;
        }
        in.checkPos();
    }
}

void SrwDecoder::decodeCompressed3(TiffIFD *raw, uint32_t bits)
{
    if (bits == 0 || bits > 16)
        throwDecoderError("Srw Decoder: Unsupported bits per sample: %u", bits);
    const uint32_t offset = dataStart(mFile, raw);
    const uint32_t size = mFile->getSize() - offset;

    BitPumpMSB32 header(mFile, offset, size);
    header.getBits(16); // version
    header.getBits(4);  // image format
    const uint32_t bitDepth = header.getBits(4) + 1;
    header.getBits(4);
    header.getBits(4);
    const uint32_t width = header.getBits(16);
    const uint32_t height = header.getBits(16);
    header.getBits(16); // tile width
    header.getBits(4);  // reserved
    const uint32_t flags = header.getBits(4);
    header.getBits(8);
    header.getBits(8);
    header.getBits(8);
    header.getBits(2);
    const int initVal = int(header.getBits(14));
    header.checkPos();
    enum { kAlwaysReadLengths = 1, kOneBitMotion = 2, kNoScaling = 4 };

    checkSizeAgainstData(mFile, width, height, offset);
    mRaw->dim = iPoint2D(int(width), int(height));
    mRaw->createData();
    const int maxValue = int((1u << bits) - 1u);
    static const int kOffsets[7] = {-4, -2, -2, 0, 0, 2, 4};
    static const int kAverage[7] = {0, 0, 1, 0, 1, 0, 0};

    // Pixels referred to outside the row are taken from its nearest edge;
    // pixels of a block past the width are not stored.
    auto at = [width](const uint16_t *row, int x) -> int {
        return row[x < 0 ? 0 : (uint32_t(x) >= width ? width - 1 : uint32_t(x))];
    };

    uint64_t position = 16; // the header's bytes
    for (uint32_t row = 0; row < height && !isCancelled(); ++row) {
        position = (position + 15) & ~uint64_t(15);
        if (position >= size)
            throwDecoderError("Srw Decoder: row %u starts past the end of the file", row);
        CountingPump in(mFile, offset + uint32_t(position), size - uint32_t(position));
        auto *img = reinterpret_cast<uint16_t *>(mRaw->getData(0, row));
        const uint16_t *up1 = row >= 1 ? reinterpret_cast<const uint16_t *>(mRaw->getData(0, row - 1)) : nullptr;
        const uint16_t *up2 = row >= 2 ? reinterpret_cast<const uint16_t *>(mRaw->getData(0, row - 2)) : nullptr;

        int motion = 7;
        int scale = 0;
        int history[3][2];
        for (auto &h : history)
            h[0] = h[1] = row < 2 ? 7 : 4;

        for (uint32_t col = 0; col < width; col += 16) {
            if (!(flags & kNoScaling) && col % 64 == 0) {
                const uint32_t i = in.getBits(2);
                scale = i == 3 ? int(in.getBits(12)) : scale + (i == 1 ? -2 : i == 2 ? 2 : 0);
            }
            if (flags & kOneBitMotion)
                motion = in.getBit() ? 3 : 7;
            else if (!in.getBit())
                motion = int(in.getBits(3));
            if (row < 2 && motion != 7)
                throwDecoderError("SRW Decoder: At start of image and motion isn't 7. File corrupted?");

            const uint32_t n = std::min<uint32_t>(16, width - col);
            if (motion == 7) {
                for (uint32_t i = 0; i < n; ++i)
                    img[col + i] = uint16_t(col == 0 ? initVal : img[col + i - 2]);
            } else {
                if (!up2)
                    throwDecoderError("SRW Decoder: At start of image and motion isn't 7. File corrupted?");
                for (uint32_t i = 0; i < n; ++i) {
                    const uint16_t *ref = up2;
                    int x = int(col + i) + kOffsets[motion];
                    if (!((row + i) & 1)) {
                        ref = up1;
                        x += (i & 1) ? -1 : 1;
                    }
                    int v = at(ref, x);
                    if (kAverage[motion])
                        v = (v + at(ref, x + 2) + 1) >> 1;
                    img[col + i] = uint16_t(v);
                }
            }

            int diffBits[4] = {0, 0, 0, 0};
            if ((flags & kAlwaysReadLengths) || !in.getBit()) {
                uint32_t codes[4];
                for (uint32_t &c : codes)
                    c = in.getBits(2);
                for (int i = 0; i < 4; ++i) {
                    const int slot = (row & 1) ? i >> 1 : ((i >> 1) + 2) % 3;
                    switch (codes[i]) {
                    case 0: diffBits[i] = history[slot][0]; break;
                    case 1: diffBits[i] = history[slot][0] + 1; break;
                    case 2: diffBits[i] = history[slot][0] - 1; break;
                    default: diffBits[i] = int(in.getBits(4)); break;
                    }
                    history[slot][0] = history[slot][1];
                    history[slot][1] = diffBits[i];
                    if (diffBits[i] < 0 || diffBits[i] > int(bitDepth) + 1)
                        throwDecoderError("SRW Decoder: Too many difference bits. File corrupted?");
                }
            }

            for (uint32_t j = 0; j < 16; ++j) {
                const uint32_t nb = uint32_t(diffBits[j >> 2]);
                int d = int(in.getBits(nb));
                if (nb && (d >> (nb - 1)))
                    d -= 1 << nb;
                const uint32_t idx = (row & 1) ? 2 * (j & 7) + 1 - (j >> 3) : 2 * (j & 7) + (j >> 3);
                if (idx >= n)
                    continue;
                const int v = img[col + idx] + d * (2 * scale + 1) + scale;
                img[col + idx] = uint16_t(std::clamp(v, 0, maxValue));
            }
        }
        in.checkPos();
        // A partly read byte counts as consumed.
        position += (in.bitsUsed() + 7) / 8;
    }
}

std::string SrwDecoder::bitMode()
{
    const std::vector<TiffIFD *> ifds = mRootIFD->ifdsWithTag(SRW_CFAPATTERN);
    if (ifds.empty() || !ifds.front()->hasEntry(BITSPERSAMPLE))
        return "";
    return std::to_string(ifds.front()->entry(BITSPERSAMPLE)->getInt()) + "bit";
}

namespace {

bool knows(const CameraMetaData *meta, std::string make, std::string model, const std::string &mode)
{
    trimSpaces(make);
    trimSpaces(model);
    return meta && meta->hasCamera(make, model, mode);
}

} // namespace

void SrwDecoder::checkSupport(const CameraMetaData *meta)
{
    std::string make, model;
    makeAndModel(make, model, "Srw Support check: Model name found", "SRW Support: Make name not found");
    const std::string mode = bitMode();
    checkCameraSupported(meta, make, model, knows(meta, make, model, mode) ? mode : "");
}

void SrwDecoder::decodeMetaData(const CameraMetaData *meta)
{
    std::string make, model;
    makeAndModel(make, model, "SRW Meta Decoder: Model name found", "SRW Support: Make name not found");
    int iso = 0;
    if (const TiffEntry *e = mRootIFD->findEntry(ISOSPEEDRATINGS))
        iso = int(e->getInt());
    const std::string mode = bitMode();
    setMetaData(meta, make, model, knows(meta, make, model, mode) ? mode : "", iso);

    TiffEntry *levels = mRootIFD->findEntry(SRW_WB_LEVELS);
    TiffEntry *black = mRootIFD->findEntry(SRW_WB_BLACK);
    if (levels && black && levels->count == 4 && black->count == 4) {
        // Their offsets count from the maker note.
        levels->rebaseToParent();
        black->rebaseToParent();
        mRaw->wbCoeffs[0] = levels->getFloat(0) - black->getFloat(0);
        mRaw->wbCoeffs[1] = levels->getFloat(1) - black->getFloat(1);
        mRaw->wbCoeffs[2] = levels->getFloat(3) - black->getFloat(3);
    }
}

} // namespace RawSpeed
