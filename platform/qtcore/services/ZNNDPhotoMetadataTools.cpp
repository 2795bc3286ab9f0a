#include "platform/qtcore/services/ZNNDPhotoMetadataTools.h"

#include "platform/core/ZNLog.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/types/ZNExploreBaseItem.h"
#include "platform/qtcore/services/types/ZNExploreMetadataProperties.h"

#include <QtCore/QStringList>
#include <QtCore/QVariantList>

#include <limits>

namespace {

using Props = ZNExploreMetadataProperties;

QString name(const char *key)
{
    return QLatin1String(key);
}

// Integers only: a property list's <integer> arrives as qlonglong, callers
// may hand int; reals, booleans and numeric strings are not integers.
bool integerValue(const QVariant &value, qlonglong &out)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        out = value.toLongLong();
        return true;
    case QMetaType::ULongLong: {
        const qulonglong u = value.toULongLong();
        if (u > qulonglong(std::numeric_limits<qlonglong>::max()))
            return false;
        out = qlonglong(u);
        return true;
    }
    default:
        return false;
    }
}

bool stringList(const QVariant &value, QStringList &out)
{
    out.clear();
    if (value.typeId() == QMetaType::QStringList) {
        out = value.toStringList();
        return true;
    }
    if (value.typeId() != QMetaType::QVariantList)
        return false;
    for (const QVariant &v : value.toList()) {
        if (v.typeId() != QMetaType::QString)
            return false;
        out.append(v.toString());
    }
    return true;
}

QVariantList toVariantList(const QStringList &list)
{
    QVariantList out;
    out.reserve(list.size());
    for (const QString &s : list)
        out.append(s);
    return out;
}

// Reads the known properties of the map into props; false at the first
// wrong one (props is then partly filled and must be dropped).
bool fill(const QVariantMap &metadata, Props *props)
{
    for (auto it = metadata.cbegin(); it != metadata.cend(); ++it) {
        const QString &key = it.key();
        const QVariant &value = it.value();
        qlonglong number = 0;
        QStringList words;
        if (key == name(Props::kRating)) {
            if (!integerValue(value, number) || number < 0 || number > 5)
                return false;
            if (props)
                props->setRating(int(number));
        } else if (key == name(Props::kUserFlag)) {
            if (!integerValue(value, number) || (number != 0 && number != 2 && number != 4))
                return false;
            if (props)
                props->setUserFlag(int(number));
        } else if (key == name(Props::kLabel) || key == name(Props::kTitle) || key == name(Props::kCaption)) {
            if (value.typeId() != QMetaType::QString)
                return false;
            if (props) {
                const QString text = value.toString();
                if (key == name(Props::kLabel))
                    props->setLabel(text);
                else if (key == name(Props::kTitle))
                    props->setTitle(text);
                else
                    props->setCaption(text);
            }
        } else if (key == name(Props::kKeywords) || key == name(Props::kHierarchicalKeywords)) {
            if (!stringList(value, words))
                return false;
            if (props) {
                if (key == name(Props::kKeywords))
                    props->setKeywords(words);
                else
                    props->setHierarchicalKeywords(words);
            }
        }
        // Anything else is for another program or a later version.
    }
    return true;
}

} // namespace

ZNNDPhotoMetadataTools::ZNNDPhotoMetadataTools(ZNExploreService *exploreService) : mExploreService(exploreService)
{
    if (mExploreService)
        mExploreService->AddRef();
}

ZNNDPhotoMetadataTools::~ZNNDPhotoMetadataTools()
{
    if (mExploreService)
        mExploreService->Release();
}

bool ZNNDPhotoMetadataTools::isValidMetadata(const QVariantMap &metadata)
{
    return fill(metadata, nullptr);
}

QVariantMap ZNNDPhotoMetadataTools::metadataForPhoto(const QString &guid) const
{
    QVariantMap out;
    if (!mExploreService || guid.isEmpty())
        return out;
    ZNExploreBaseItem *item = nullptr;
    if (mExploreService->readCopy(guid, 0, item) != 0 || !item)
        return out;
    Props *props = ZNExploreService::isPhotoAnalog(item) ? item->metadataCopy() : nullptr;
    item->Release();
    if (!props)
        return out;

    if (props->isSet(Props::kRating) && props->rating() != Props::kInvalidRating)
        out.insert(name(Props::kRating), qlonglong(props->rating()));
    if (props->isSet(Props::kUserFlag))
        out.insert(name(Props::kUserFlag), qlonglong(props->userFlag()));
    if (props->isSet(Props::kLabel))
        out.insert(name(Props::kLabel), props->label());
    if (props->isSet(Props::kTitle))
        out.insert(name(Props::kTitle), props->title());
    if (props->isSet(Props::kCaption))
        out.insert(name(Props::kCaption), props->caption());
    if (props->isSet(Props::kKeywords))
        out.insert(name(Props::kKeywords), toVariantList(props->keywords()));
    if (props->isSet(Props::kHierarchicalKeywords))
        out.insert(name(Props::kHierarchicalKeywords), toVariantList(props->hierarchicalKeywords()));
    props->Release();
    return out;
}

int ZNNDPhotoMetadataTools::applyMetadata(const QString &guid, const QVariantMap &metadata)
{
    if (!mExploreService)
        return ZN_LOG_FAILURE(1063);
    if (guid.isEmpty())
        return ZN_LOG_FAILURE(1005);

    // Only the user's properties go into the new record, so the catalog
    // merges them over what it holds and leaves the camera's data alone.
    Props *props = new Props;
    if (!fill(metadata, props)) {
        props->Release();
        return ZN_LOG_FAILURE(1001);
    }
    if (props->isEmpty()) {
        props->Release();
        return 0;
    }

    ZNExploreBaseItem *item = nullptr;
    int result = mExploreService->readCopy(guid, ZNExploreService::kReadSkipMetadata, item);
    if (result == 0 && (!item || !ZNExploreService::isPhotoAnalog(item)))
        result = 1016;
    if (result == 0) {
        item->setMetadata(props);
        result = mExploreService->update(item, 0, QStringLiteral("applyMetadata"));
    }
    if (item)
        item->Release();
    props->Release();
    return ZN_LOG_FAILURE(result);
}
