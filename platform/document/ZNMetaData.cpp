#include "platform/document/ZNMetaData.h"

#include "platform/document/ZNMetaDataPrivate.h"

#include "platform/core/ZNColorProfile.h"
#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/document/ZNDocDecodePrivate.h"
#include "platform/document/ZNDocImageReader.h"
#include "platform/document/ZNImageFormatExportPrivate.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <libheif/heif.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using namespace ZNMetaDataInternal;

// ---------------------------------------------------------------------------
// Shared helpers

namespace ZNMetaDataInternal {

const char *const kNamespaceURI = "http://ns.hushdesk.app/metadata/1.0/";
const char *const kNamespacePrefix = "hushdesk";

void setUp()
{
    ZNDocSetUpExiv2();
    static std::once_flag once;
    std::call_once(once, [] {
        try {
            Exiv2::XmpProperties::registerNs(kNamespaceURI, kNamespacePrefix);
        } catch (...) {
        }
    });
}

std::string nativePath(const QString &path)
{
    return std::string(QFile::encodeName(path).constData());
}

QString trimmed(const std::string &text)
{
    // Cameras pad their strings with blanks and NULs.
    QString value = QString::fromUtf8(text.c_str());
    return value.trimmed();
}

CFStringRef createString(const QString &text)
{
    return ZNCFStringCreateFromQString(text);
}

std::unique_lock<std::mutex> lockPrinting()
{
    static std::mutex mutex;
    return std::unique_lock<std::mutex>(mutex);
}

// The property a key belongs to: "Xmp.dc.subject" for "Xmp.dc.subject" and
// for the members of a structure or array below it.
std::string topLevel(const std::string &key)
{
    const size_t end = key.find_first_of("[/", 0);
    return end == std::string::npos ? key : key.substr(0, end);
}

void overlayXmp(Exiv2::XmpData &target, const Exiv2::XmpData &source)
{
    std::set<std::string> replaced;
    for (const Exiv2::Xmpdatum &datum : source)
        replaced.insert(topLevel(datum.key()));
    for (auto it = target.begin(); it != target.end();) {
        if (replaced.count(topLevel(it->key())))
            it = target.erase(it);
        else
            ++it;
    }
    for (const Exiv2::Xmpdatum &datum : source)
        target.add(datum);
}

void overlayExif(Exiv2::ExifData &target, const Exiv2::ExifData &source)
{
    for (const Exiv2::Exifdatum &datum : source) {
        // The thumbnail's tags describe data that is not carried along.
        if (datum.groupName() == "Thumbnail")
            continue;
        auto it = target.findKey(Exiv2::ExifKey(datum.key()));
        if (it != target.end())
            target.erase(it);
        target.add(datum);
    }
}

void overlayIptc(Exiv2::IptcData &target, const Exiv2::IptcData &source)
{
    std::set<std::string> replaced;
    for (const Exiv2::Iptcdatum &datum : source)
        replaced.insert(datum.key());
    for (auto it = target.begin(); it != target.end();) {
        if (replaced.count(it->key()))
            it = target.erase(it);
        else
            ++it;
    }
    for (const Exiv2::Iptcdatum &datum : source)
        target.add(datum);
}

bool decodeXmp(const std::string &packet, Exiv2::XmpData &out)
{
    setUp();
    out.clear();
    if (packet.find("xmpmeta") == std::string::npos && packet.find("rdf:RDF") == std::string::npos)
        return false;
    try {
        return Exiv2::XmpParser::decode(out, packet) == 0;
    } catch (...) {
        out.clear();
        return false;
    }
}

bool encodeXmp(const Exiv2::XmpData &data, std::string &out, bool sidecar)
{
    setUp();
    out.clear();
    try {
        if (sidecar) {
            std::string packet;
            if (Exiv2::XmpParser::encode(packet, data,
                                         Exiv2::XmpParser::omitPacketWrapper | Exiv2::XmpParser::useCompactFormat) != 0)
                return false;
            out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + packet;
            return true;
        }
        return Exiv2::XmpParser::encode(out, data, Exiv2::XmpParser::useCompactFormat) == 0;
    } catch (...) {
        return false;
    }
}

std::string bytesOf(CFDataRef data)
{
    if (!data)
        return std::string();
    return std::string(reinterpret_cast<const char *>(CFDataGetBytePtr(data)), size_t(CFDataGetLength(data)));
}

CFDataRef createData(const std::string &bytes)
{
    return CFDataCreate(nullptr, reinterpret_cast<const uint8_t *>(bytes.data()), CFIndex(bytes.size()));
}

Snapshot snapshot(ZNMetaDataRef metaData)
{
    std::lock_guard<std::mutex> lock(metaData->mutex);
    Snapshot copy;
    copy.exif = metaData->exif;
    copy.iptc = metaData->iptc;
    copy.xmp = metaData->xmp;
    const auto raw = metaData->rawXmp.find(kZNMetaDataRawXMPForFile);
    if (raw != metaData->rawXmp.end())
        copy.rawForFile = bytesOf(raw->second);
    copy.thumbnailJpeg = metaData->thumbnailJpeg;
    return copy;
}

} // namespace ZNMetaDataInternal

