// Reading PSD and PSB files into documents.
//
// The file is mapped (or, for bytes in memory, taken as it is) and parsed
// through bounded cursors: every length, count and offset is checked
// against the bytes that remain before it is used, every allocation is
// for a size the file's own bytes can fill (PackBits makes at most 64
// bytes of 2, deflate about 1032 of 1), and a row that decodes past its
// width, a truncated section or a length that overruns its section gives
// 1003 and no document.

#include "platform/document/ZNImageFormatPSD.h"

#include "platform/document/ZNDocDecodePrivate.h"
#include "platform/document/ZNImageFormatRead.h"
#include "platform/document/ZNLayer.h"
#include "platform/document/ZNMask.h"
#include "platform/document/ZNMetaDataPrivate.h"

#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNProgress.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"

#include <QtCore/QFile>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace ZNDocPSD {

namespace {

enum : int {
    kOK = 0,
    kCorrupt = 1003,
    kNullArgument = 1005,
    kCancelled = 1007,
    kNotSupported = 1025,
};

const QString kReadingStage = QStringLiteral("Reading");

// Channels a file may have (the format's own limit).
constexpr int kMaxChannels = 56;
// The most bytes one byte of PackBits can stand for (a repeat of 128 from
// 2 bytes), and of deflate (its 1032 to 1 with a stream's slack).
constexpr uint64_t kPackBitsRatio = 64;
constexpr uint64_t kDeflateRatio = 1040;
// Whatever a file declares, one picture's samples stay below this (a PSB
// of the largest side in five planes of 16 bits would be far beyond any
// machine's memory anyway).
constexpr uint64_t kMaxImageBytes = uint64_t(1) << 40;

// --- Cursors ---------------------------------------------------------------------

// Big-endian reads within a span; a read past its end marks the cursor
// bad and gives zeros, so that parsing can check once per structure.
class Cursor
{
public:
    Cursor() = default;
    Cursor(const uint8_t *data, uint64_t size) : mData(data), mSize(size) {}

    bool bad() const { return mBad; }
    uint64_t remaining() const { return mSize - mPos; }
    uint64_t pos() const { return mPos; }
    const uint8_t *here() const { return mData + mPos; }

    bool has(uint64_t n) const { return n <= remaining(); }
    bool skip(uint64_t n)
    {
        if (!has(n))
            return fail();
        mPos += n;
        return true;
    }
    uint64_t be(int n)
    {
        if (!has(uint64_t(n))) {
            fail();
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 8) | mData[mPos + i];
        mPos += uint64_t(n);
        return v;
    }
    uint8_t u8() { return uint8_t(be(1)); }
    uint16_t u16() { return uint16_t(be(2)); }
    int16_t i16() { return int16_t(u16()); }
    uint32_t u32() { return uint32_t(be(4)); }
    int32_t i32() { return int32_t(u32()); }
    uint64_t length(bool wide) { return wide ? be(8) : be(4); }
    bool tag(const char *four)
    {
        if (!has(4))
            return fail();
        const bool same = std::memcmp(here(), four, 4) == 0;
        mPos += 4;
        return same;
    }
    // The next n bytes as a cursor of their own; this one moves past them.
    Cursor take(uint64_t n)
    {
        if (!has(n)) {
            fail();
            return Cursor();
        }
        Cursor sub(mData + mPos, n);
        mPos += n;
        return sub;
    }
    QByteArray bytes(uint64_t n)
    {
        if (!has(n)) {
            fail();
            return QByteArray();
        }
        QByteArray b(reinterpret_cast<const char *>(here()), qsizetype(n));
        mPos += n;
        return b;
    }

private:
    bool fail()
    {
        mBad = true;
        mPos = mSize;
        return false;
    }

    const uint8_t *mData = nullptr;
    uint64_t mSize = 0;
    uint64_t mPos = 0;
    bool mBad = false;
};

// --- What the file says --------------------------------------------------------------

struct Mode {
    int model = 0;
    int colorPlanes = 0;
};

// Colour modes of the header: bitmap 0, grey 1, indexed 2, RGB 3, CMYK 4,
// multichannel 7, duotone 8, Lab 9.
bool modeOf(int mode, int channels, Mode *out)
{
    switch (mode) {
    case 1:
        *out = {kZNImageModelGray, 1};
        return true;
    case 2:
        *out = {kZNImageModelIndexed, 1};
        return true;
    case 3:
        *out = {kZNImageModelRGB, 3};
        return true;
    case 4:
        *out = {kZNImageModelCMYK, 4};
        return true;
    case 7:
        *out = {kZNImageModelMultichannel, std::min(channels, 5)};
        return channels <= 5;
    case 8:
        *out = {kZNImageModelDuotone, 1};
        return true;
    case 9:
        *out = {kZNImageModelLab, 3};
        return true;
    default:
        return false;  // bitmap (1 bit) and unknown modes
    }
}

struct ChannelData {
    int16_t id = 0;
    Cursor data;  // the compression field and what follows
    uint64_t length = 0;
};

struct LayerRecord {
    ZNRect rect;
    std::vector<ChannelData> channels;
    uint32_t blend = kZNLayerBlendNormal;
    int opacity = 255;
    bool visible = true;
    QString name;
    bool hasMask = false;
    ZNRect maskRect;
    uint8_t maskDefault = 0;
    bool maskDisabled = false;
    int16_t maskId = -2;  // -3 when the pixel mask sits beside a vector mask
    // A folder or its end marker: structure, not a layer.
    bool groupMarker = false;
    // Holds what this library cannot write back (text, adjustments, smart
    // objects, effects, vector masks, clipping).
    bool unwritable = false;
};

struct File {
    bool large = false;
    int channels = 0;
    int32_t width = 0, height = 0;
    int depth = 8;
    Mode mode;

    QByteArray icc;
    bool hasResolution = false;
    double densityX = 72, densityY = 72;
    int densityUnit = kZNDocDensityUnitInch;
    Cursor exif, iptc, xmp, thumbnail;

