#include "platform/qtcore/services/ZNNDPresetCategory.h"

#include <QtCore/QVariantList>

const char *const ZNNDPresetCategory::kFavoritesCategoryName = "Favorites";

namespace {

constexpr int kErrMalformed = 1001;

const QString kUUID = QStringLiteral("UUID");
const QString kParent = QStringLiteral("Parent");
const QString kName = QStringLiteral("Name");
const QString kType = QStringLiteral("Type");
const QString kKey = QStringLiteral("Key");
const QString kUsage = QStringLiteral("Usage");
const QString kPluginIDs = QStringLiteral("PluginIDs");
const QString kVisible = QStringLiteral("Visible");
const QString kHidden = QStringLiteral("Hidden");
const QString kDefaultPreset = QStringLiteral("DefaultPreset");
const QString kPosition = QStringLiteral("Position");

} // namespace

ZNNDPresetCategory::~ZNNDPresetCategory() = default;

ZNNDPresetCategory *ZNNDPresetCategory::deepCopy() const
{
    auto *copy = new ZNNDPresetCategory;
    copy->mUUID = mUUID;
    copy->mParent = mParent;
    copy->mName = mName;
    copy->mType = mType;
    copy->mKey = mKey;
    copy->mUsage = mUsage;
    copy->mPluginIDs = mPluginIDs;
    copy->mVisible = mVisible;
    copy->mHidden = mHidden;
    copy->mDefaultPreset = mDefaultPreset;
    copy->mPosition = mPosition;
    return copy;
}

bool ZNNDPresetCategory::equals(const ZNNDPresetCategory &o) const
{
    return mUUID == o.mUUID && mParent == o.mParent && mName == o.mName && mType == o.mType && mKey == o.mKey
           && mUsage == o.mUsage && mPluginIDs == o.mPluginIDs && mVisible == o.mVisible && mHidden == o.mHidden
           && mDefaultPreset == o.mDefaultPreset && mPosition == o.mPosition;
}

QVariantMap ZNNDPresetCategory::toVariantMap() const
{
    QVariantList ids;
    for (const QByteArray &id : mPluginIDs)
        ids.append(QString::fromUtf8(id));
    QVariantMap map;
    map.insert(kUUID, QString::fromUtf8(mUUID));
    map.insert(kParent, QString::fromUtf8(mParent));
    map.insert(kName, mName);
    map.insert(kType, mType);
    map.insert(kKey, QString::fromUtf8(mKey));
    map.insert(kUsage, qlonglong(mUsage));
    map.insert(kPluginIDs, ids);
    map.insert(kVisible, mVisible);
    map.insert(kHidden, mHidden);
    map.insert(kDefaultPreset, QString::fromUtf8(mDefaultPreset));
    map.insert(kPosition, qlonglong(mPosition));
    return map;
}

ZNNDPresetCategory *ZNNDPresetCategory::createFromVariantMap(const QVariantMap &map, int *error)
{
    if (error)
        *error = 0;
    ZNNDPresetCategory category;
    bool ok = true;
    // A value is taken only when its type is the one written; missing keys
    // keep their defaults.
    auto text = [&](const QString &key, QString &out) {
        const auto it = map.constFind(key);
        if (it == map.cend())
            return;
        if (it->typeId() != QMetaType::QString)
            ok = false;
        else
            out = it->toString();
    };
    auto bytes = [&](const QString &key, QByteArray &out) {
        QString value = QString::fromUtf8(out);
        text(key, value);
        out = value.toUtf8();
    };
    auto flag = [&](const QString &key, bool &out) {
        const auto it = map.constFind(key);
        if (it == map.cend())
            return;
        if (it->typeId() != QMetaType::Bool)
            ok = false;
        else
            out = it->toBool();
    };
    auto number = [&](const QString &key, int &out, qlonglong low, qlonglong high) {
        const auto it = map.constFind(key);
        if (it == map.cend())
            return;
        if (it->typeId() != QMetaType::LongLong && it->typeId() != QMetaType::Int) {
            ok = false;
            return;
        }
        const qlonglong value = it->toLongLong();
        if (value < low || value > high)
            ok = false;
        else
            out = int(value);
    };
    bytes(kUUID, category.mUUID);
    bytes(kParent, category.mParent);
    text(kName, category.mName);
    text(kType, category.mType);
    bytes(kKey, category.mKey);
    int usage = category.mUsage;
    number(kUsage, usage, kZNNDUsageNone, kZNNDUsageSearches);
    category.mUsage = ZNNDUsage(usage);
    flag(kVisible, category.mVisible);
    flag(kHidden, category.mHidden);
    bytes(kDefaultPreset, category.mDefaultPreset);
    number(kPosition, category.mPosition, -(1 << 30), 1 << 30);
    if (const auto it = map.constFind(kPluginIDs); it != map.cend()) {
        if (it->typeId() != QMetaType::QVariantList) {
            ok = false;
        } else {
            for (const QVariant &id : it->toList()) {
                if (id.typeId() != QMetaType::QString) {
                    ok = false;
                    break;
                }
                category.mPluginIDs.append(id.toString().toUtf8());
            }
        }
    }
    if (!ok) {
        if (error)
            *error = kErrMalformed;
        return nullptr;
    }
    return category.deepCopy();
}