ZNMetaData::~ZNMetaData()
{
    for (auto &entry : rawXmp)
        CFRelease(entry.second);
}

// ---------------------------------------------------------------------------
// Life cycle

ZNMetaDataRef ZNMetaDataCreate()
{
    return new ZNMetaData();
}

ZNMetaDataRef ZNMetaDataRetain(ZNMetaDataRef metaData)
{
    if (metaData)
        metaData->AddRef();
    return metaData;
}

void ZNMetaDataRelease(ZNMetaDataRef metaData)
{
    if (metaData)
        metaData->Release();
}

ZNMetaDataRef ZNMetaDataCreateCopy(ZNMetaDataRef metaData)
{
    if (!metaData)
        return nullptr;
    ZNMetaDataRef copy = ZNMetaDataCreate();
    std::lock_guard<std::mutex> lock(metaData->mutex);
    copy->exif = metaData->exif;
    copy->iptc = metaData->iptc;
    copy->xmp = metaData->xmp;
    copy->width = metaData->width;
    copy->height = metaData->height;
    copy->sidecarRead = metaData->sidecarRead;
    copy->replacedHierarchy = metaData->replacedHierarchy;
    copy->thumbnailJpeg = metaData->thumbnailJpeg;
    for (const auto &entry : metaData->rawXmp) {
        CFRetain(entry.second);
        copy->rawXmp[entry.first] = entry.second;
    }
    return copy;
}