    bool layered = false;      // the file has a layer info
    bool mergedAlpha = false;  // its count was negative
    std::vector<LayerRecord> layers;
    bool unwritable = false;

    Cursor merged;
};

bool validRect(int32_t top, int32_t left, int32_t bottom, int32_t right, int64_t limit, ZNRect *out)
{
    const int64_t height = int64_t(bottom) - top, width = int64_t(right) - left;
    if (height < 0 || width < 0 || height > limit || width > limit)
        return false;
    if (height == 0 || width == 0) {
        *out = ZNRect{left, top, 0, 0};
        return true;
    }
    *out = ZNRect{left, top, int32_t(width), int32_t(height)};
    return true;
}

// Keys whose length is 8 bytes in a PSB.
bool wideKey(const char *key)
{
    static const char *const keys[] = {"LMsk", "Lr16", "Lr32", "Layr", "Mt16", "Mt32", "Mtrn",
                                       "Alph", "FMsk", "lnk2", "FEid", "FXid", "PxSD"};
    for (const char *k : keys) {
        if (std::memcmp(k, key, 4) == 0)
            return true;
    }
    return false;
}

// Layer blocks that carry what only the editor that wrote them renders:
// text, adjustment and fill layers, smart objects, effects, vector masks.
bool unwritableKey(const char *key)
{
    static const char *const keys[] = {
        "TySh", "tySh", "SoLd", "SoLE", "PlLd", "plLd", "lrFX", "lfx2", "lmfx", "vmsk", "vsms", "vscg",
        "SoCo", "GdFl", "PtFl", "brit", "levl", "curv", "expA", "vibA", "hue ", "hue2", "blnc", "blwh",
        "phfl", "mixr", "clrL", "nvrt", "post", "thrs", "grdm", "selc", "CgEd",
    };
    for (const char *k : keys) {
        if (std::memcmp(k, key, 4) == 0)
            return true;
    }
    return false;
}

struct TaggedBlock {
    char key[5] = {};
    Cursor data;
};

// The next tagged block ("8BIM" or "8B64"); false at the end or on
// anything else (padding some writers leave).
bool nextBlock(Cursor &c, bool large, TaggedBlock *out)
{
    if (c.remaining() < 12)
        return false;
    const uint8_t *sig = c.here();
    if (std::memcmp(sig, "8BIM", 4) != 0 && std::memcmp(sig, "8B64", 4) != 0)
        return false;
    c.skip(4);
    std::memcpy(out->key, c.here(), 4);
    c.skip(4);
    const uint64_t length = c.length(large && wideKey(out->key));
    out->data = c.take(length);
    return !c.bad();
}

int parseMask(Cursor m, LayerRecord &r, File &f)
{
    if (m.remaining() == 0)
        return kOK;
    if (m.remaining() < 18)
        return kCorrupt;
    const int64_t limit = f.large ? kMaxSidePSB : kMaxSidePSD;
    const int32_t top = m.i32(), left = m.i32(), bottom = m.i32(), right = m.i32();
    r.maskDefault = m.u8();
    const uint8_t flags = m.u8();
    if (!validRect(top, left, bottom, right, limit, &r.maskRect))
        return kCorrupt;
    r.maskDisabled = (flags & 2) != 0;
    r.hasMask = true;
    if (flags & 16) {
        // Density and feather of the user and vector masks.
        const uint8_t params = m.u8();
        m.skip((params & 1 ? 1 : 0) + (params & 2 ? 8 : 0) + (params & 4 ? 1 : 0) + (params & 8 ? 8 : 0));
    }
    if (m.remaining() >= 18) {
        // Beside a vector mask: the pixel mask is the "real" one.
        const uint8_t realFlags = m.u8();
        const uint8_t realDefault = m.u8();
        const int32_t rt = m.i32(), rl = m.i32(), rb = m.i32(), rr = m.i32();
        if (!validRect(rt, rl, rb, rr, limit, &r.maskRect))
            return kCorrupt;
        r.maskDefault = realDefault;
        r.maskDisabled = (realFlags & 2) != 0;
        r.maskId = -3;
        r.unwritable = true;
    }
    return m.bad() ? kCorrupt : kOK;
}

int parseRecord(Cursor &c, File &f, LayerRecord &r)
{
    const int64_t limit = f.large ? kMaxSidePSB : kMaxSidePSD;
    const int32_t top = c.i32(), left = c.i32(), bottom = c.i32(), right = c.i32();
    const int channels = c.u16();
    if (c.bad() || !validRect(top, left, bottom, right, limit, &r.rect) || channels > kMaxChannels)
        return kCorrupt;
    for (int i = 0; i < channels; ++i) {
        ChannelData ch;
        ch.id = c.i16();
        ch.length = c.length(f.large);
        r.channels.push_back(ch);
    }
    if (!c.tag("8BIM"))
        return kCorrupt;
    r.blend = c.u32();
    r.opacity = c.u8();
    const uint8_t clipping = c.u8();
    const uint8_t flags = c.u8();
    c.skip(1);
    r.visible = (flags & 2) == 0;
    if (clipping != 0)
        r.unwritable = true;
    Cursor extra = c.take(c.u32());
    if (c.bad())
        return kCorrupt;
    if (const int code = parseMask(extra.take(extra.u32()), r, f))
        return code;
    extra.skip(extra.u32());  // blending ranges
    const uint8_t nameLength = extra.u8();
    const QByteArray shortName = extra.bytes(nameLength);
    if (extra.bad())
        return kCorrupt;
    r.name = QString::fromLatin1(shortName);
    // The name is padded to a multiple of 4 bytes (some writers pad to 2):
    // the padding is what leads to the next block or the end.
    const auto blockAfter = [&extra](uint64_t pad) {
        return extra.has(pad)
               && (extra.remaining() == pad || (extra.has(pad + 4) && std::memcmp(extra.here() + pad, "8B", 2) == 0));
    };
    const uint64_t pad4 = (4 - (1 + nameLength) % 4) % 4, pad2 = (1 + nameLength) % 2;
    if (blockAfter(pad4))
        extra.skip(pad4);
    else if (blockAfter(pad2))
        extra.skip(pad2);
    TaggedBlock block;
    while (nextBlock(extra, f.large, &block)) {
        if (std::memcmp(block.key, "luni", 4) == 0) {
            Cursor d = block.data;
            const uint32_t count = d.u32();
            if (!d.bad() && d.has(uint64_t(count) * 2)) {
                QString name;
                name.reserve(qsizetype(count));
                for (uint32_t i = 0; i < count; ++i)
                    name.append(QChar(d.u16()));
                while (name.endsWith(QChar(0)))
                    name.chop(1);
                r.name = name;
            }
        } else if (std::memcmp(block.key, "lsct", 4) == 0 || std::memcmp(block.key, "lsdk", 4) == 0) {
            Cursor d = block.data;
            const uint32_t type = d.u32();
            if (type >= 1 && type <= 3)
                r.groupMarker = true;
        } else if (unwritableKey(block.key)) {
            r.unwritable = true;
        }
    }
    return kOK;
}

int parseLayerInfo(Cursor info, File &f)
{
    if (info.remaining() == 0)
        return kOK;
    const int16_t count = info.i16();
    if (info.bad())
        return kCorrupt;
    f.layered = true;
    f.mergedAlpha = count < 0;
    const int n = count < 0 ? -int(count) : int(count);
    // Each record takes at least 34 bytes.
    if (!info.has(uint64_t(n) * 34))
        return kCorrupt;
    f.layers.resize(size_t(n));
    for (LayerRecord &r : f.layers) {
        if (const int code = parseRecord(info, f, r))
            return code;
    }
    for (LayerRecord &r : f.layers) {
        for (ChannelData &ch : r.channels) {
            ch.data = info.take(ch.length);
            if (info.bad())
                return kCorrupt;
        }
    }
    return kOK;
}

int parseLayerSection(Cursor section, File &f)
{
    if (section.remaining() == 0)
        return kOK;
    Cursor info = section.take(section.length(f.large));
    if (section.bad())
        return kCorrupt;
    if (const int code = parseLayerInfo(info, f))
        return code;
    if (section.remaining() >= 4)
        section.skip(section.u32());  // global layer mask info
    if (section.bad())
        return kCorrupt;
    TaggedBlock block;
    while (nextBlock(section, f.large, &block)) {
        const bool layers = std::memcmp(block.key, "Lr16", 4) == 0 || std::memcmp(block.key, "Lr32", 4) == 0
                            || std::memcmp(block.key, "Layr", 4) == 0;
        if (layers && !f.layered) {
            if (const int code = parseLayerInfo(block.data, f))
                return code;
        }
    }
    return kOK;
}

void parseResources(Cursor c, File &f)
{
    while (c.remaining() >= 12) {
        c.skip(4);  // "8BIM" and a few older signatures
        const uint16_t id = c.u16();
        const uint8_t nameLength = c.u8();
        c.skip(nameLength + ((1 + nameLength) % 2));
        const uint32_t size = c.u32();
        Cursor data = c.take(size);
        if (c.bad())
            return;  // what came before stays
        if (size % 2 && c.remaining() > 0)
            c.skip(1);
        switch (id) {
        case 1005: {
            // Pixels per inch as 16.16 fixed point; the unit it is shown in.
            const uint32_t h = data.u32();
            const uint16_t hUnit = data.u16();
            data.skip(2);
            const uint32_t v = data.u32();
            if (!data.bad() && h > 0 && v > 0) {
                f.hasResolution = true;
                const double scale = hUnit == 2 ? 1.0 / 2.54 : 1.0;
                f.densityUnit = hUnit == 2 ? kZNDocDensityUnitCentimeter : kZNDocDensityUnitInch;
                f.densityX = h / 65536.0 * scale;
                f.densityY = v / 65536.0 * scale;
            }
            break;
        }
        case 1039:
            f.icc = data.bytes(size);
            break;
        case 1058:
            f.exif = data;
            break;
        case 1028:
            f.iptc = data;
            break;
        case 1060:
            f.xmp = data;
            break;
        case 1036:
            f.thumbnail = data;
            break;
        default:
            break;
        }
    }
}

int parseFile(const uint8_t *bytes, uint64_t size, File &f)
{
    Cursor c(bytes, size);
    if (!c.tag("8BPS"))
        return kCorrupt;
    const uint16_t version = c.u16();
    if (version != 1 && version != 2)
        return kCorrupt;
    f.large = version == 2;
    c.skip(6);
    f.channels = c.u16();
    const uint32_t height = c.u32(), width = c.u32();
    f.depth = c.u16();
    const uint16_t mode = c.u16();
    const uint64_t limit = uint64_t(f.large ? kMaxSidePSB : kMaxSidePSD);
    if (c.bad() || f.channels < 1 || f.channels > kMaxChannels || height < 1 || width < 1 || height > limit
        || width > limit)
        return kCorrupt;
    f.width = int32_t(width);
    f.height = int32_t(height);
    if (f.depth != 1 && f.depth != 8 && f.depth != 16 && f.depth != 32)
        return kCorrupt;
    if (mode == 0 || f.depth == 1)
        return kNotSupported;
    if (!modeOf(mode, f.channels, &f.mode))
        return mode == 7 || mode <= 9 ? kNotSupported : kCorrupt;
    if (f.channels < f.mode.colorPlanes)
        return kCorrupt;

    c.skip(c.u32());  // colour mode data (palettes, duotone curves)
    Cursor resources = c.take(c.u32());
    Cursor layers = c.take(c.length(f.large));
    if (c.bad())
        return kCorrupt;
    parseResources(resources, f);
    if (const int code = parseLayerSection(layers, f))
        return code;
    for (const LayerRecord &r : f.layers)
        f.unwritable = f.unwritable || r.unwritable || r.groupMarker;
    f.merged = c.take(c.remaining());
    // Channels beyond the colours and the merged transparency are saved
    // selections and spot colours.
    if (f.channels > f.mode.colorPlanes + (f.mergedAlpha ? 1 : 0))
        f.unwritable = true;
    return kOK;
}

// --- Channel decoding ----------------------------------------------------------------

bool unpackBits(const uint8_t *in, uint64_t size, uint8_t *out, uint64_t want)
{
    uint64_t i = 0, o = 0;
    while (o < want) {
        if (i >= size)
            return false;
        const int8_t header = int8_t(in[i++]);
        if (header >= 0) {
            const uint64_t n = uint64_t(header) + 1;
            if (n > size - i || n > want - o)
                return false;
            std::memcpy(out + o, in + i, n);
            i += n;
            o += n;
        } else if (header != -128) {
            const uint64_t n = uint64_t(1 - header);
            if (i >= size || n > want - o)
                return false;
            std::memset(out + o, in[i++], n);
            o += n;
        }
    }
    return true;
}

// Undoes deflate's prediction on one row: differences of samples (of 8 or
// 16 bits), or for floats differences of bytes laid out plane by plane
// (all first bytes of the row, then all second bytes, ...).
void unpredict(uint8_t *row, int32_t width, int depth, std::vector<uint8_t> &scratch)
{
    if (depth == 8) {
        for (int32_t x = 1; x < width; ++x)
            row[x] = uint8_t(row[x] + row[x - 1]);
    } else if (depth == 16) {
        uint16_t prev = uint16_t((row[0] << 8) | row[1]);
        for (int32_t x = 1; x < width; ++x) {
            const uint16_t v = uint16_t(((row[2 * x] << 8) | row[2 * x + 1]) + prev);
            row[2 * x] = uint8_t(v >> 8);
            row[2 * x + 1] = uint8_t(v);
            prev = v;
        }
    } else {
        const size_t n = size_t(width) * 4;
        for (size_t i = 1; i < n; ++i)
            row[i] = uint8_t(row[i] + row[i - 1]);
        scratch.assign(row, row + n);
        for (int32_t x = 0; x < width; ++x)
            for (int b = 0; b < 4; ++b)
                row[4 * x + b] = scratch[size_t(b) * width + x];
    }
}

// Row after row of one channel of width x height samples.
class ChannelRows
{
public:
    ChannelRows(int32_t width, int32_t height, int depth, bool large)
        : mWidth(width), mHeight(height), mDepth(depth), mLarge(large),
          mRowBytes(uint64_t(width) * uint64_t(depth / 8))
    {
    }
    ~ChannelRows()
    {
        if (mZlib)
            inflateEnd(&mStream);
    }
    ChannelRows(const ChannelRows &) = delete;
    ChannelRows &operator=(const ChannelRows &) = delete;

