#include "export/watermark/ELExportWatermarkParams.h"

#include "export/params/ELExportJson.h"
#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "presets/assets/ELAssetMgr.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

namespace {

constexpr int kErrNotJson = 1001;
constexpr int kErrUnsafeName = 1005;

QColor readColor(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return QColor();
    const QColor color = QColor::fromString(value.toString());
    return color.isValid() ? color : QColor();
}

} // namespace

std::shared_ptr<ELExportWatermarkEntry> ELExportWatermarkEntry::clone() const
{
    return std::make_shared<ELExportWatermarkEntry>(*this);
}

bool ELExportWatermarkEntry::operator==(const ELExportWatermarkEntry &other) const
{
    if (type != other.type || size != other.size || inset != other.inset || opacity != other.opacity
        || location != other.location)
        return false;
    if (type == kTypeText) {
        if (text != other.text || textFont != other.textFont || textFontColor != other.textFontColor
            || textAlign != other.textAlign || textFontFillEnabled != other.textFontFillEnabled
            || textBold != other.textBold || textItalic != other.textItalic || textUnderline != other.textUnderline)
            return false;
        return !textFontFillEnabled || textFontFillColor == other.textFontFillColor;
    }
    if (type == kTypeLogo)
        return repeat == other.repeat && file == other.file && fileFactory == other.fileFactory;
    return true;
}

int ELExportWatermarkEntry::fontStyleFlags() const
{
    return (textBold ? 2 : 0) | (textItalic ? 4 : 0) | (textUnderline ? 8 : 0);
}

bool ELExportWatermarkEntry::isSafeFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name) {
        // Separators of every platform, a drive colon and NUL.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() == 0)
            return false;
    }
    return true;
}

ZNQtPath ELExportWatermarkEntry::watermarkFolder(bool factory)
{
    const ZNQtPath extras = ELAssetMgr::sharedInstance()->extrasFolder(factory);
    if (extras.isEmpty())
        return ZNQtPath();
    return extras.appended(QStringLiteral("Watermarks"), true);
}

ZNQtPath ELExportWatermarkEntry::watermarkPath() const
{
    if (file.isEmpty())
        return ZNQtPath();
    if (!isSafeFileName(file)) {
        ZNLog("Export: watermark file name refused, it reaches outside the watermark folder: %s\n",
              file.toUtf8().constData());
        ZN_LOG_EVENT(kErrUnsafeName);
        return ZNQtPath();
    }
    const ZNQtPath folder = watermarkFolder(fileFactory);
    if (folder.isEmpty())
        return ZNQtPath();
    return folder.appended(file, false);
}

QJsonObject ELExportWatermarkEntry::toJson() const
{
    QJsonObject object;
    object.insert(QLatin1String("expanded"), expanded);
    object.insert(QLatin1String("type"), type);
    object.insert(QLatin1String("file"), file);
    object.insert(QLatin1String("size"), size);
    object.insert(QLatin1String("inset"), inset);
    object.insert(QLatin1String("opacity"), opacity);
    object.insert(QLatin1String("repeat"), repeat);
    object.insert(QLatin1String("location"), location);
    object.insert(QLatin1String("fileFactory"), fileFactory);
    if (type == kTypeText) {
        object.insert(QLatin1String("text"), text);
        object.insert(QLatin1String("textFont"), textFont);
        object.insert(QLatin1String("textFontColor"), textFontColor.name(QColor::HexRgb));
        object.insert(QLatin1String("textFontFillColor"), textFontFillColor.name(QColor::HexRgb));
        object.insert(QLatin1String("textFontFillEnabled"), textFontFillEnabled);
        object.insert(QLatin1String("textAlign"), textAlign);
        object.insert(QLatin1String("textBold"), textBold);
        object.insert(QLatin1String("textItalic"), textItalic);
        object.insert(QLatin1String("textUnderline"), textUnderline);
    }
    return object;
}

int ELExportWatermarkEntry::fromJson(const QJsonObject &object)
{
    using namespace ELExportJson;
    expanded = readBool(object, "expanded", false);
    type = readInt(object, "type", 0);
    file = readString(object, "file");
    size = readInt(object, "size", 0);
    inset = readInt(object, "inset", 0);
    opacity = readInt(object, "opacity", 0);
    repeat = readBool(object, "repeat", false);
    location = readInt(object, "location", 6);
    fileFactory = readBool(object, "fileFactory", false);
    if (type == kTypeText) {
        text = readString(object, "text");
        textFont = readString(object, "textFont");
        textFontColor = readColor(object, "textFontColor");
        textFontFillColor = readColor(object, "textFontFillColor");
        textFontFillEnabled = readBool(object, "textFontFillEnabled", false);
        textAlign = readInt(object, "textAlign", 0);
        textBold = readBool(object, "textBold", false);
        textItalic = readBool(object, "textItalic", false);
        textUnderline = readBool(object, "textUnderline", false);
    }
    return 0;
}

std::shared_ptr<ELExportWatermarkParams> ELExportWatermarkParams::clone() const
{
    auto copy = std::make_shared<ELExportWatermarkParams>();
    copy->enabled = enabled;
    copy->expanded = expanded;
    for (const auto &entry : entries)
        copy->entries.append(entry->clone());
    return copy;
}

bool ELExportWatermarkParams::operator==(const ELExportWatermarkParams &other) const
{
    if (entries.size() != other.entries.size())
        return false;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (!(*entries[i] == *other.entries[i]))
            return false;
    }
    return true;
}

void ELExportWatermarkParams::addEntry(const std::shared_ptr<ELExportWatermarkEntry> &entry)
{
    if (entry)
        entries.append(entry);
}

void ELExportWatermarkParams::removeEntry(int index)
{
    if (index >= 0 && index < entries.size())
        entries.removeAt(index);
}

void ELExportWatermarkParams::setEntries(const QList<std::shared_ptr<ELExportWatermarkEntry>> &list)
{
    entries.clear();
    for (const auto &entry : list) {
        if (entry)
            entries.append(entry->clone());
    }
}

void ELExportWatermarkParams::clearEntries()
{
    entries.clear();
}

QJsonObject ELExportWatermarkParams::toJson() const
{
    QJsonObject object;
    object.insert(QLatin1String("enabled"), enabled);
    object.insert(QLatin1String("expanded"), expanded);
    if (!entries.isEmpty()) {
        QJsonArray array;
        for (const auto &entry : entries)
            array.append(entry->toJson());
        object.insert(QLatin1String("entries"), array);
    }
    return object;
}

int ELExportWatermarkParams::fromJson(const QJsonObject &object)
{
    enabled = ELExportJson::readBool(object, "enabled", false);
    expanded = ELExportJson::readBool(object, "expanded", false);
    int result = 0;
    const QJsonArray array = object.value(QLatin1String("entries")).toArray();
    for (const QJsonValue &value : array) {
        auto entry = std::make_shared<ELExportWatermarkEntry>();
        result = entry->fromJson(value.toObject());
        if (result) {
            ZN_LOG_FAILURE(result);
            continue;
        }
        entries.append(entry);
    }
    return result;
}

int ELExportWatermarkParams::fromData(CFDataRef data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data ? ZNCFDataToByteArray(data) : QByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return kErrNotJson;
    return fromJson(document.object());
}

CFDataRef ELExportWatermarkParams::toData() const
{
    return ZNCFDataCreateFromByteArray(QJsonDocument(toJson()).toJson(QJsonDocument::Indented));
}