int ZNMetaDataMerge(ZNMetaDataRef target, ZNMetaDataRef source)
{
    if (!target || !source)
        return kNullHandle;
    if (target == source)
        return 0;
    Exiv2::ExifData exif;
    Exiv2::IptcData iptc;
    Exiv2::XmpData xmp;
    int width = 0, height = 0;
    std::map<int32_t, CFDataRef> raw;
    std::string thumbnail;
    {
        std::lock_guard<std::mutex> lock(source->mutex);
        exif = source->exif;
        iptc = source->iptc;
        xmp = source->xmp;
        width = source->width;
        height = source->height;
        thumbnail = source->thumbnailJpeg;
        for (const auto &entry : source->rawXmp) {
            CFRetain(entry.second);
            raw[entry.first] = entry.second;
        }
    }
    std::lock_guard<std::mutex> lock(target->mutex);
    overlayExif(target->exif, exif);
    overlayIptc(target->iptc, iptc);
    overlayXmp(target->xmp, xmp);
    if (width > 0 && height > 0) {
        target->width = width;
        target->height = height;
    }
    if (!thumbnail.empty())
        target->thumbnailJpeg = std::move(thumbnail);
    for (const auto &entry : raw) {
        CFDataRef &slot = target->rawXmp[entry.first];
        if (slot)
            CFRelease(slot);
        slot = entry.second;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Reading files

namespace {

// Kinds whose metadata exiv2 reads: failing to read one of these means the
// file is damaged, not that its kind is unknown.
bool isKnownPhotoSuffix(const QString &suffix)
{
    static const QSet<QString> known = {
        QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jpe"), QStringLiteral("jfif"),
        QStringLiteral("png"), QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("dng"),
        QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("avif"), QStringLiteral("webp"),
        QStringLiteral("psd"), QStringLiteral("xmp"), QStringLiteral("gif"), QStringLiteral("bmp")};
    return known.contains(suffix.toLower()) || ZNDocIsRawExtension(suffix);
}

} // namespace

// HEIF containers (HEIC, AVIF): libheif finds the primary image's Exif and
// XMP blocks, the same parsers as for the other kinds read them.
namespace {

struct HeifContextFree {
    void operator()(heif_context *context) const { heif_context_free(context); }
};
struct HeifHandleRelease {
    void operator()(heif_image_handle *handle) const { heif_image_handle_release(handle); }
};

std::vector<heif_item_id> heifBlocks(heif_image_handle *handle, const char *type)
{
    const int count = heif_image_handle_get_number_of_metadata_blocks(handle, type);
    std::vector<heif_item_id> ids(size_t(std::max(count, 0)));
    if (count > 0)
        ids.resize(size_t(heif_image_handle_get_list_of_metadata_block_IDs(handle, type, ids.data(), count)));
    return ids;
}

bool heifBlock(heif_image_handle *handle, heif_item_id id, std::string &out)
{
    const size_t size = heif_image_handle_get_metadata_size(handle, id);
    out.assign(size, '\0');
    return size > 0 && heif_image_handle_get_metadata(handle, id, out.data()).code == heif_error_Ok;
}

// An Exif block starts with the offset (4 bytes, big-endian) from its fifth
// byte to the TIFF header; writers put "Exif\0\0" in between, or not.
void decodeHeifExif(const std::string &block, Exiv2::ExifData &out)
{
    if (block.size() < 4)
        return;
    const auto *bytes = reinterpret_cast<const uint8_t *>(block.data());
    const uint64_t skip = (uint64_t(bytes[0]) << 24 | uint64_t(bytes[1]) << 16 | uint64_t(bytes[2]) << 8 | bytes[3]);
    size_t start = 4 + size_t(std::min<uint64_t>(skip, block.size()));
    if (start >= block.size())
        return;
    if (block.compare(start, 6, std::string("Exif\0\0", 6)) == 0)
        start += 6;
    try {
        Exiv2::ExifData exif;
        if (Exiv2::ExifParser::decode(exif, bytes + start, long(block.size() - start)) != Exiv2::invalidByteOrder)
            out = exif;
    } catch (...) {
        // A damaged Exif block leaves the picture readable: no values.
    }
}

int readHeif(const QString &path, ZNMetaData &out)
{
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
    std::unique_ptr<heif_context, HeifContextFree> context(heif_context_alloc());
    if (!context || heif_context_read_from_file(context.get(), nativePath(path).c_str(), nullptr).code != heif_error_Ok)
        return kCorrupt;
    heif_image_handle *primary = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &primary).code != heif_error_Ok || !primary)
        return kCorrupt;
    std::unique_ptr<heif_image_handle, HeifHandleRelease> handle(primary);

    std::string block;
    for (heif_item_id id : heifBlocks(primary, "Exif")) {
        if (heifBlock(primary, id, block)) {
            decodeHeifExif(block, out.exif);
            break;
        }
    }
    // libheif gives the size as seen, after the container's rotation and
    // crop. As for a JPEG, the size recorded is the one that the EXIF
    // orientation turns into the seen one.
    int width = std::max(heif_image_handle_get_width(primary), 0);
    int height = std::max(heif_image_handle_get_height(primary), 0);
    const auto orientation = out.exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    if (orientation != out.exif.end() && orientation->count() > 0 && orientation->toLong() >= 5 &&
        orientation->toLong() <= 8)
        std::swap(width, height);
    out.width = width;
    out.height = height;
    for (heif_item_id id : heifBlocks(primary, "mime")) {
        const char *contentType = heif_image_handle_get_metadata_content_type(primary, id);
        if (!contentType || std::strcmp(contentType, "application/rdf+xml") != 0 || !heifBlock(primary, id, block))
            continue;
        // Packets are often padded with NULs.
        block.resize(std::strlen(block.c_str()));
        if (decodeXmp(block, out.xmp)) {
            out.rawXmp[kZNMetaDataRawXMPSource] = createData(block);
            break;
        }
    }
    return 0;
}

// JPEG XL: exiv2 does not know the container; its Exif and XMP boxes are
// read as HEIF's blocks are.
int readJxl(const QString &path, ZNMetaData &out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return kCorrupt;
    const QByteArray bytes = file.readAll();
    std::string exif, xmp;
    if (!ZNImageFormatExport::jxlMetadataBoxes(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                               size_t(bytes.size()), &exif, &xmp))
        return 0;  // a bare codestream holds no metadata
    decodeHeifExif(exif, out.exif);
    xmp.resize(std::strlen(xmp.c_str()));
    if (!xmp.empty() && decodeXmp(xmp, out.xmp))
        out.rawXmp[kZNMetaDataRawXMPSource] = createData(xmp);
    return 0;
}

bool isJxl(const QFileInfo &info)
{
    QFile file(info.filePath());
    return file.open(QIODevice::ReadOnly) && ZNDocDetectFileKind(file.read(256), info.suffix()) == ZNDocFileKind::Jxl;
}

bool isHeif(const QFileInfo &info)
{
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return ZNDocDetectFileKind(file.read(256), info.suffix()) == ZNDocFileKind::Heif;
}

int readWithExiv2(const QString &path, const QFileInfo &info, ZNMetaData &out)
{
    try {
        auto image = Exiv2::ImageFactory::open(nativePath(path));
        if (!image.get())
            return kCorrupt;
        image->readMetadata();
        out.exif = image->exifData();
        out.iptc = image->iptcData();
        out.xmp = image->xmpData();
        out.width = int(image->pixelWidth());
        out.height = int(image->pixelHeight());
        if (!image->xmpPacket().empty())
            out.rawXmp[kZNMetaDataRawXMPSource] = createData(image->xmpPacket());
    } catch (const Exiv2::AnyError &error) {
        if (error.code() == Exiv2::kerFileContainsUnknownImageType && !isKnownPhotoSuffix(info.suffix()))
            return kUnsupported;
        return kCorrupt;
    } catch (...) {
        return kCorrupt;
    }
    return 0;
}

} // namespace

