// Writing layered PSD and PSB files.
//
// The file is written front to back into a temporary file; the lengths
// that come before what they measure (the sections, each channel's length
// in its layer record, the row byte counts before the compressed rows) are
// written as placeholders and filled in once known. Every channel is
// compressed row by row from the layer's own image, so no copy of a layer
// is ever made.

#include "platform/document/ZNImageFormatPSD.h"

#include "platform/document/ZNDocDecodePrivate.h"
#include "platform/document/ZNImageFormatWrite.h"
#include "platform/document/ZNLayer.h"
#include "platform/document/ZNMask.h"
#include "platform/document/ZNMetaDataPrivate.h"

#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNProgress.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFQtBridge.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <unistd.h>
#include <vector>

// Defined with the other writers (ZNImageFormatWrite.cpp).
int ZNImageFormatCreateTemporaryBeside(const QString &target, QString &outPath);
bool ZNImageFormatIsLayoutTag(const std::string &key);

namespace ZNDocPSD {

namespace {

bool isEmpty(const ZNRect &r)
{
    return r.width <= 0 || r.height <= 0;
}

enum : int {
    kOK = 0,
    kWriteFailed = 1001,
    kCodecFailed = 1002,
    kNullArgument = 1005,
    kCancelled = 1007,
    kNotSupported = 1025,
    kTooLarge = 1029,
};

const QString kWritingStage = QStringLiteral("Writing");
// The side of the thumbnail resource, as other editors make it.
constexpr int32_t kThumbnailSide = 160;

// --- Output ----------------------------------------------------------------------

// Big-endian output into a seekable file that remembers its first error.
// Placeholders are filled in later by patching at a remembered position.
class Out
{
public:
    Out(FILE *file, bool large) : mFile(file), mLarge(large) {}

    int code() const { return mCode ? mCode : (mErrno ? ZNImageFormatErrorFromErrno(mErrno) : kOK); }
    bool ok() const { return mCode == 0 && mErrno == 0; }
    void fail(int code)
    {
        if (mCode == 0)
            mCode = code;
    }
    bool large() const { return mLarge; }
    uint64_t pos() const { return mPos; }

    void put(const void *data, size_t size)
    {
        if (!ok() || size == 0)
            return;
        if (fwrite(data, 1, size, mFile) != size)
            noteErrno();
        mPos += size;
    }
    void u8(uint8_t v) { put(&v, 1); }
    void u16(uint16_t v)
    {
        const uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
        put(b, 2);
    }
    void u32(uint32_t v)
    {
        uint8_t b[4];
        store32(b, v);
        put(b, 4);
    }
    void u64(uint64_t v)
    {
        u32(uint32_t(v >> 32));
        u32(uint32_t(v));
    }
    void zeros(size_t count)
    {
        static const uint8_t none[16] = {};
        while (count > 0) {
            const size_t n = std::min(count, sizeof none);
            put(none, n);
            count -= n;
        }
    }
    // A length of the version's width (8 bytes in a PSB) or a fixed 4.
    void length(bool wide, uint64_t v) { wide ? u64(v) : u32(uint32_t(v)); }

    // Overwrites bytes at an earlier position and comes back to the end.
    void patch(uint64_t at, const void *data, size_t size)
    {
        if (!ok())
            return;
        if (fseeko(mFile, off_t(at), SEEK_SET) != 0 || fwrite(data, 1, size, mFile) != size
            || fseeko(mFile, off_t(mPos), SEEK_SET) != 0)
            noteErrno();
    }
    // A length placeholder's value: 1029 when a 4-byte field cannot hold it.
    void patchLength(uint64_t at, bool wide, uint64_t v)
    {
        uint8_t b[8];
        if (wide) {
            store32(b, uint32_t(v >> 32));
            store32(b + 4, uint32_t(v));
            patch(at, b, 8);
            return;
        }
        if (v > std::numeric_limits<uint32_t>::max()) {
            fail(kTooLarge);
            return;
        }
        store32(b, uint32_t(v));
        patch(at, b, 4);
    }
    // Pads with zeros to a multiple of n from start.
    void align(uint64_t start, uint64_t n)
    {
        const uint64_t size = mPos - start;
        zeros(size_t((n - size % n) % n));
    }
    bool flush()
    {
        if (ok() && fflush(mFile) != 0)
            noteErrno();
        return ok();
    }