    uint64_t rowBytes() const { return mRowBytes; }

    // The compression field and what the rows need; counts (PackBits) come
    // from the table at the data's start or, for the merged picture, from
    // the caller.
    int begin(Cursor data, int compression, const uint8_t *countTable)
    {
        mCompression = compression;
        mData = data;
        const uint64_t total = mRowBytes * uint64_t(mHeight);
        switch (compression) {
        case 0:
            return mData.has(total) ? kOK : kCorrupt;
        case 1: {
            mCounts = countTable;
            if (!mCounts) {
                const uint64_t tableBytes = uint64_t(mHeight) * (mLarge ? 4 : 2);
                if (!mData.has(tableBytes))
                    return kCorrupt;
                mCounts = mData.here();
                mData.skip(tableBytes);
            }
            uint64_t sum = 0;
            for (int32_t y = 0; y < mHeight; ++y)
                sum += count(y);
            if (sum > mData.remaining() || total > sum * kPackBitsRatio)
                return kCorrupt;
            return kOK;
        }
        case 2:
        case 3:
            if (total > mData.remaining() * kDeflateRatio || mData.remaining() > std::numeric_limits<uInt>::max())
                return kCorrupt;
            std::memset(&mStream, 0, sizeof mStream);
            if (inflateInit(&mStream) != Z_OK)
                return kCorrupt;
            mZlib = true;
            mStream.next_in = const_cast<Bytef *>(mData.here());
            mStream.avail_in = uInt(mData.remaining());
            return kOK;
        default:
            return kCorrupt;
        }
    }