int ZNMetaDataCreateFromFile(CFURLRef fileURL, ZNMetaDataRef *out)
{
    if (out)
        *out = nullptr;
    if (!fileURL || !out)
        return kNullHandle;
    const QString path = ZNDocPathOfURL(fileURL);
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return kMissing;
    setUp();
    ZNMetaDataRef metaData = ZNMetaDataCreate();
    const int result = isHeif(info)  ? readHeif(path, *metaData)
                       : isJxl(info) ? readJxl(path, *metaData)
                                     : readWithExiv2(path, info, *metaData);
    if (result != 0) {
        ZNMetaDataRelease(metaData);
        return result;
    }
    *out = metaData;
    return 0;
}

// ---------------------------------------------------------------------------
// Raw XMP packets

int ZNMetaDataSetRawXMP(ZNMetaDataRef metaData, CFDataRef xmp, int32_t kind)
{
    if (!metaData)
        return kNullHandle;
    if (xmp) {
        Exiv2::XmpData parsed;
        if (!decodeXmp(bytesOf(xmp), parsed))
            return kCorrupt;
    }
    std::lock_guard<std::mutex> lock(metaData->mutex);
    const auto it = metaData->rawXmp.find(kind);
    if (it != metaData->rawXmp.end()) {
        CFRelease(it->second);
        metaData->rawXmp.erase(it);
    }
    if (xmp)
        metaData->rawXmp[kind] = CFDataCreateCopy(nullptr, xmp);
    return 0;
}

CFDataRef ZNMetaDataGetRawXMP(ZNMetaDataRef metaData, int32_t kind)
{
    if (!metaData)
        return nullptr;
    std::lock_guard<std::mutex> lock(metaData->mutex);
    const auto it = metaData->rawXmp.find(kind);
    return it == metaData->rawXmp.end() ? nullptr : it->second;
}