    static void store32(uint8_t *b, uint32_t v)
    {
        b[0] = uint8_t(v >> 24);
        b[1] = uint8_t(v >> 16);
        b[2] = uint8_t(v >> 8);
        b[3] = uint8_t(v);
    }

private:
    void noteErrno()
    {
        if (mErrno == 0)
            mErrno = errno ? errno : EIO;
    }

    FILE *mFile;
    bool mLarge;
    uint64_t mPos = 0;
    int mErrno = 0;
    int mCode = 0;
};

void appendU16(QByteArray &b, uint16_t v)
{
    b.append(char(v >> 8)).append(char(v));
}

void appendU32(QByteArray &b, uint32_t v)
{
    b.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

// --- PackBits --------------------------------------------------------------------

// The most bytes PackBits makes of size bytes.
size_t packBitsBound(size_t size)
{
    return size + (size + 127) / 128;
}

// Runs of three or more equal bytes become a repeat; everything else goes
// out in literal spans of up to 128 bytes.
size_t packBits(const uint8_t *in, size_t size, uint8_t *out)
{
    size_t i = 0, o = 0;
    while (i < size) {
        size_t run = 1;
        while (i + run < size && run < 128 && in[i + run] == in[i])
            ++run;
        if (run >= 3) {
            out[o++] = uint8_t(257 - run);
            out[o++] = in[i];
            i += run;
            continue;
        }
        const size_t start = i;
        size_t span = 0;
        while (i < size && span < 128) {
            if (i + 2 < size && in[i] == in[i + 1] && in[i] == in[i + 2])
                break;
            ++i;
            ++span;
        }
        out[o++] = uint8_t(span - 1);
        std::memcpy(out + o, in + start, span);
        o += span;
    }
    return o;
}

// --- Rows of images ------------------------------------------------------------------

// Rows of one image in the depth written, read where the image lies and
// filled with 0 around it (a layer's rows are always inside; the merged
// picture's are when the composite covers the document).
class ImageRows
{
public:
    ImageRows(ZNImageRef image, int depth) : mImage(image), mDepth(depth), mAccess(image)
    {
        mBounds = ZNImageGetBounds(image);
        mPlanes = ZNImageGetNumPlanes(image);
        if (ZNImageGetDepth(image) != depth
            && ZNImageCreateWithParams2(ZNRect{0, 0, mBounds.width, 1}, depth, mPlanes,
                                        ZNImageGetColorSpaceType(image), ZNImageGetTransparency(image) ? 1 : 0, 0,
                                        &mConverted)
                   == 0)
            mConvertedAccess = std::make_unique<ZNImageAccess>(mConverted);
    }
    ~ImageRows()
    {
        mConvertedAccess.reset();
        ZNImageRelease(mConverted);
    }
    ImageRows(const ImageRows &) = delete;
    ImageRows &operator=(const ImageRows &) = delete;

    int planes() const { return mPlanes; }
    bool ready() const { return ZNImageGetDepth(mImage) == mDepth || mConverted; }

    // Plane plane of row y over x .. x + width - 1 (document coordinates)
    // as big-endian samples; false when the image cannot be read.
    bool gather(int32_t y, int32_t x, int32_t width, int plane, uint8_t *out)
    {
        const int bytes = mDepth / 8;
        std::memset(out, 0, size_t(width) * bytes);
        if (y < mBounds.y || y >= mBounds.y + mBounds.height)
            return true;
        const int32_t from = std::max(x, mBounds.x);
        const int32_t to = std::min(x + width, mBounds.x + mBounds.width);
        if (from >= to)
            return true;
        const uint8_t *row = this->row(y);
        if (!row)
            return false;
        const size_t step = size_t(mPlanes) * bytes;
        const uint8_t *s = row + size_t(from - mBounds.x) * step + size_t(plane) * bytes;
        uint8_t *d = out + size_t(from - x) * bytes;
        const int32_t count = to - from;
        if (bytes == 1) {
            for (int32_t i = 0; i < count; ++i, s += step)
                d[i] = *s;
        } else {
            for (int32_t i = 0; i < count; ++i, s += step) {
                uint16_t v;
                std::memcpy(&v, s, 2);
                d[2 * i] = uint8_t(v >> 8);
                d[2 * i + 1] = uint8_t(v);
            }
        }
        return true;
    }

private:
    const uint8_t *row(int32_t y)
    {
        if (!mConverted)
            return mAccess.ReadRow(y, mBounds.x, mBounds.width);
        if (y != mConvertedRow) {
            if (ZNImageBlit(mImage, ZNRect{mBounds.x, y, mBounds.width, 1}, mConverted,
                            ZNRect{0, 0, mBounds.width, 1}, 0)
                != 0)
                return nullptr;
            mConvertedRow = y;
        }
        return mConvertedAccess->ReadRow(0, 0, mBounds.width);
    }

    ZNImageRef mImage;
    int mDepth;
    ZNImageAccess mAccess;
    ZNRect mBounds;
    int mPlanes = 0;
    ZNImageRef mConverted = nullptr;
    std::unique_ptr<ZNImageAccess> mConvertedAccess;
    int32_t mConvertedRow = -1;
};

// --- What is written ---------------------------------------------------------------

// Channel ids of layer records.
enum : int16_t {
    kChannelTransparency = -1,
    kChannelMask = -2,
};

struct Channel {
    int16_t id = 0;
    ZNImageRef image = nullptr;  // not owned
    int plane = 0;
    uint64_t lengthAt = 0;       // the record's length field
};

struct LayerPlan {
    ZNLayerRef layer = nullptr;  // not owned
    ZNRect rect;                 // in document coordinates, origin at the document's
    ZNRect maskRect;
    bool hasMask = false;
    std::vector<Channel> channels;
};

struct Plan {
    bool large = false;
    int depth = 8;
    ZNRect bounds;               // the document's
    ZNImageRef merged = nullptr; // not owned
    bool mergedAlpha = false;
    int mergedColorPlanes = 3;
    std::vector<LayerPlan> layers;
    ZNLayerRef ownLayer = nullptr;  // the composite as the only layer
    QByteArray resources;
    int64_t totalRows = 0;
    int64_t rowsDone = 0;
    ZNDocProgressStage *stage = nullptr;

    ~Plan() { ZNLayerRelease(ownLayer); }

    // true once cancelled.
    bool advance()
    {
        ++rowsDone;
        if (!stage)
            return false;
        if ((rowsDone & 255) == 0 && stage->cancelled())
            return true;
        return stage->advance(int(rowsDone * 1000 / std::max<int64_t>(totalRows, 1)));
    }
};

bool isColorModel(ZNImageRef image)
{
    const int model = ZNImageGetColorSpaceType(image);
    const int colorPlanes = ZNImageGetNumPlanes(image) - (ZNImageGetTransparency(image) ? 1 : 0);
    return (model == kZNImageModelRGB && colorPlanes == 3) || (model == kZNImageModelGray && colorPlanes == 1);
}

// The four-character blend code as the file keeps it: printable, else
// normal.
uint32_t blendKey(uint32_t blend)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const uint8_t c = uint8_t(blend >> shift);
        if (c < 0x20 || c > 0x7e)
            return kZNLayerBlendNormal;
    }
    return blend;
}

ZNRect relative(const ZNRect &r, const ZNRect &origin)
{
    return ZNRect{r.x - origin.x, r.y - origin.y, r.width, r.height};
}

bool sideTooLarge(const ZNRect &r, int64_t limit)
{
    return int64_t(r.width) > limit || int64_t(r.height) > limit;
}

int planLayer(ZNLayerRef layer, Plan &plan, int64_t limit)
{
    LayerPlan lp;
    lp.layer = layer;
    ZNImageRef image = ZNLayerGetImage(layer);
    if (image && !isEmpty(ZNImageGetBounds(image))) {
        if (!isColorModel(image))
            return kNotSupported;
        lp.rect = relative(ZNImageGetBounds(image), plan.bounds);
        if (sideTooLarge(lp.rect, limit))
            return kTooLarge;
        const bool grey = ZNImageGetColorSpaceType(image) == kZNImageModelGray;
        for (int16_t c = 0; c < 3; ++c)
            lp.channels.push_back(Channel{c, image, grey ? 0 : c});
        if (ZNImageGetTransparency(image))
            lp.channels.push_back(Channel{kChannelTransparency, image, ZNImageGetNumPlanes(image) - 1});
    }
    ZNMaskRef mask = ZNLayerGetLayerMask(layer);
    ZNImageRef maskImage = ZNMaskGetImage(mask);
    if (maskImage && !isEmpty(ZNImageGetBounds(maskImage))) {
        lp.hasMask = true;
        lp.maskRect = relative(ZNImageGetBounds(maskImage), plan.bounds);
        if (sideTooLarge(lp.maskRect, limit))
            return kTooLarge;
        lp.channels.push_back(Channel{kChannelMask, maskImage, 0});
    }
    for (const Channel &c : lp.channels)
        plan.totalRows += ZNImageGetHeight(c.image);
    plan.layers.push_back(std::move(lp));
    return kOK;
}

// --- Resources ---------------------------------------------------------------------

void addResource(QByteArray &out, uint16_t id, const QByteArray &data)
{
    out.append("8BIM", 4);
    appendU16(out, id);
    out.append(char(0)).append(char(0));  // an empty name, padded to even
    appendU32(out, uint32_t(data.size()));
    out.append(data);
    if (data.size() % 2)
        out.append(char(0));
}

uint32_t fixed(double value)
{
    return uint32_t(std::clamp(value, 0.0, 65535.0) * 65536.0 + 0.5);
}

// Resolution: the horizontal and vertical resolution in pixels per inch as
// 16.16 fixed point, each with the unit it is shown in (1 inch, 2 cm).
QByteArray resolutionInfo(ZNDocRef doc)
{
    const int unit = ZNDocGetDensityUnit(doc);
    const double scale = unit == kZNDocDensityUnitCentimeter ? 2.54 : 1.0;
    const uint16_t shown = unit == kZNDocDensityUnitCentimeter ? 2 : 1;
    QByteArray b;
    for (double density : {ZNDocGetDensityX(doc), ZNDocGetDensityY(doc)}) {
        appendU32(b, fixed(density * scale));
        appendU16(b, shown);
        appendU16(b, shown);
    }
    return b;
}

Exiv2::URational rational(double value)
{
    if (value <= 0)
        return {0, 1};
    return {uint32_t(value * 10000.0 + 0.5), 10000};
}

// EXIF, IPTC and XMP as the other writers lay them into their files: the
// object's own values over the packet of kind 4, the document's resolution,
// and a smart photo's settings (and no other's).
void addMetadata(ZNDocRef doc, QByteArray &out)
{
    using namespace ZNMetaDataInternal;
    setUp();
    Snapshot values;
    if (ZNMetaDataRef metaData = ZNDocGetMetaData(doc))
        values = snapshot(metaData);
    try {
        Exiv2::ExifData exif;
        for (const auto &datum : values.exif) {
            if (!ZNImageFormatIsLayoutTag(datum.key()))
                exif.add(datum);
        }
        const int unit = ZNDocGetDensityUnit(doc);
        exif["Exif.Image.XResolution"] = rational(ZNDocGetDensityX(doc));
        exif["Exif.Image.YResolution"] = rational(ZNDocGetDensityY(doc));
        exif["Exif.Image.ResolutionUnit"] =
            uint16_t(unit == kZNDocDensityUnitInch ? 2 : unit == kZNDocDensityUnitCentimeter ? 3 : 1);
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, Exiv2::bigEndian, exif);
        if (!blob.empty())
            addResource(out, 1058, QByteArray(reinterpret_cast<const char *>(blob.data()), qsizetype(blob.size())));

        const Exiv2::DataBuf iptc = Exiv2::IptcParser::encode(values.iptc);
        if (iptc.size_ > 0)
            addResource(out, 1028, QByteArray(reinterpret_cast<const char *>(iptc.pData_), qsizetype(iptc.size_)));

        Exiv2::XmpData xmp;
        overlayDocumentXmp(xmp, values.rawForFile, values.xmp,
                           ZNDocGetSmartPhoto(doc) ? ZNDocGetPhotoSettings(doc) : nullptr);
        std::string packet;
        if (!xmp.empty() && encodeXmp(xmp, packet, false))
            addResource(out, 1060, QByteArray::fromStdString(packet));
    } catch (...) {
        // Values exiv2 cannot encode stay out of the file; the pixels are
        // what matters.
    }
}

