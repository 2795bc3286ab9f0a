#include "rawengine/decoders/LJpegDecompressor.h"

#include "rawengine/decoders/RawExceptions.h"

#include <algorithm>
#include <cstring>

namespace RawSpeed {

namespace {

enum : uint8_t {
    M_SOF0 = 0xC0,
    M_SOF3 = 0xC3,
    M_DHT = 0xC4,
    M_SOF15 = 0xCF,
    M_RST0 = 0xD0,
    M_RST7 = 0xD7,
    M_SOI = 0xD8,
    M_EOI = 0xD9,
    M_SOS = 0xDA,
    M_DRI = 0xDD,
};

constexpr uint32_t kFull = LJpegDecompressor::HuffTable::kFull;

// The extended difference of ssss bits (T.81 F.2.2.1).
inline int32_t extend(uint32_t bits, uint32_t ssss)
{
    if (ssss == 0)
        return 0;
    if (ssss == 16)
        return 32768;
    return (bits & (1u << (ssss - 1))) ? int32_t(bits) : int32_t(bits) - int32_t((1u << ssss) - 1);
}

} // namespace

LJpegDecompressor::LJpegDecompressor(const uint8_t *data, uint32_t size) : mData(data), mSize(size) {}

void LJpegDecompressor::buildTable(HuffTable &t, const uint8_t counts[16], const uint8_t *values, uint32_t nValues)
{
    t = HuffTable();
    std::memcpy(t.values, values, nValues);
    // Canonical codes, T.81 C.2 and F.2.2.3.
    uint32_t code = 0;
    uint32_t k = 0;
    std::vector<std::pair<uint32_t, uint32_t>> codes; // (code, length) per value
    codes.reserve(nValues);
    for (uint32_t len = 1; len <= 16; ++len) {
        t.valPtr[len] = int32_t(k);
        t.minCode[len] = int32_t(code);
        for (uint32_t i = 0; i < counts[len - 1]; ++i) {
            codes.emplace_back(code, len);
            ++code;
            ++k;
        }
        t.maxCode[len] = counts[len - 1] ? int32_t(code - 1) : -1;
        if (code > (1u << len))
            throwDecoderError("LJpegDecompressor: Huffman table has too many codes of length %u", len);
        code <<= 1;
    }
    t.maxCode[17] = 0x7FFFFFFF;
    for (uint32_t i = 0; i < nValues; ++i)
        if (t.values[i] > 16)
            throwDecoderError("LJpegDecompressor: Huffman value %u out of range", t.values[i]);

    t.lookup.assign(1u << kLookupBits, 0);
    for (uint32_t i = 0; i < nValues; ++i) {
        const auto [c, len] = codes[i];
        if (len > kLookupBits)
            continue;
        const uint32_t ssss = t.values[i];
        const uint32_t shift = kLookupBits - len;
        for (uint32_t fill = 0; fill < (1u << shift); ++fill) {
            const uint32_t index = (c << shift) | fill;
            uint32_t entry;
            if (ssss != 16 && len + ssss <= kLookupBits) {
                const uint32_t extra = ssss ? (fill >> (shift - ssss)) & ((1u << ssss) - 1) : 0;
                const int32_t diff = extend(extra, ssss);
                entry = (len + ssss) | kFull | (ssss << 8) | (uint32_t(uint16_t(int16_t(diff))) << 16);
            } else {
                entry = len | (ssss << 8);
            }
            t.lookup[index] = entry;
        }
    }
    t.defined = true;
}

void LJpegDecompressor::parseSOF(uint32_t length, uint32_t at)
{
    if (length < 6)
        throwDecoderError("LJpegDecompressor: Frame header too short");
    const uint8_t *p = mData + at;
    mFrame.precision = p[0];
    mFrame.height = uint32_t(p[1] << 8 | p[2]);
    mFrame.width = uint32_t(p[3] << 8 | p[4]);
    mFrame.components = p[5];
    if (mFrame.precision < 2 || mFrame.precision > 16)
        throwDecoderError("LJpegDecompressor: Unsupported precision %u", mFrame.precision);
    if (mFrame.width == 0 || mFrame.height == 0)
        throwDecoderError("LJpegDecompressor: Frame of size %ux%u", mFrame.width, mFrame.height);
    if (mFrame.components < 1 || mFrame.components > kMaxComponents)
        throwDecoderError("LJpegDecompressor: Unsupported number of components: %u", mFrame.components);
    if (length != 6 + 3 * mFrame.components)
        throwDecoderError("LJpegDecompressor: Frame header length does not match its components");
    for (uint32_t c = 0; c < mFrame.components; ++c) {
        mComponentIds[c] = p[6 + 3 * c];
        if (p[7 + 3 * c] != 0x11)
            throwDecoderError("LJpegDecompressor: Subsampled components are not supported");
    }
}

void LJpegDecompressor::parseDHT(uint32_t length, uint32_t at)
{
    uint32_t pos = at;
    const uint32_t end = at + length;
    while (pos < end) {
        if (end - pos < 17)
            throwDecoderError("LJpegDecompressor: Huffman table header too short");
        const uint32_t cls = mData[pos] >> 4;
        const uint32_t index = mData[pos] & 0xF;
        if (cls != 0 || index > 3)
            throwDecoderError("LJpegDecompressor: Invalid Huffman table class or index");
        uint8_t counts[16];
        std::memcpy(counts, mData + pos + 1, 16);
        uint32_t n = 0;
        for (uint8_t c : counts)
            n += c;
        pos += 17;
        if (n > 17 || n > end - pos)
            throwDecoderError("LJpegDecompressor: Invalid Huffman table of %u values", n);
        buildTable(mTables[index], counts, mData + pos, n);
        pos += n;
    }
}

void LJpegDecompressor::parseSOS(uint32_t length, uint32_t at)
{
    if (mFrame.components == 0)
        throwDecoderError("LJpegDecompressor: Scan before frame header");
    const uint8_t *p = mData + at;
    if (length < 1 || p[0] != mFrame.components || length != 4 + 2u * p[0])
        throwDecoderError("LJpegDecompressor: Scan must hold all %u components", mFrame.components);
    for (uint32_t i = 0; i < mFrame.components; ++i) {
        const uint8_t id = p[1 + 2 * i];
        const uint32_t table = p[2 + 2 * i] >> 4;
        if (id != mComponentIds[i])
            throwDecoderError("LJpegDecompressor: Scan components out of order");
        if (table > 3 || !mTables[table].defined)
            throwDecoderError("LJpegDecompressor: Scan uses undefined Huffman table %u", table);
        mComponentTable[i] = table;
    }
    const uint8_t *tail = p + 1 + 2 * mFrame.components;
    mFrame.predictor = tail[0];
    mFrame.pointTransform = tail[2] & 0xF;
    if (mFrame.predictor < 1 || mFrame.predictor > 7)
        throwDecoderError("LJpegDecompressor: Unsupported predictor %u", mFrame.predictor);
    if (mFrame.pointTransform >= mFrame.precision)
        throwDecoderError("LJpegDecompressor: Point transform %u too large", mFrame.pointTransform);
}

const LJpegFrame &LJpegDecompressor::readHeader()
{
    if (mHeaderRead)
        return mFrame;
    if (mSize < 4 || mData[0] != 0xFF || mData[1] != M_SOI)
        throwDecoderError("LJpegDecompressor: Image did not start with SOI. Probably not an LJPEG");
    uint32_t pos = 2;
    bool haveFrame = false;
    for (;;) {
        // Markers may be preceded by fill bytes.
        while (pos < mSize && mData[pos] != 0xFF)
            ++pos;
        while (pos < mSize && mData[pos] == 0xFF)
            ++pos;
        if (pos >= mSize)
            throwIOError("LJpegDecompressor: Stream ended before the scan");
        const uint8_t marker = mData[pos++];
        if (marker == M_EOI)
            throwDecoderError("LJpegDecompressor: Image ended before the scan");
        if ((marker >= M_RST0 && marker <= M_RST7) || marker == 0x01)
            continue; // no payload
        if (mSize - pos < 2)
            throwIOError("LJpegDecompressor: Stream ended in a marker");
        const uint32_t length = uint32_t(mData[pos] << 8 | mData[pos + 1]);
        if (length < 2 || length - 2 > mSize - pos - 2)
            throwIOError("LJpegDecompressor: Marker segment runs past the data");
        const uint32_t body = pos + 2;
        const uint32_t bodyLength = length - 2;
        switch (marker) {
        case M_SOF3:
            parseSOF(bodyLength, body);
            haveFrame = true;
            break;
        case M_DHT:
            parseDHT(bodyLength, body);
            break;
        case M_DRI:
            if (bodyLength != 2)
                throwDecoderError("LJpegDecompressor: Invalid restart interval segment");
            mFrame.restartInterval = uint32_t(mData[body] << 8 | mData[body + 1]);
            break;
        case M_SOS:
            if (!haveFrame)
                throwDecoderError("LJpegDecompressor: Scan before frame header");
            parseSOS(bodyLength, body);
            mScanStart = body + bodyLength;
            mHeaderRead = true;
            return mFrame;
        default:
            if (marker >= M_SOF0 && marker <= M_SOF15 && marker != M_DHT && marker != 0xC8 && marker != 0xCC)
                throwDecoderError("LJpegDecompressor: Unsupported coding process (marker 0x%02x), only lossless",
                                  marker);
            break; // application data, comments, quantisation tables: skipped
        }
        pos = body + bodyLength;
    }
}

// The entropy-coded data of a scan: bits most significant first, stuffed
// zero bytes removed. At a marker the reader stops taking bytes and hands
// out zero bits; restart() moves past a restart marker.
class LJpegScan {
public:
    LJpegScan(const uint8_t *data, uint32_t size, uint32_t pos) : mData(data), mSize(size), mPos(pos) {}