int ZNMetaDataGetXMP(ZNMetaDataRef metaData, CFDataRef *outXMP)
{
    if (outXMP)
        *outXMP = nullptr;
    if (!metaData || !outXMP)
        return kNullHandle;
    const Snapshot values = snapshot(metaData);
    std::string packet;
    if (!encodeXmp(values.xmp, packet, false))
        return kCorrupt;
    *outXMP = createData(packet);
    return 0;
}

CFDataRef ZNMetaDataGetXMPForSave(ZNMetaDataRef metaData)
{
    return ZNMetaDataGetRawXMP(metaData, kZNMetaDataRawXMPForFile);
}

int ZNMetaDataMergeXMP(ZNMetaDataRef metaData, CFDataRef xmp, CFDataRef *outMerged)
{
    if (outMerged)
        *outMerged = nullptr;
    if (!metaData || !xmp || !outMerged)
        return kNullHandle;
    Exiv2::XmpData merged;
    if (!decodeXmp(bytesOf(xmp), merged))
        return kCorrupt;
    const Snapshot values = snapshot(metaData);
    overlayXmp(merged, values.xmp);
    std::string packet;
    if (!encodeXmp(merged, packet, false))
        return kCorrupt;
    *outMerged = createData(packet);
    return 0;
}

// ---------------------------------------------------------------------------
// Orientation arithmetic

namespace {

// Each orientation as the 2x2 matrix that takes a stored pixel's offset
// from the centre (x right, y down) to where it is seen.
struct Matrix {
    int a, b, c, d;   // (x, y) -> (a x + b y, c x + d y)
    bool operator==(const Matrix &o) const { return a == o.a && b == o.b && c == o.c && d == o.d; }
};

Matrix multiply(const Matrix &m, const Matrix &n)   // m after n
{
    return {m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d, m.c * n.a + m.d * n.c, m.c * n.b + m.d * n.d};
}

const Matrix kOrientations[9] = {
    {1, 0, 0, 1},     // 0: read as 1
    {1, 0, 0, 1},     // 1
    {-1, 0, 0, 1},    // 2 mirrored left to right
    {-1, 0, 0, -1},   // 3 half turn
    {1, 0, 0, -1},    // 4 mirrored top to bottom
    {0, 1, 1, 0},     // 5 transpose
    {0, -1, 1, 0},    // 6 quarter turn clockwise
    {0, -1, -1, 0},   // 7 transverse
    {0, 1, -1, 0},    // 8 quarter turn counter-clockwise
};

struct Turn {
    int32_t direction;
    Matrix matrix;
};

const Turn kTurns[] = {
    {kZNMetaDataRotateNone, {1, 0, 0, 1}},      {kZNMetaDataRotateCW, {0, -1, 1, 0}},
    {kZNMetaDataRotateCCW, {0, 1, -1, 0}},      {kZNMetaDataRotate180, {-1, 0, 0, -1}},
    {kZNMetaDataFlipHorizontal, {-1, 0, 0, 1}}, {kZNMetaDataFlipVertical, {1, 0, 0, -1}},
    {kZNMetaDataFlipTranspose, {0, 1, 1, 0}},   {kZNMetaDataFlipTransverse, {0, -1, -1, 0}},
};

int clampOrientation(ZNMetaDataOrientation orientation)
{
    return orientation >= 1 && orientation <= 8 ? int(orientation) : 1;
}

} // namespace

ZNMetaDataOrientation ZNMetaDataCalculateOrientation(ZNMetaDataOrientation orientation, int32_t direction)
{
    const int from = clampOrientation(orientation);
    for (const Turn &turn : kTurns) {
        if (turn.direction != direction)
            continue;
        const Matrix result = multiply(turn.matrix, kOrientations[from]);
        for (int o = 1; o <= 8; ++o) {
            if (kOrientations[o] == result)
                return ZNMetaDataOrientation(o);
        }
    }
    return ZNMetaDataOrientation(from);
}

int32_t ZNMetaDataCalcRotateDirection(ZNMetaDataOrientation from, ZNMetaDataOrientation to)
{
    const ZNMetaDataOrientation target = ZNMetaDataOrientation(clampOrientation(to));
    for (const Turn &turn : kTurns) {
        if (ZNMetaDataCalculateOrientation(from, turn.direction) == target)
            return turn.direction;
    }
    return kZNMetaDataRotateNone;
}