// A JPEG thumbnail: the document's own, else one made from the picture.
void addThumbnail(ZNDocRef doc, ZNImageRef picture, QByteArray &out)
{
    ZNImageRef own = ZNDocGetThumbnail(doc);
    ZNImageRef made = own ? nullptr : ZNImageFormatCreateThumbnailFromImage(picture, kThumbnailSide, kThumbnailSide);
    ZNImageRef thumbnail = own ? own : made;
    if (!thumbnail || !isColorModel(thumbnail)) {
        ZNImageRelease(made);
        return;
    }
    const ZNRect bounds = ZNImageGetBounds(thumbnail);
    ZNDocRef small = ZNDocCreateWithParams(ZNRect{0, 0, bounds.width, bounds.height}, ZNImageGetColorSpaceType(thumbnail),
                                           ZNImageGetDepth(thumbnail), ZNImageGetNumPlanes(thumbnail),
                                           kZNDocDensityUnitInch, 72, 72);
    ZNStreamRef stream = ZNStreamCreateForData(nullptr);
    if (small && stream && ZNDocSetCompositeImage(small, thumbnail) == 0
        && ZNImageFormatSaveDocToStream(stream, kZNImageFormatTypeJPEG, nullptr, small, nullptr) == 0) {
        const QByteArray jpeg = ZNCFDataToByteArray(ZNStreamGetData(stream));
        const uint32_t rowBytes = (uint32_t(bounds.width) * 24 + 31) / 32 * 4;
        QByteArray data;
        appendU32(data, 1);  // JPEG RGB
        appendU32(data, uint32_t(bounds.width));
        appendU32(data, uint32_t(bounds.height));
        appendU32(data, rowBytes);
        appendU32(data, rowBytes * uint32_t(bounds.height));
        appendU32(data, uint32_t(jpeg.size()));
        appendU16(data, 24);
        appendU16(data, 1);
        data.append(jpeg);
        addResource(out, 1036, data);
    }
    ZNStreamRelease(stream);
    ZNDocRelease(small);
    ZNImageRelease(made);
}

