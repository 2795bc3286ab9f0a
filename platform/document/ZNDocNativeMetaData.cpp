// A document's metadata as entries of the native document: EXIF and IPTC
// in their binary forms, the XMP values and every raw XMP packet as
// packets, and the EXIF thumbnail as its JPEG.

#include "platform/document/ZNDocNativePrivate.h"

#include "platform/document/ZNMetaDataPrivate.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

using namespace ZNMetaDataInternal;

namespace ZNDocNative {

namespace {

const QString kExifEntry = QStringLiteral("metadata/exif.bin");
const QString kIptcEntry = QStringLiteral("metadata/iptc.bin");
const QString kXmpEntry = QStringLiteral("metadata/xmp.xml");
const QString kThumbnailEntry = QStringLiteral("metadata/thumbnail.jpg");

QByteArray bytes(const std::string &s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

std::string text(const QByteArray &b)
{
    return std::string(b.constData(), size_t(b.size()));
}

} // namespace

void metaDataToEntries(ZNMetaDataRef metaData, std::map<QString, QByteArray> &entries, QJsonObject *outJson)
{
    setUp();
    Exiv2::ExifData exif;
    Exiv2::IptcData iptc;
    Exiv2::XmpData xmp;
    std::map<int32_t, std::string> raw;
    std::string thumbnail;
    int width = 0, height = 0;
    {
        std::lock_guard<std::mutex> lock(metaData->mutex);
        exif = metaData->exif;
        iptc = metaData->iptc;
        xmp = metaData->xmp;
        for (const auto &packet : metaData->rawXmp)
            raw[packet.first] = bytesOf(packet.second);
        thumbnail = metaData->thumbnailJpeg;
        width = metaData->width;
        height = metaData->height;
    }
    QJsonObject json;
    try {
        if (!exif.empty()) {
            Exiv2::Blob blob;
            Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
            if (!blob.empty()) {
                entries[kExifEntry] = QByteArray(reinterpret_cast<const char *>(blob.data()), qsizetype(blob.size()));
                json.insert(QStringLiteral("exif"), kExifEntry);
            }
        }
        if (!iptc.empty()) {
            const Exiv2::DataBuf buf = Exiv2::IptcParser::encode(iptc);
            if (buf.size_ > 0) {
                entries[kIptcEntry] = QByteArray(reinterpret_cast<const char *>(buf.pData_), qsizetype(buf.size_));
                json.insert(QStringLiteral("iptc"), kIptcEntry);
            }
        }
    } catch (...) {
        // Values exiv2 cannot put in binary form are left out; the XMP
        // below still carries what the program itself sets.
    }
    std::string packet;
    if (!xmp.empty() && encodeXmp(xmp, packet, false)) {
        entries[kXmpEntry] = bytes(packet);
        json.insert(QStringLiteral("xmp"), kXmpEntry);
    }
    QJsonArray rawArray;
    for (const auto &packet : raw) {
        const QString name = QStringLiteral("metadata/xmp-%1.xml").arg(packet.first);
        entries[name] = bytes(packet.second);
        rawArray.append(QJsonObject{{QStringLiteral("kind"), int(packet.first)}, {QStringLiteral("entry"), name}});
    }
    if (!rawArray.isEmpty())
        json.insert(QStringLiteral("raw"), rawArray);
    if (!thumbnail.empty()) {
        entries[kThumbnailEntry] = bytes(thumbnail);
        json.insert(QStringLiteral("thumbnail"), kThumbnailEntry);
    }
    if (width > 0 && height > 0) {
        json.insert(QStringLiteral("width"), width);
        json.insert(QStringLiteral("height"), height);
    }
    *outJson = json;
}

int metaDataFromEntries(const QJsonObject &json, const std::function<int(const QString &, QByteArray *)> &fetch,
                        ZNMetaDataRef *outMetaData)
{
    setUp();
    *outMetaData = nullptr;
    // Each named entry must be there; its name comes from the manifest
    // and is only ever looked up in the archive.
    auto entryOf = [&](const QString &key, QByteArray *out, bool *present) -> int {
        *present = false;
        const QJsonValue value = json.value(key);
        if (value.isUndefined())
            return kOK;
        if (!validEntryName(value.toString()))
            return kCorrupt;
        *present = true;
        return fetch(value.toString(), out);
    };
    ZNMetaDataRef metaData = ZNMetaDataCreate();
    int code = kOK;
    bool present = false;
    QByteArray data;
    try {
        if ((code = entryOf(QStringLiteral("exif"), &data, &present)) == kOK && present) {
            Exiv2::ExifData exif;
            Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte *>(data.constData()),
                                      uint32_t(data.size()));
            metaData->exif = exif;
        }
        if (code == kOK && (code = entryOf(QStringLiteral("iptc"), &data, &present)) == kOK && present) {
            Exiv2::IptcData iptc;
            if (Exiv2::IptcParser::decode(iptc, reinterpret_cast<const Exiv2::byte *>(data.constData()),
                                          uint32_t(data.size()))
                != 0)
                code = kCorrupt;
            metaData->iptc = iptc;
        }
    } catch (...) {
        code = kCorrupt;
    }
    if (code == kOK && (code = entryOf(QStringLiteral("xmp"), &data, &present)) == kOK && present) {
        if (!decodeXmp(text(data), metaData->xmp))
            code = kCorrupt;
    }
    if (code == kOK && (code = entryOf(QStringLiteral("thumbnail"), &data, &present)) == kOK && present)
        metaData->thumbnailJpeg = text(data);
    const QJsonValue raw = json.value(QStringLiteral("raw"));
    if (code == kOK && !raw.isUndefined()) {
        if (!raw.isArray())
            code = kCorrupt;
        for (const QJsonValue &item : raw.toArray()) {
            if (code != kOK)
                break;
            const QJsonObject packet = item.toObject();
            const int kind = packet.value(QStringLiteral("kind")).toInt(0);
            const QString name = packet.value(QStringLiteral("entry")).toString();
            if (kind <= 0 || !validEntryName(name))
                code = kCorrupt;
            else
                code = fetch(name, &data);
            if (code == kOK) {
                CFDataRef bytes = createData(text(data));
                if (ZNMetaDataSetRawXMP(metaData, bytes, kind) != 0)
                    code = kCorrupt;
                if (bytes)
                    CFRelease(bytes);
            }
        }
    }
    const int width = json.value(QStringLiteral("width")).toInt(0);
    const int height = json.value(QStringLiteral("height")).toInt(0);
    if (width > 0 && height > 0) {
        metaData->width = width;
        metaData->height = height;
    }
    if (code != kOK) {
        ZNMetaDataRelease(metaData);
        return code;
    }
    *outMetaData = metaData;
    return kOK;
}

} // namespace ZNDocNative