    // The next row, big-endian as stored, into out (rowBytes()).
    bool next(uint8_t *out)
    {
        if (mRow >= mHeight)
            return false;
        const int32_t y = mRow++;
        switch (mCompression) {
        case 0:
            std::memcpy(out, mData.here(), mRowBytes);
            return mData.skip(mRowBytes);
        case 1: {
            const uint64_t n = count(y);
            const bool ok = unpackBits(mData.here(), n, out, mRowBytes);
            mData.skip(n);
            return ok;
        }
        default: {
            mStream.next_out = out;
            mStream.avail_out = uInt(mRowBytes);
            while (mStream.avail_out > 0) {
                const int rc = inflate(&mStream, Z_SYNC_FLUSH);
                if (rc == Z_STREAM_END && mStream.avail_out > 0)
                    return false;
                if (rc != Z_OK && rc != Z_STREAM_END)
                    return false;
                if (rc == Z_OK && mStream.avail_in == 0 && mStream.avail_out > 0)
                    return false;
            }
            if (mCompression == 3)
                unpredict(out, mWidth, mDepth, mScratch);
            return true;
        }
        }
    }

private:
    uint64_t count(int32_t y) const
    {
        const uint8_t *p = mCounts + size_t(y) * (mLarge ? 4 : 2);
        return mLarge ? (uint64_t(p[0]) << 24 | uint64_t(p[1]) << 16 | uint64_t(p[2]) << 8 | p[3])
                      : (uint64_t(p[0]) << 8 | p[1]);
    }