int prepare(ZNDocRef doc, int fileType, Plan &plan)
{
    plan.large = fileType == kZNImageFormatTypePSB;
    const int64_t limit = plan.large ? kMaxSidePSB : kMaxSidePSD;
    plan.merged = ZNDocGetCompositeOrFirstLayerImage(doc);
    if (!plan.merged)
        return kNullArgument;
    if (!isColorModel(plan.merged))
        return kNotSupported;
    plan.bounds = ZNDocGetBounds(doc);
    if (isEmpty(plan.bounds))
        plan.bounds = ZNImageGetBounds(plan.merged);
    if (isEmpty(plan.bounds))
        return kNullArgument;
    if (sideTooLarge(plan.bounds, limit))
        return kTooLarge;
    plan.depth = (ZNDocGetOptions(doc) & 2) || ZNDocGetDepth(doc) == 8 ? 8 : 16;
    plan.mergedAlpha = ZNImageGetTransparency(plan.merged);
    plan.mergedColorPlanes = ZNImageGetColorSpaceType(plan.merged) == kZNImageModelGray ? 1 : 3;

    const CFIndex count = ZNDocGetLayerCount(doc);
    if (count > 32767)
        return kTooLarge;
    for (CFIndex i = 0; i < count; ++i) {
        if (const int code = planLayer(ZNDocGetLayerAtIndex(doc, i), plan, limit))
            return code;
    }
    if (count == 0) {
        // A picture without layers becomes the file's one layer, so that
        // its transparency (which only layers and the merged picture of a
        // layered file carry) comes back.
        plan.ownLayer = ZNLayerCreateWithParams(nullptr, ZNImageGetColorSpaceType(plan.merged),
                                                ZNImageGetDepth(plan.merged), ZNImageGetBounds(plan.merged),
                                                plan.mergedAlpha ? 1 : 0, 0);
        if (!plan.ownLayer || ZNLayerSetImage(plan.ownLayer, plan.merged) != 0)
            return kCodecFailed;
        if (const int code = planLayer(plan.ownLayer, plan, limit))
            return code;
    }
    plan.totalRows += int64_t(plan.bounds.height) * (3 + (plan.mergedAlpha ? 1 : 0));

    if (CFDataRef icc = ZNColorProfileCopyICCData(ZNDocGetColorProfile(doc))) {
        addResource(plan.resources, 1039, ZNCFDataToByteArray(icc));
        CFRelease(icc);
    }
    addResource(plan.resources, 1005, resolutionInfo(doc));
    addMetadata(doc, plan.resources);
    addThumbnail(doc, plan.merged, plan.resources);
    return kOK;
}