    inline void fill()
    {
        while (mBits <= 56) {
            uint32_t byte = 0;
            if (!mStopped) {
                if (mPos >= mSize) {
                    mStopped = true;
                    mPastEnd = true;
                } else if (mData[mPos] != 0xFF) {
                    byte = mData[mPos++];
                } else if (mPos + 1 < mSize && mData[mPos + 1] == 0) {
                    byte = 0xFF;
                    mPos += 2;
                } else {
                    mStopped = true; // a marker (or the end)
                }
            }
            if (mStopped)
                mZeroBytes += 1;
            mCache = (mCache << 8) | byte;
            mBits += 8;
        }
    }
    inline uint32_t peek(uint32_t n) const { return uint32_t(mCache >> (mBits - n)) & ((1u << n) - 1u); }
    inline void skip(uint32_t n) { mBits -= n; }
    inline uint32_t get(uint32_t n)
    {
        if (n == 0)
            return 0;
        const uint32_t v = peek(n);
        mBits -= n;
        return v;
    }

    // Zero bytes handed out beyond the data that were really consumed.
    bool overran() const { return mZeroBytes * 8 > mBits + 64 * 8 || (mPastEnd && mZeroBytes * 8 > mBits); }

    void restart()
    {
        mCache = 0;
        mBits = 0;
        mZeroBytes = 0;
        mPastEnd = false;
        // Skip the padding up to the next marker; expect RSTn there.
        while (mPos + 1 < mSize && !(mData[mPos] == 0xFF && mData[mPos + 1] != 0 && mData[mPos + 1] != 0xFF))
            ++mPos;
        if (mPos + 1 < mSize && mData[mPos + 1] >= M_RST0 && mData[mPos + 1] <= M_RST7)
            mPos += 2;
        mStopped = false;
    }

private:
    const uint8_t *mData;
    uint32_t mSize;
    uint32_t mPos;
    uint64_t mCache = 0;
    uint32_t mBits = 0;
    uint32_t mZeroBytes = 0;
    bool mStopped = false;
    bool mPastEnd = false;
};

namespace {

inline int32_t decodeDiff(LJpegScan &bits, const uint32_t *lookup, const LJpegDecompressor::HuffTable &t)
{
    bits.fill();
    const uint32_t entry = lookup[bits.peek(11)];
    uint32_t ssss;
    if (entry & kFull) {
        bits.skip(entry & 0x1F);
        return int32_t(int16_t(entry >> 16));
    }
    if (entry) {
        bits.skip(entry & 0x1F);
        ssss = (entry >> 8) & 0x1F;
    } else {
        ssss = t.decodeLongCode(bits);
    }
    if (ssss == 16)
        return 32768;
    bits.fill();
    return extend(bits.get(ssss), ssss);
}

} // namespace

void LJpegDecompressor::decode(uint16_t *out, size_t pitch, uint32_t rowSamples, uint32_t rows)
{
    readHeader();
    const LJpegFrame &f = mFrame;
    if (rowSamples == 0 || rows == 0 || pitch < rowSamples)
        throwDecoderError("LJpegDecompressor: Invalid output area");
    if (f.samples() != uint64_t(rowSamples) * rows)
        throwDecoderError("LJpegDecompressor: Frame of %ux%u with %u components does not fill %u x %u samples",
                          f.width, f.height, f.components, rowSamples, rows);

    const uint32_t cps = f.components;
    const uint32_t w = f.width;
    const uint32_t n = w * cps;
    const int32_t initial = 1 << (f.precision - f.pointTransform - 1);
    const uint32_t pt = f.pointTransform;
    std::vector<uint16_t> prevRow(n), curRow(n);

    const HuffTable *tables[kMaxComponents];
    for (uint32_t c = 0; c < cps; ++c)
        tables[c] = &mTables[mComponentTable[c]];

    LJpegScan bits(mData, mSize, mScanStart);
    uint32_t outRow = 0, outCol = 0;
    const uint32_t ri = f.restartInterval;
    uint32_t mcusLeft = ri;
    // The first line of the image or of a restart interval predicts from
    // the left only, its first pixel from the initial value.
    bool firstLine = true;
    bool restartPixel = true;

    for (uint32_t y = 0; y < f.height; ++y) {
        uint16_t *cur = curRow.data();
        const uint16_t *prev = prevRow.data();
        for (uint32_t x = 0; x < w; ++x) {
            if (ri && mcusLeft == 0) {
                bits.restart();
                mcusLeft = ri;
                firstLine = true;
                restartPixel = true;
            }
            for (uint32_t c = 0; c < cps; ++c) {
                const HuffTable &t = *tables[c];
                const int32_t diff =
                    decodeDiff(bits, t.lookup.data(), t);
                const uint32_t i = x * cps + c;
                int32_t pred;
                if (restartPixel) {
                    pred = initial;
                } else if (firstLine) {
                    pred = x ? cur[i - cps] : prev[i];
                } else if (x == 0) {
                    pred = prev[i];
                } else {
                    const int32_t ra = cur[i - cps], rb = prev[i], rc = prev[i - cps];
                    switch (f.predictor) {
                    case 1: pred = ra; break;
                    case 2: pred = rb; break;
                    case 3: pred = rc; break;
                    case 4: pred = ra + rb - rc; break;
                    case 5: pred = ra + ((rb - rc) >> 1); break;
                    case 6: pred = rb + ((ra - rc) >> 1); break;
                    default: pred = (ra + rb) >> 1; break;
                    }
                }
                cur[i] = uint16_t(pred + diff);
            }
            restartPixel = false;
            if (ri)
                --mcusLeft;
        }
        firstLine = false;
        if (bits.overran())
            throwIOError("LJpegDecompressor: Image file truncated");

        // Lay the row out over the output rows.
        uint32_t done = 0;
        while (done < n) {
            const uint32_t take = std::min(n - done, rowSamples - outCol);
            uint16_t *dst = out + size_t(outRow) * pitch + outCol;
            if (pt == 0) {
                std::memcpy(dst, cur + done, size_t(take) * 2);
            } else {
                for (uint32_t k = 0; k < take; ++k)
                    dst[k] = uint16_t(cur[done + k] << pt);
            }
            done += take;
            outCol += take;
            if (outCol == rowSamples) {
                outCol = 0;
                ++outRow;
            }
        }
        std::swap(prevRow, curRow);
    }
}

} // namespace RawSpeed