    int32_t mWidth, mHeight;
    int mDepth;
    bool mLarge;
    uint64_t mRowBytes;
    int mCompression = 0;
    Cursor mData;
    const uint8_t *mCounts = nullptr;
    int32_t mRow = 0;
    z_stream mStream;
    bool mZlib = false;
    std::vector<uint8_t> mScratch;
};

// Stores one row of big-endian samples as plane plane of image row y (the
// image's own coordinates). CMYK inks are stored inverted in the file.
void storeRow(ZNImageAccess &access, const ZNRect &bounds, int planes, int depth, int32_t y, int plane,
              const uint8_t *row, bool invert)
{
    uint8_t *d = access.ReadWriteRow(y, bounds.x, bounds.width) + size_t(plane) * (depth / 8);
    const size_t step = size_t(planes) * (depth / 8);
    const int32_t width = bounds.width;
    if (depth == 8) {
        const uint8_t flip = invert ? 0xff : 0;
        for (int32_t x = 0; x < width; ++x, d += step)
            *d = row[x] ^ flip;
    } else if (depth == 16) {
        const uint16_t flip = invert ? 0xffff : 0;
        for (int32_t x = 0; x < width; ++x, d += step) {
            const uint16_t v = uint16_t(((row[2 * x] << 8) | row[2 * x + 1]) ^ flip);
            std::memcpy(d, &v, 2);
        }
    } else {
        for (int32_t x = 0; x < width; ++x, d += step) {
            const uint32_t bits = uint32_t(row[4 * x]) << 24 | uint32_t(row[4 * x + 1]) << 16
                                  | uint32_t(row[4 * x + 2]) << 8 | row[4 * x + 3];
            float v;
            std::memcpy(&v, &bits, 4);
            if (invert)
                v = 1.0f - v;
            std::memcpy(d, &v, 4);
        }
    }
}

struct ImageReleaser {
    void operator()(ZNImage *image) const { ZNImageRelease(image); }
};
using Image = std::unique_ptr<ZNImage, ImageReleaser>;

struct DocReleaser {
    void operator()(ZNDoc *doc) const { ZNDocRelease(doc); }
};
using Doc = std::unique_ptr<ZNDoc, DocReleaser>;

// The bytes one image of these sides takes, or 0 when that is beyond the
// cap.
uint64_t imageBytes(int32_t width, int32_t height, int planes, int depth)
{
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * uint64_t(planes) * uint64_t(depth / 8);
    return bytes > kMaxImageBytes ? 0 : bytes;
}

// Reading progress over all rows of what is decoded.
struct Progress {
    ZNDocProgressStage *stage = nullptr;
    int64_t total = 1;
    int64_t done = 0;
    bool row()
    {
        ++done;
        if (!stage)
            return false;
        if ((done & 255) == 0 && stage->cancelled())
            return true;
        return stage->advance(int(done * 1000 / std::max<int64_t>(total, 1)));
    }
};

// Decodes one channel into plane of image (whose bounds are the channel's
// rectangle).
int decodeChannel(ChannelRows &rows, ZNImageRef image, int plane, bool invert, Progress &progress)
{
    const ZNRect bounds = ZNImageGetBounds(image);
    std::vector<uint8_t> row(rows.rowBytes());
    ZNImageAccess access(image);
    for (int32_t y = 0; y < bounds.height; ++y) {
        if (progress.row())
            return kCancelled;
        if (!rows.next(row.data()))
            return kCorrupt;
        storeRow(access, bounds, ZNImageGetNumPlanes(image), ZNImageGetDepth(image), bounds.y + y, plane, row.data(),
                 invert);
    }
    return kOK;
}

// --- The merged picture --------------------------------------------------------------

int readMerged(const File &f, int planes, Progress &progress, Image *out)
{
    Cursor c = f.merged;
    const int compression = c.u16();
    if (c.bad() || !imageBytes(f.width, f.height, planes, f.depth))
        return kCorrupt;
    const uint64_t rowBytes = uint64_t(f.width) * uint64_t(f.depth / 8);
    const uint64_t channelBytes = rowBytes * uint64_t(f.height);
    const uint8_t *counts = nullptr;
    auto channelData = std::vector<Cursor>(static_cast<size_t>(planes));
    if (compression == 0) {
        for (int p = 0; p < planes; ++p)
            channelData[size_t(p)] = c.take(channelBytes);
    } else if (compression == 1) {
        // One table of every channel's rows, then the channels.
        const uint64_t entry = f.large ? 4 : 2;
        const uint64_t tableBytes = uint64_t(f.channels) * uint64_t(f.height) * entry;
        if (!c.has(tableBytes))
            return kCorrupt;
        counts = c.here();
        c.skip(tableBytes);
        for (int p = 0; p < planes; ++p) {
            uint64_t sum = 0;
            for (int32_t y = 0; y < f.height; ++y) {
                const uint8_t *e = counts + (uint64_t(p) * uint64_t(f.height) + uint64_t(y)) * entry;
                sum += f.large ? (uint64_t(e[0]) << 24 | uint64_t(e[1]) << 16 | uint64_t(e[2]) << 8 | e[3])
                               : (uint64_t(e[0]) << 8 | e[1]);
            }
            channelData[size_t(p)] = c.take(sum);
        }
    } else if (compression == 2 || compression == 3) {
        // One deflate stream of every channel after each other.
        for (int p = 0; p < planes; ++p)
            channelData[size_t(p)] = c;
    } else {
        return kCorrupt;
    }
    if (c.bad())
        return kCorrupt;
    // The bytes must be able to make the picture before it is made.
    for (int p = 0; p < planes; ++p) {
        const uint64_t have = channelData[size_t(p)].remaining();
        const bool fills = compression == 0   ? have >= channelBytes
                           : compression == 1 ? have * kPackBitsRatio >= channelBytes
                                              : have * kDeflateRatio >= channelBytes * uint64_t(planes);
        if (!fills)
            return kCorrupt;
    }

    ZNImageRef image = nullptr;
    if (ZNImageCreateWithParams2(ZNRect{0, 0, f.width, f.height}, f.depth, planes, f.mode.model,
                                 planes > f.mode.colorPlanes ? 1 : 0, 0, &image)
        != 0)
        return kCorrupt;
    Image result(image);
    const bool invert = f.mode.model == kZNImageModelCMYK;
    if (compression >= 2) {
        ChannelRows rows(f.width, f.height * planes, f.depth, f.large);
        if (rows.begin(channelData[0], compression, nullptr) != kOK)
            return kCorrupt;
        std::vector<uint8_t> row(rows.rowBytes());
        ZNImageAccess access(image);
        for (int p = 0; p < planes; ++p) {
            for (int32_t y = 0; y < f.height; ++y) {
                if (progress.row())
                    return kCancelled;
                if (!rows.next(row.data()))
                    return kCorrupt;
                storeRow(access, ZNRect{0, 0, f.width, f.height}, planes, f.depth, y, p, row.data(),
                         invert && p < 4);
            }
        }
    } else {
        for (int p = 0; p < planes; ++p) {
            ChannelRows rows(f.width, f.height, f.depth, f.large);
            const uint8_t *table = counts ? counts + uint64_t(p) * uint64_t(f.height) * (f.large ? 4 : 2) : nullptr;
            if (rows.begin(channelData[size_t(p)], compression, table) != kOK)
                return kCorrupt;
            if (const int code = decodeChannel(rows, image, p, invert && p < 4, progress))
                return code;
        }
    }
    *out = std::move(result);
    return kOK;
}

// --- Layers --------------------------------------------------------------------------

const ChannelData *findChannel(const LayerRecord &r, int16_t id)
{
    for (const ChannelData &ch : r.channels) {
        if (ch.id == id)
            return &ch;
    }
    return nullptr;
}

// Whether the channel's bytes can make rect's samples at all (PackBits and
// deflate at their best ratios): checked before an image is made for them.
bool canFill(const File &f, const ChannelData &ch, const ZNRect &rect)
{
    Cursor c = ch.data;
    const int compression = c.u16();
    if (c.bad())
        return false;
    const uint64_t need = uint64_t(rect.width) * uint64_t(rect.height) * uint64_t(f.depth / 8);
    const uint64_t have = c.remaining();
    switch (compression) {
    case 0:
        return have >= need;
    case 1: {
        const uint64_t table = uint64_t(rect.height) * (f.large ? 4 : 2);
        return have >= table && (have - table) * kPackBitsRatio >= need;
    }
    case 2:
    case 3:
        return have * kDeflateRatio >= need;
    default:
        return false;
    }
}

int decodeInto(const File &f, const ChannelData &ch, ZNImageRef image, int plane, bool invert, Progress &progress)
{
    const ZNRect bounds = ZNImageGetBounds(image);
    Cursor c = ch.data;
    const int compression = c.u16();
    if (c.bad())
        return kCorrupt;
    ChannelRows rows(bounds.width, bounds.height, f.depth, f.large);
    if (rows.begin(c, compression, nullptr) != kOK)
        return kCorrupt;
    return decodeChannel(rows, image, plane, invert, progress);
}

// The layer's pixels: colour channels (those missing stay 0) and its
// transparency when it has one.
int readLayerImage(const File &f, const LayerRecord &r, Progress &progress, Image *out)
{
    const bool alpha = findChannel(r, -1) != nullptr;
    const int planes = f.mode.colorPlanes + (alpha ? 1 : 0);
    if (planes > 5 || !imageBytes(r.rect.width, r.rect.height, planes, f.depth))
        return kCorrupt;
    // Nothing is made for more than the layer's own channels can fill.
    bool any = false;
    for (const ChannelData &ch : r.channels) {
        if (ch.id < -1 || ch.id >= f.mode.colorPlanes)
            continue;
        if (!canFill(f, ch, r.rect))
            return kCorrupt;
        any = true;
    }
    if (!any)
        return kOK;
    ZNImageRef image = nullptr;
    if (ZNImageCreateWithParams2(r.rect, f.depth, planes, f.mode.model, alpha ? 1 : 0, 0, &image) != 0)
        return kCorrupt;
    Image result(image);
    const bool invert = f.mode.model == kZNImageModelCMYK;
    for (int p = 0; p < f.mode.colorPlanes; ++p) {
        if (const ChannelData *ch = findChannel(r, int16_t(p))) {
            if (const int code = decodeInto(f, *ch, image, p, invert, progress))
                return code;
        }
    }
    if (alpha) {
        if (const int code = decodeInto(f, *findChannel(r, -1), image, planes - 1, false, progress))
            return code;
    }
    *out = std::move(result);
    return kOK;
}

// The mask's one-plane image. Outside its rectangle a mask shows the
// layer (as this library's writer puts it, and as a new mask does); one
// whose file says otherwise is widened over the layer with its outside
// value, so that it means the same.
int readMaskImage(const File &f, const LayerRecord &r, const ChannelData &ch, bool layerRead, Progress &progress,
                  Image *out)
{
    if (!imageBytes(r.maskRect.width, r.maskRect.height, 1, f.depth) || !canFill(f, ch, r.maskRect))
        return kCorrupt;
    ZNImageRef image = nullptr;
    if (ZNImageCreateWithParams2(r.maskRect, f.depth, 1, kZNImageModelGray, 0, 0, &image) != 0)
        return kCorrupt;
    Image mask(image);
    if (const int code = decodeInto(f, ch, image, 0, false, progress))
        return code;
    const ZNRect &m = r.maskRect;
    const ZNRect &l = r.rect;
    const bool covers = l.width == 0 || (m.x <= l.x && m.y <= l.y && m.x + m.width >= l.x + l.width
                                         && m.y + m.height >= l.y + l.height);
    const int32_t x0 = std::min(m.x, l.x), y0 = std::min(m.y, l.y);
    const int32_t x1 = std::max(m.x + m.width, l.x + l.width), y1 = std::max(m.y + m.height, l.y + l.height);
    const ZNRect wide{x0, y0, x1 - x0, y1 - y0};
    // Widened only over a layer whose pixels were there, and never to much
    // more than both together (two thin strips far apart).
    const uint64_t both = uint64_t(m.width) * uint64_t(m.height) + uint64_t(l.width) * uint64_t(l.height);
    const bool widen = r.maskDefault != 255 && !covers && layerRead
                       && uint64_t(wide.width) * uint64_t(wide.height) <= 4 * both;
    if (!widen) {
        *out = std::move(mask);
        return kOK;
    }
    if (!imageBytes(wide.width, wide.height, 1, f.depth))
        return kCorrupt;
    ZNImageRef widened = nullptr;
    if (ZNImageCreateWithParams2(wide, f.depth, 1, kZNImageModelGray, 0, 0, &widened) != 0)
        return kCorrupt;
    Image result(widened);
    if (ZNImageFill(widened, r.maskDefault / 255.0) != 0 || ZNImageBlit(image, m, widened, m, 0) != 0)
        return kCorrupt;
    *out = std::move(result);
    return kOK;
}

int addLayer(ZNDocRef doc, const File &f, const LayerRecord &r, bool pixels, Progress &progress)
{
    const bool alpha = findChannel(r, -1) != nullptr;
    CFStringRef name = ZNCFStringCreateFromQString(r.name);
    ZNLayerRef layer = ZNLayerCreateWithParams(name, f.mode.model, f.depth, r.rect, alpha ? 1 : 0, 0);
    if (name)
        CFRelease(name);
    if (!layer)
        return kCorrupt;
    ZNLayerSetBlend(layer, r.blend);
    ZNLayerSetOpacity(layer, r.opacity);
    ZNLayerSetVisible(layer, r.visible);
    int code = kOK;
    if (pixels && r.rect.width > 0) {
        Image image;
        code = readLayerImage(f, r, progress, &image);
        if (code == kOK && image)
            code = ZNLayerSetImage(layer, image.get());
    }
    const ChannelData *maskChannel = r.hasMask ? findChannel(r, r.maskId) : nullptr;
    if (!maskChannel && r.hasMask && r.maskId == -3)
        maskChannel = findChannel(r, -2);
    // A structure read makes no pixels, masks' included.
    if (code == kOK && pixels && maskChannel && r.maskRect.width > 0) {
        Image mask;
        code = readMaskImage(f, r, *maskChannel, ZNLayerGetImage(layer) != nullptr, progress, &mask);
        if (code == kOK)
            code = ZNLayerCreateLayerMask2(layer, mask.get());
        if (code == kOK)
            ZNMaskSetEnabled(ZNLayerGetLayerMask(layer), !r.maskDisabled);
    }
    if (code == kOK)
        code = ZNDocAddLayer(doc, layer, -1, 0);
    ZNLayerRelease(layer);
    return code;
}

// --- Metadata and the document -----------------------------------------------------------

ZNMetaDataRef metaDataOf(const File &f)
{
    using namespace ZNMetaDataInternal;
    setUp();
    ZNMetaDataRef metaData = ZNMetaDataCreate();
    std::lock_guard<std::mutex> lock(metaData->mutex);
    metaData->width = f.width;
    metaData->height = f.height;
    // A damaged block leaves its values out; the pixels still open.
    try {
        if (f.exif.remaining() > 0)
            Exiv2::ExifParser::decode(metaData->exif, f.exif.here(), uint32_t(f.exif.remaining()));
    } catch (...) {
        metaData->exif.clear();
    }
    try {
        if (f.iptc.remaining() > 0 && Exiv2::IptcParser::decode(metaData->iptc, f.iptc.here(), uint32_t(f.iptc.remaining())) != 0)
            metaData->iptc.clear();
    } catch (...) {
        metaData->iptc.clear();
    }
    if (f.xmp.remaining() > 0) {
        std::string packet(reinterpret_cast<const char *>(f.xmp.here()), size_t(f.xmp.remaining()));
        packet.resize(std::strlen(packet.c_str()));
        try {
            if (decodeXmp(packet, metaData->xmp))
                metaData->rawXmp[kZNMetaDataRawXMPSource] = createData(packet);
            else
                metaData->xmp.clear();
        } catch (...) {
            metaData->xmp.clear();
        }
    }
    return metaData;
}

// The thumbnail resource's JPEG; null when there is none that decodes.
Image thumbnailOf(const File &f)
{
    Cursor c = f.thumbnail;
    const uint32_t format = c.u32();
    c.skip(16);
    const uint32_t compressed = c.u32();
    c.skip(4);
    if (c.bad() || format != 1 || compressed == 0 || !c.has(compressed))
        return nullptr;
    CFDataRef data = CFDataCreate(nullptr, c.here(), CFIndex(compressed));
    ZNImageRef image = nullptr;
    ZNImageFormatCreateImageFromData2(data, kZNImageFormatTypeJPEG, nullptr, &image, nullptr);
    CFRelease(data);
    return Image(image);
}

Image withTransparency(Image image, bool add)
{
    if (!add || !image || ZNImageGetTransparency(image.get()) || ZNImageGetNumPlanes(image.get()) >= 5)
        return image;
    ZNImageRef copy = nullptr;
    if (ZNImageCreateNormalizedCopy(image.get(), ZNImageGetDepth(image.get()), 1, &copy) != 0)
        return image;
    return Image(copy);
}

Image fitted(ZNImageRef image, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return Image(ZNImageRetain(image));
    return Image(ZNDocNative::fittedCopy(image, width, height));
}

int build(const File &f, CFURLRef url, const ZNDocNative::Request &request, bool addTransparency,
          ZNProgressRef progress, ZNDocRef *outDoc)
{
    const int mergedPlanes = f.mode.colorPlanes + (f.mergedAlpha && f.channels > f.mode.colorPlanes ? 1 : 0);
    if (mergedPlanes > 5)
        return kNotSupported;
    ZNMetaDataRef metaData = request.noMetaData ? ZNMetaDataCreate() : metaDataOf(f);
    int unit = f.densityUnit;
    double x = f.densityX, y = f.densityY;
    double mx = 0, my = 0;
    if (!f.hasResolution && ZNMetaDataGetResolution(metaData, &mx, &my) && mx > 0 && my > 0) {
        x = mx;
        y = my;
        unit = ZNMetaDataGetResolutionUnits(metaData) == kZNMetaDataResolutionUnitCentimeter ? kZNDocDensityUnitCentimeter
                                                                                              : kZNDocDensityUnitInch;
    }
    Doc doc(ZNDocCreateWithParams(ZNRect{0, 0, f.width, f.height}, f.mode.model, f.depth, mergedPlanes, unit, x, y));
    if (!doc) {
        ZNMetaDataRelease(metaData);
        return kNotSupported;
    }
    ZNDocSetOriginalDepth(doc.get(), f.depth);
    ZNDocSetMetaData(doc.get(), metaData);
    ZNMetaDataRelease(metaData);
    if (ZNColorProfileRef profile = ZNDocProfileFromICC(f.icc)) {
        ZNDocSetColorProfile(doc.get(), profile);
        ZNColorProfileRelease(profile);
    }
    if (url) {
        ZNDocSetPath(doc.get(), url);
        if (CFStringRef name = CFURLCopyLastPathComponent(url)) {
            ZNDocSetName(doc.get(), name);
            CFRelease(name);
        }
    }
    if (f.unwritable)
        ZNDocSetStatus(doc.get(), kZNDocStatusUnwritableElements);

    const bool layersWanted = (request.full() || request.structureOnly()) && !(request.compositeOnly && !request.structureOnly());
    const bool layerPixels = layersWanted && request.full();
    bool hasLayers = false;
    for (const LayerRecord &r : f.layers)
        hasLayers = hasLayers || !r.groupMarker;

    Image thumbnail;
    if (request.thumbnail())
        thumbnail = thumbnailOf(f);
    const bool needMerged = (request.thumbnail() && !thumbnail)
                            || (!request.metaDataOnly && (request.preview() || request.full()));

    // Everything decoded is counted: the merged picture's rows and those of
    // the layers' channels.
    Progress counter;
    if (needMerged)
        counter.total += int64_t(f.height) * mergedPlanes;
    if (layerPixels) {
        for (const LayerRecord &r : f.layers) {
            if (!r.groupMarker)
                counter.total += int64_t(r.rect.height) * int64_t(r.channels.size());
        }
    }
    ZNDocProgressStage stage(needMerged || layerPixels ? progress : nullptr, kReadingStage, 1000);
    counter.stage = &stage;

    Image merged;
    if (needMerged) {
        if (const int code = readMerged(f, mergedPlanes, counter, &merged))
            return code;
    }
    if (request.thumbnail()) {
        if (!thumbnail)
            thumbnail = Image(ZNImageRetain(merged.get()));
        Image small = fitted(thumbnail.get(), request.thumbnailWidth(), request.thumbnailHeight());
        if (!small)
            return kCorrupt;
        ZNDocSetThumbnail(doc.get(), small.get());
    }
    if (!request.metaDataOnly) {
        if (request.preview()) {
            Image preview = withTransparency(fitted(merged.get(), request.previewWidth, request.previewHeight),
                                             addTransparency);
            if (!preview)
                return kCorrupt;
            ZNDocAddPreview(doc.get(), preview.get());
        }
        if (request.full() && request.compositeOnly && !request.structureOnly()) {
            Image composite = withTransparency(std::move(merged), addTransparency);
            ZNDocSetCompositeImage(doc.get(), composite.get());
        } else if (layersWanted && hasLayers) {
            for (const LayerRecord &r : f.layers) {
                if (r.groupMarker)
                    continue;
                if (const int code = addLayer(doc.get(), f, r, layerPixels, counter))
                    return code;
            }
            if (layerPixels) {
                Image composite = withTransparency(std::move(merged), addTransparency);
                ZNDocSetCompositeImage(doc.get(), composite.get());
            }
        } else if (layersWanted) {
            // A flat file: its picture is the one layer, as other formats
            // open.
            const bool alpha = mergedPlanes > f.mode.colorPlanes || (addTransparency && layerPixels);
            ZNLayerRef layer = ZNDocAddLayerParams(doc.get(), ZNDocGetName(doc.get()), ZNDocGetBounds(doc.get()),
                                                   alpha ? 0 : 1, alpha ? 1 : 0, 0, -1);
            if (!layer)
                return kCorrupt;
            if (layerPixels) {
                Image picture = withTransparency(std::move(merged), addTransparency);
                ZNLayerSetImage(layer, picture.get());
            }
        }
    }
    *outDoc = doc.release();
    return kOK;
}

} // namespace