// --- Sections ------------------------------------------------------------------------

// The rows of one channel, compressed, after each other; counts gets each
// row's compressed length.
int writeRows(Out &out, ImageRows &rows, int plane, const ZNRect &rect, const ZNRect &origin, int depth, Plan &plan,
              std::vector<uint32_t> &counts)
{
    const size_t rowBytes = size_t(rect.width) * (depth / 8);
    std::vector<uint8_t> raw(rowBytes);
    std::vector<uint8_t> packed(packBitsBound(rowBytes));
    for (int32_t y = 0; y < rect.height && out.ok(); ++y) {
        if (plan.advance())
            return kCancelled;
        if (!rows.gather(origin.y + rect.y + y, origin.x + rect.x, rect.width, plane, raw.data()))
            return kCodecFailed;
        const size_t n = packBits(raw.data(), rowBytes, packed.data());
        out.put(packed.data(), n);
        counts.push_back(uint32_t(n));
    }
    return out.ok() ? kOK : out.code();
}

// The row byte counts: 2 bytes each in a PSD, 4 in a PSB.
QByteArray countTable(const std::vector<uint32_t> &counts, bool large)
{
    QByteArray b;
    b.reserve(qsizetype(counts.size() * (large ? 4 : 2)));
    for (uint32_t c : counts)
        large ? appendU32(b, c) : appendU16(b, uint16_t(c));
    return b;
}

