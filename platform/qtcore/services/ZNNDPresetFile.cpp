#include "platform/qtcore/services/ZNNDPresetFile.h"

#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/services/ZNNDPlistFile.h"

#include <QtCore/QVariantList>

namespace {

constexpr int kErrMalformed = 1001;
constexpr int kErrCannotWrite = 1002;
constexpr int kErrCannotRead = 1003;
constexpr int kErrFileMissing = 1059;

const QString kFormatKey = QStringLiteral("Format");
const QString kPresetsKey = QStringLiteral("Presets");
const QString kCategoriesKey = QStringLiteral("Categories");

// The file's bytes; a link, a pipe or an oversized file is refused as
// malformed, like a file that is no preset file at all.
int readBounded(const QString &path, QByteArray &out)
{
    switch (ZNNDPlistFile::readBounded(path, ZNNDPresetFile::kMaxSize, out)) {
    case ZNNDPlistFile::ReadResult::Ok:
        return 0;
    case ZNNDPlistFile::ReadResult::Missing:
        return kErrFileMissing;
    case ZNNDPlistFile::ReadResult::CannotRead:
        return kErrCannotRead;
    case ZNNDPlistFile::ReadResult::SymLink:
    case ZNNDPlistFile::ReadResult::NotPlainFile:
    case ZNNDPlistFile::ReadResult::TooLarge:
        break;
    }
    return kErrMalformed;
}

} // namespace

void ZNNDPresetFileContents::clear()
{
    for (ZNNDPresetWrapper *preset : presets)
        preset->Release();
    for (ZNNDPresetCategory *category : categories)
        category->Release();
    presets.clear();
    categories.clear();
}

int ZNNDPresetFile::parse(const QByteArray &bytes, ZNNDPresetFileContents &out)
{
    out.clear();
    if (bytes.size() > kMaxSize)
        return kErrMalformed;
    const QVariant root = ZNCFVariantFromPropertyListBytes(bytes);
    if (root.typeId() != QMetaType::QVariantMap)
        return kErrMalformed;
    const QVariantMap map = root.toMap();
    const QVariant format = map.value(kFormatKey);
    // A newer format may mean something this version would misread.
    if (format.typeId() != QMetaType::LongLong || format.toLongLong() < 1 || format.toLongLong() > kFormatVersion)
        return kErrMalformed;
    const QVariant presets = map.value(kPresetsKey);
    if (presets.typeId() != QMetaType::QVariantList)
        return kErrMalformed;
    const QVariantList presetList = presets.toList();
    if (presetList.size() > kMaxPresets)
        return kErrMalformed;
    QVariantList categoryList;
    if (map.contains(kCategoriesKey)) {
        const QVariant categories = map.value(kCategoriesKey);
        if (categories.typeId() != QMetaType::QVariantList)
            return kErrMalformed;
        categoryList = categories.toList();
        if (categoryList.size() > kMaxCategories)
            return kErrMalformed;
    }
    ZNNDPresetFileContents contents;
    for (const QVariant &item : presetList) {
        if (item.typeId() != QMetaType::QVariantMap)
            return kErrMalformed;
        const QVariantMap fields = item.toMap();
        const QVariant data = fields.value(QLatin1String(ZNNDPresetWrapper::kKeyData));
        if (data.typeId() == QMetaType::QByteArray && data.toByteArray().size() > kMaxDataSize)
            return kErrMalformed;
        int error = 0;
        ZNNDPresetWrapper *preset = ZNNDPresetWrapper::createFromVariantMap(fields, &error);
        if (!preset)
            return kErrMalformed;
        contents.presets.append(preset);
    }
    for (const QVariant &item : categoryList) {
        if (item.typeId() != QMetaType::QVariantMap)
            return kErrMalformed;
        int error = 0;
        ZNNDPresetCategory *category = ZNNDPresetCategory::createFromVariantMap(item.toMap(), &error);
        if (!category)
            return kErrMalformed;
        contents.categories.append(category);
    }
    std::swap(out.presets, contents.presets);
    std::swap(out.categories, contents.categories);
    return 0;
}

int ZNNDPresetFile::read(const ZNQtPath &path, ZNNDPresetFileContents &out)
{
    out.clear();
    if (path.isEmpty())
        return ZN_LOG_FAILURE(1005);
    QByteArray bytes;
    if (const int result = readBounded(path.path(), bytes))
        return result;
    return parse(bytes, out);
}

QByteArray ZNNDPresetFile::serialize(const QList<const ZNNDPresetWrapper *> &presets,
                                     const QList<const ZNNDPresetCategory *> &categories)
{
    if (presets.size() > kMaxPresets || categories.size() > kMaxCategories)
        return {};
    QVariantList presetList;
    for (const ZNNDPresetWrapper *preset : presets) {
        if (!preset || preset->dataBytes().size() > kMaxDataSize)
            return {};
        presetList.append(preset->toVariantMap());
    }
    QVariantList categoryList;
    for (const ZNNDPresetCategory *category : categories) {
        if (!category)
            return {};
        categoryList.append(category->toVariantMap());
    }
    QVariantMap root;
    root.insert(kFormatKey, qlonglong(kFormatVersion));
    root.insert(kPresetsKey, presetList);
    if (!categoryList.isEmpty())
        root.insert(kCategoriesKey, categoryList);
    const QByteArray bytes = ZNCFPropertyListBytesFromVariant(root);
    return bytes.size() > kMaxSize ? QByteArray() : bytes;
}

int ZNNDPresetFile::write(const ZNQtPath &path, const QList<const ZNNDPresetWrapper *> &presets,
                          const QList<const ZNNDPresetCategory *> &categories)
{
    if (path.isEmpty())
        return ZN_LOG_FAILURE(1005);
    if (!ZNNDPlistFile::isReplaceable(path.path()))
        return ZN_LOG_FAILURE(kErrMalformed);
    const QByteArray bytes = serialize(presets, categories);
    if (bytes.isEmpty())
        return ZN_LOG_FAILURE(kErrMalformed);
    if (!ZNNDPlistFile::writeAtomically(path.path(), bytes))
        return ZN_LOG_FAILURE(kErrCannotWrite);
    return 0;
}