int typeOfData(const void *data, size_t size)
{
    const auto *b = static_cast<const uint8_t *>(data);
    if (!b || size < 6 || std::memcmp(b, "8BPS", 4) != 0 || b[4] != 0)
        return 0;
    return b[5] == 1 ? kZNImageFormatTypePSD : b[5] == 2 ? kZNImageFormatTypePSB : 0;
}

int readData(const uint8_t *data, size_t size, CFURLRef url, const ZNDocNative::Request &request,
             bool addTransparency, ZNProgressRef progress, ZNDocRef *outDoc)
{
    if (outDoc)
        *outDoc = nullptr;
    if (!data || !outDoc)
        return kNullArgument;
    if (progress && ZNProgressGetCancel(progress))
        return kCancelled;
    File f;
    if (const int code = parseFile(data, size, f))
        return code;
    return build(f, url, request, addTransparency, progress, outDoc);
}

int readFile(const QString &path, CFURLRef url, const ZNDocNative::Request &request, bool addTransparency,
             ZNProgressRef progress, ZNDocRef *outDoc)
{
    if (outDoc)
        *outDoc = nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return kCorrupt;
    const qint64 size = file.size();
    if (size <= 0)
        return kCorrupt;
    // Mapped: only the parts a read needs are ever brought in.
    uchar *mapped = file.map(0, size);
    if (mapped)
        return readData(mapped, size_t(size), url, request, addTransparency, progress, outDoc);
    const QByteArray bytes = file.readAll();
    if (bytes.size() != size)
        return kCorrupt;
    return readData(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()), url, request,
                    addTransparency, progress, outDoc);
}

} // namespace ZNDocPSD