void writePascalName(Out &out, const QString &name)
{
    // The short name in plain ASCII (the Unicode block carries the real
    // one), a length byte, padded to a multiple of 4 bytes.
    QByteArray ascii;
    for (QChar c : name.left(255))
        ascii.append(c.unicode() >= 0x20 && c.unicode() < 0x7f ? char(c.unicode()) : '_');
    out.u8(uint8_t(ascii.size()));
    out.put(ascii.constData(), size_t(ascii.size()));
    out.zeros(size_t((4 - (1 + ascii.size()) % 4) % 4));
}

void writeUnicodeName(Out &out, const QString &name)
{
    out.put("8BIMluni", 8);
    // Padded to a multiple of 4 bytes whatever the reader rounds to.
    const uint32_t count = uint32_t(name.size());
    const uint32_t length = 4 + 2 * count + (count % 2 ? 2 : 0);
    out.u32(length);
    out.u32(count);
    for (QChar c : name)
        out.u16(c.unicode());
    if (count % 2)
        out.u16(0);
}

void writeRecord(Out &out, LayerPlan &lp)
{
    const ZNRect &r = lp.rect;
    out.u32(uint32_t(r.y));
    out.u32(uint32_t(r.x));
    out.u32(uint32_t(r.y + r.height));
    out.u32(uint32_t(r.x + r.width));
    out.u16(uint16_t(lp.channels.size()));
    for (Channel &c : lp.channels) {
        out.u16(uint16_t(c.id));
        c.lengthAt = out.pos();
        out.length(out.large(), 0);
    }
    out.put("8BIM", 4);
    out.u32(blendKey(ZNLayerGetBlend(lp.layer)));
    out.u8(uint8_t(std::clamp(ZNLayerGetOpacity(lp.layer), 0, 255)));
    out.u8(0);  // base clipping
    // Bit 1 set hides the layer; bit 3 says that bit 4 means something.
    out.u8(uint8_t((ZNLayerGetVisible(lp.layer) ? 0 : 2) | 8));
    out.u8(0);
    const uint64_t extraAt = out.pos();
    out.u32(0);
    const uint64_t extraStart = out.pos();
    if (lp.hasMask) {
        ZNMaskRef mask = ZNLayerGetLayerMask(lp.layer);
        const ZNRect &m = lp.maskRect;
        out.u32(20);
        out.u32(uint32_t(m.y));
        out.u32(uint32_t(m.x));
        out.u32(uint32_t(m.y + m.height));
        out.u32(uint32_t(m.x + m.width));
        // Outside its rectangle the mask shows the layer, as a new mask
        // does; bit 1 of the flags disables it.
        out.u8(255);
        out.u8(ZNMaskGetEnabled(mask) ? 0 : 2);
        out.u16(0);
    } else {
        out.u32(0);
    }
    out.u32(0);  // no blending ranges
    const QString name = ZNCFStringToQString(ZNLayerGetName(lp.layer));
    writePascalName(out, name);
    writeUnicodeName(out, name);
    out.patchLength(extraAt, false, out.pos() - extraStart);
}

