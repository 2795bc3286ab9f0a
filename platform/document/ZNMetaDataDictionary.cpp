// Metadata handed over as property-list dictionaries, one per XMP namespace
// ({"Rating": 4, "Label": "Red"} for the basic namespace). The dictionary
// becomes an XMP packet that exiv2 parses, so that its values land where
// the same values read from a file would.
//
// Dictionaries come from other programs: names that are not XML names are
// skipped, texts are escaped by the XML writer, and nesting is bounded.

#include "platform/document/ZNMetaData.h"
#include "platform/document/ZNMetaDataPrivate.h"

#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFQtBridge.h"

#include <QtCore/QDateTime>
#include <QtCore/QRegularExpression>
#include <QtCore/QVariant>
#include <QtCore/QXmlStreamWriter>

using namespace ZNMetaDataInternal;

namespace {

const char *const kRdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
const char *const kXml = "http://www.w3.org/XML/1998/namespace";

// Structures inside structures deeper than this are dropped.
constexpr int kMaxDepth = 8;

struct Namespace {
    int32_t kind;
    const char *uri;
    const char *xmlPrefix;     // the one files use
    const char *exiv2Prefix;   // the one exiv2 names its keys with
};

const Namespace kNamespaces[] = {
    {kZNMetaDataDictionaryExif, "http://ns.adobe.com/exif/1.0/", "exif", "exif"},
    {kZNMetaDataDictionaryIptc, "http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/", "Iptc4xmpCore", "iptc"},
    {kZNMetaDataDictionaryXmp, "http://ns.adobe.com/xap/1.0/", "xmp", "xmp"},
    {kZNMetaDataDictionaryPhotoshop, "http://ns.adobe.com/photoshop/1.0/", "photoshop", "photoshop"},
    {kZNMetaDataDictionaryLightroom, "http://ns.adobe.com/lightroom/1.0/", "lr", "lr"},
};

bool isXmlName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.-]*$"));
    return pattern.match(name).hasMatch();
}

// A simple value as XMP text; null for values that have none (data, null).
QString textOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODate);
    default:
        return QString();
    }
}

bool isList(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList;
}

// The XMP type exiv2 knows for a top-level property; xmpText when it knows
// none.
Exiv2::TypeId propertyType(const Namespace &ns, const QString &name)
{
    try {
        return Exiv2::XmpProperties::propertyType(
            Exiv2::XmpKey(std::string("Xmp.") + ns.exiv2Prefix + "." + name.toStdString()));
    } catch (...) {
        return Exiv2::xmpText;
    }
}

class PacketWriter {
public:
    PacketWriter(const Namespace &ns, QByteArray *out) : mNs(ns), mXml(out) {}

    void begin()
    {
        mXml.writeStartElement(QStringLiteral("x:xmpmeta"));
        mXml.writeNamespace(QStringLiteral("adobe:ns:meta/"), QStringLiteral("x"));
        mXml.writeNamespace(QLatin1String(kRdf), QStringLiteral("rdf"));
        mXml.writeNamespace(QLatin1String(mNs.uri), QLatin1String(mNs.xmlPrefix));
        mXml.writeStartElement(QLatin1String(kRdf), QStringLiteral("RDF"));
        mXml.writeStartElement(QLatin1String(kRdf), QStringLiteral("Description"));
        mXml.writeAttribute(QLatin1String(kRdf), QStringLiteral("about"), QString());
    }

    void end()
    {
        mXml.writeEndDocument();
    }

    // One property; false when nothing was written for it.
    bool property(const QString &name, const QVariant &value, Exiv2::TypeId type, int depth)
    {
        if (!isXmlName(name) || depth > kMaxDepth)
            return false;
        if (value.typeId() == QMetaType::QVariantMap) {
            mXml.writeStartElement(QLatin1String(mNs.uri), name);
            mXml.writeAttribute(QLatin1String(kRdf), QStringLiteral("parseType"), QStringLiteral("Resource"));
            fields(value.toMap(), depth + 1);
            mXml.writeEndElement();
            return true;
        }
        if (isList(value)) {
            const QVariantList items = value.toList();
            mXml.writeStartElement(QLatin1String(mNs.uri), name);
            mXml.writeStartElement(QLatin1String(kRdf), type == Exiv2::xmpSeq   ? QStringLiteral("Seq")
                                                        : type == Exiv2::xmpAlt ? QStringLiteral("Alt")
                                                                                : QStringLiteral("Bag"));
            for (const QVariant &item : items)
                listItem(item, depth + 1);
            mXml.writeEndElement();
            mXml.writeEndElement();
            return true;
        }
        const QString text = textOf(value);
        if (text.isNull())
            return false;
        mXml.writeStartElement(QLatin1String(mNs.uri), name);
        if (type == Exiv2::langAlt) {
            mXml.writeStartElement(QLatin1String(kRdf), QStringLiteral("Alt"));
            mXml.writeStartElement(QLatin1String(kRdf), QStringLiteral("li"));
            mXml.writeAttribute(QLatin1String(kXml), QStringLiteral("lang"), QStringLiteral("x-default"));
            mXml.writeCharacters(text);
            mXml.writeEndElement();
            mXml.writeEndElement();
        } else {
            mXml.writeCharacters(text);
        }
        mXml.writeEndElement();
        return true;
    }

    void fields(const QVariantMap &map, int depth)
    {
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            property(it.key(), it.value(), Exiv2::xmpText, depth);
    }

private:
    void listItem(const QVariant &item, int depth)
    {
        if (depth > kMaxDepth)
            return;
        if (item.typeId() == QMetaType::QVariantMap) {
            mXml.writeStartElement(QLatin1String(kRdf), QStringLiteral("li"));
            mXml.writeAttribute(QLatin1String(kRdf), QStringLiteral("parseType"), QStringLiteral("Resource"));
            fields(item.toMap(), depth + 1);
            mXml.writeEndElement();
            return;
        }
        const QString text = textOf(item);
        if (text.isNull())
            return;
        mXml.writeTextElement(QLatin1String(kRdf), QStringLiteral("li"), text);
    }

    const Namespace &mNs;
    QXmlStreamWriter mXml;
};

} // namespace

int ZNMetaDataLoadCFDictionary(ZNMetaDataRef metaData, CFDictionaryRef dictionary, int32_t kind)
{
    if (!metaData || !dictionary || CFGetTypeID(dictionary) != CFDictionaryGetTypeID())
        return kNullHandle;
    const Namespace *ns = nullptr;
    for (const Namespace &candidate : kNamespaces) {
        if (candidate.kind == kind)
            ns = &candidate;
    }
    if (!ns)
        return kUnsupported;
    setUp();

    const QVariantMap values = ZNCFToVariant(dictionary).toMap();
    QByteArray packet;
    PacketWriter writer(*ns, &packet);
    writer.begin();
    bool any = false;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        any = writer.property(it.key(), it.value(), propertyType(*ns, it.key()), 0) || any;
    writer.end();
    if (!any)
        return 0;

    Exiv2::XmpData parsed;
    if (!decodeXmp(packet.toStdString(), parsed))
        return kCorrupt;
    std::lock_guard<std::mutex> lock(metaData->mutex);
    overlayXmp(metaData->xmp, parsed);
    return 0;
}