int writeLayerInfo(Out &out, Plan &plan)
{
    const uint64_t start = out.pos();
    const int16_t count = int16_t(plan.layers.size());
    // A negative count: the merged picture's first extra channel is its
    // transparency.
    out.u16(uint16_t(plan.mergedAlpha ? -count : count));
    for (LayerPlan &lp : plan.layers)
        writeRecord(out, lp);
    for (LayerPlan &lp : plan.layers) {
        for (Channel &c : lp.channels) {
            const uint64_t channelStart = out.pos();
            out.u16(1);  // PackBits
            const ZNRect rect = c.id == kChannelMask ? lp.maskRect : lp.rect;
            const uint64_t tableAt = out.pos();
            out.zeros(size_t(rect.height) * (out.large() ? 4 : 2));
            ImageRows rows(c.image, plan.depth);
            if (!rows.ready())
                return kCodecFailed;
            std::vector<uint32_t> counts;
            counts.reserve(size_t(rect.height));
            if (const int code = writeRows(out, rows, c.plane, rect, plan.bounds, plan.depth, plan, counts))
                return code;
            const QByteArray table = countTable(counts, out.large());
            out.patch(tableAt, table.constData(), size_t(table.size()));
            out.patchLength(c.lengthAt, out.large(), out.pos() - channelStart);
            if (!out.ok())
                return out.code();
        }
    }
    out.align(start, 4);
    return out.ok() ? kOK : out.code();
}

// Layers and masks: 8-bit layers in the section's layer info; deeper ones,
// as other editors read them, in an "Lr16" block after an empty layer info
// and global mask info.
int writeLayerSection(Out &out, Plan &plan)
{
    const bool wide = out.large();
    const uint64_t sectionAt = out.pos();
    out.length(wide, 0);
    const uint64_t sectionStart = out.pos();
    if (plan.depth == 8) {
        const uint64_t infoAt = out.pos();
        out.length(wide, 0);
        const uint64_t infoStart = out.pos();
        if (const int code = writeLayerInfo(out, plan))
            return code;
        out.patchLength(infoAt, wide, out.pos() - infoStart);
        out.u32(0);  // global layer mask info
    } else {
        out.length(wide, 0);
        out.u32(0);
        out.put("8BIMLr16", 8);
        const uint64_t blockAt = out.pos();
        out.length(wide, 0);
        const uint64_t blockStart = out.pos();
        if (const int code = writeLayerInfo(out, plan))
            return code;
        out.patchLength(blockAt, wide, out.pos() - blockStart);
    }
    out.patchLength(sectionAt, wide, out.pos() - sectionStart);
    return out.ok() ? kOK : out.code();
}

int writeMerged(Out &out, Plan &plan)
{
    out.u16(1);  // PackBits
    const int channels = 3 + (plan.mergedAlpha ? 1 : 0);
    const uint64_t tableAt = out.pos();
    out.zeros(size_t(channels) * size_t(plan.bounds.height) * (out.large() ? 4 : 2));
    ImageRows rows(plan.merged, plan.depth);
    if (!rows.ready())
        return kCodecFailed;
    std::vector<uint32_t> counts;
    counts.reserve(size_t(channels) * size_t(plan.bounds.height));
    const ZNRect rect{0, 0, plan.bounds.width, plan.bounds.height};
    for (int c = 0; c < channels; ++c) {
        const int plane = c == 3 ? rows.planes() - 1 : (plan.mergedColorPlanes == 1 ? 0 : c);
        if (const int code = writeRows(out, rows, plane, rect, plan.bounds, plan.depth, plan, counts))
            return code;
    }
    const QByteArray table = countTable(counts, out.large());
    out.patch(tableAt, table.constData(), size_t(table.size()));
    return out.ok() ? kOK : out.code();
}

int writePlan(Out &out, Plan &plan)
{
    out.put("8BPS", 4);
    out.u16(plan.large ? 2 : 1);
    out.zeros(6);
    out.u16(uint16_t(3 + (plan.mergedAlpha ? 1 : 0)));
    out.u32(uint32_t(plan.bounds.height));
    out.u32(uint32_t(plan.bounds.width));
    out.u16(uint16_t(plan.depth));
    out.u16(3);  // RGB
    out.u32(0);  // no colour mode data
    out.u32(uint32_t(plan.resources.size()));
    out.put(plan.resources.constData(), size_t(plan.resources.size()));
    if (const int code = writeLayerSection(out, plan))
        return code;
    if (const int code = writeMerged(out, plan))
        return code;
    out.flush();
    return out.code();
}

int writeInto(FILE *file, int fileType, ZNDocRef doc, ZNProgressRef progress)
{
    Plan plan;
    if (const int code = prepare(doc, fileType, plan))
        return code;
    // Large buffers: the rows go out in many small writes.
    std::vector<char> buffer(size_t(1) << 20);
    setvbuf(file, buffer.data(), _IOFBF, buffer.size());
    Out out(file, plan.large);
    int code;
    {
        ZNDocProgressStage stage(progress, kWritingStage, 1000);
        plan.stage = &stage;
        code = writePlan(out, plan);
        plan.stage = nullptr;
    }
    // The buffer goes with this frame: nothing may be left in it.
    if (fflush(file) != 0 && code == kOK)
        code = ZNImageFormatErrorFromErrno(errno);
    setvbuf(file, nullptr, _IONBF, 0);
    if (code == kOK && progress && ZNProgressGetCancel(progress))
        code = kCancelled;
    return code;
}

int begin(int fileType, ZNDocRef doc, ZNProgressRef progress)
{
    if (!doc)
        return kNullArgument;
    if (fileType != kZNImageFormatTypePSD && fileType != kZNImageFormatTypePSB)
        return kNotSupported;
    if (progress && ZNProgressGetCancel(progress))
        return kCancelled;
    return kOK;
}

} // namespace

int writeFile(const QString &target, int fileType, ZNImageFormatOptionsRef, ZNDocRef doc, ZNProgressRef progress)
{
    if (const int code = begin(fileType, doc, progress))
        return code;
    QString temporary;
    const int fd = ZNImageFormatCreateTemporaryBeside(target, temporary);
    if (fd < 0)
        return ZNImageFormatErrorFromErrno(errno);
    const QByteArray native = QFile::encodeName(temporary);
    FILE *file = fdopen(fd, "wb");
    if (!file) {
        const int error = errno;
        ::close(fd);
        ::unlink(native.constData());
        return ZNImageFormatErrorFromErrno(error);
    }
    int code = writeInto(file, fileType, doc, progress);
    // A file system may report a failed write only when the file closes.
    if (fclose(file) != 0 && code == kOK)
        code = ZNImageFormatErrorFromErrno(errno);
    if (code == kOK && ::rename(native.constData(), QFile::encodeName(target).constData()) != 0)
        code = ZNImageFormatErrorFromErrno(errno);
    if (code != kOK)
        ::unlink(native.constData());
    return code;
}

int writeStream(ZNStreamRef stream, int fileType, ZNImageFormatOptionsRef, ZNDocRef doc, ZNProgressRef progress)
{
    if (!stream)
        return kNullArgument;
    if (const int code = begin(fileType, doc, progress))
        return code;
    // Made whole in an unnamed temporary file first: the stream gets the
    // file complete or not at all.
    FILE *file = std::tmpfile();
    if (!file)
        return ZNImageFormatErrorFromErrno(errno);
    int code = writeInto(file, fileType, doc, progress);
    QByteArray bytes;
    if (code == kOK) {
        const off_t length = fseeko(file, 0, SEEK_END) == 0 ? ftello(file) : off_t(-1);
        if (length < 0 || length > off_t(std::numeric_limits<qsizetype>::max()) || fseeko(file, 0, SEEK_SET) != 0) {
            code = kWriteFailed;
        } else {
            bytes.resize(qsizetype(length));
            if (fread(bytes.data(), 1, size_t(length), file) != size_t(length))
                code = kWriteFailed;
        }
    }
    fclose(file);
    if (code == kOK)
        code = ZNStreamWrite(stream, bytes.constData(), uint64_t(bytes.size()));
    return code;
}

} // namespace ZNDocPSD
