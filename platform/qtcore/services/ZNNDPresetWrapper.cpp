#include "platform/qtcore/services/ZNNDPresetWrapper.h"

#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFData.h"

#include <QtCore/QMetaType>
#include <QtCore/QStringList>

const char *const ZNNDPresetWrapper::kKeyName = "Name";
const char *const ZNNDPresetWrapper::kKeyUUID = "UUID";
const char *const ZNNDPresetWrapper::kKeyUsage = "Usage";
const char *const ZNNDPresetWrapper::kKeyFactory = "Factory";
const char *const ZNNDPresetWrapper::kKeyVisibleToUser = "VisibleToUser";
const char *const ZNNDPresetWrapper::kKeyUserHidden = "UserHidden";
const char *const ZNNDPresetWrapper::kKeyPluginIDs = "PluginIDs";
const char *const ZNNDPresetWrapper::kKeyCategories = "Categories";
const char *const ZNNDPresetWrapper::kKeyCreated = "Created";
const char *const ZNNDPresetWrapper::kKeyModified = "Modified";
const char *const ZNNDPresetWrapper::kKeyMachine = "Machine";
const char *const ZNNDPresetWrapper::kKeyAuthor = "Author";
const char *const ZNNDPresetWrapper::kKeyData = "Data";

namespace {

constexpr int kErrMalformed = 1001;
constexpr int kErrBadArgument = 1005;

QVariantList toVariantList(const QList<QByteArray> &list)
{
    QVariantList out;
    out.reserve(list.size());
    for (const QByteArray &item : list)
        out.append(QString::fromUtf8(item));
    return out;
}

bool isIntegral(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// Reads a list of texts (a list of strings, or a string list); false when
// anything in it is of another type.
bool readTextList(const QVariant &value, QList<QByteArray> &out)
{
    out.clear();
    if (value.typeId() == QMetaType::QStringList) {
        for (const QString &item : value.toStringList())
            out.append(item.toUtf8());
        return true;
    }
    if (value.typeId() != QMetaType::QVariantList)
        return false;
    for (const QVariant &item : value.toList()) {
        if (item.typeId() != QMetaType::QString)
            return false;
        out.append(item.toString().toUtf8());
    }
    return true;
}

} // namespace

ZNNDPresetWrapper::ZNNDPresetWrapper()
    : mCreated(QDateTime::currentDateTimeUtc()), mModified(mCreated)
{
}

ZNNDPresetWrapper::~ZNNDPresetWrapper()
{
    if (mData)
        CFRelease(mData);
}

void ZNNDPresetWrapper::setCategoryMembership(const QByteArray &categoryUUID)
{
    mCategories.clear();
    if (!categoryUUID.isEmpty())
        mCategories.append(categoryUUID);
}

void ZNNDPresetWrapper::setCategoryMemberships(const QList<QByteArray> &categoryUUIDs)
{
    mCategories.clear();
    for (const QByteArray &uuid : categoryUUIDs)
        addCategoryMembership(uuid);
}

void ZNNDPresetWrapper::addCategoryMembership(const QByteArray &categoryUUID)
{
    if (!categoryUUID.isEmpty() && !mCategories.contains(categoryUUID))
        mCategories.append(categoryUUID);
}

void ZNNDPresetWrapper::removeCategoryMembership(const QByteArray &categoryUUID)
{
    mCategories.removeAll(categoryUUID);
}

QByteArray ZNNDPresetWrapper::dataBytes() const
{
    return ZNCFDataToByteArray(mData);
}

bool ZNNDPresetWrapper::hasData() const
{
    return mData && CFDataGetLength(mData) > 0;
}

void ZNNDPresetWrapper::setData(CFDataRef data, bool copy)
{
    Q_UNUSED(copy);
    // The record keeps an immutable data of its own: the bytes are shared
    // with the caller's only until either side changes them.
    setData(data ? ZNCFDataToByteArray(data) : QByteArray());
    if (!data && mData) {
        CFRelease(mData);
        mData = nullptr;
    }
}

void ZNNDPresetWrapper::setData(const QByteArray &bytes)
{
    CFDataRef previous = mData;
    mData = ZNCFDataCreateFromByteArray(bytes);
    if (previous)
        CFRelease(previous);
}

ZNNDPresetWrapper *ZNNDPresetWrapper::deepCopy() const
{
    auto *copy = new ZNNDPresetWrapper;
    copy->mName = mName;
    copy->mUUID = mUUID;
    copy->mUsage = mUsage;
    copy->mFactory = mFactory;
    copy->mVisibleToUser = mVisibleToUser;
    copy->mUserHidden = mUserHidden;
    copy->mNotLoadable = mNotLoadable;
    copy->mPluginIDs = mPluginIDs;
    copy->mCategories = mCategories;
    copy->mCreated = mCreated;
    copy->mModified = mModified;
    copy->mMachine = mMachine;
    copy->mAuthor = mAuthor;
    if (mData) {
        CFRetain(mData);
        copy->mData = mData;   // immutable: sharing it is a copy
    }
    return copy;
}

int ZNNDPresetWrapper::deepCopy(ZNNDPresetWrapper *&out) const
{
    out = deepCopy();
    return out ? 0 : kErrBadArgument;
}

QVariantMap ZNNDPresetWrapper::toVariantMap() const
{
    QVariantMap map;
    map.insert(kKeyName, mName);
    map.insert(kKeyUUID, QString::fromUtf8(mUUID));
    map.insert(kKeyUsage, qlonglong(mUsage));
    map.insert(kKeyFactory, mFactory);
    map.insert(kKeyVisibleToUser, mVisibleToUser);
    map.insert(kKeyUserHidden, mUserHidden);
    map.insert(kKeyPluginIDs, toVariantList(mPluginIDs));
    map.insert(kKeyCategories, toVariantList(mCategories));
    if (mCreated.isValid())
        map.insert(kKeyCreated, mCreated);
    if (mModified.isValid())
        map.insert(kKeyModified, mModified);
    map.insert(kKeyMachine, mMachine);
    map.insert(kKeyAuthor, mAuthor);
    map.insert(kKeyData, dataBytes());
    return map;
}

ZNNDPresetWrapper *ZNNDPresetWrapper::createFromVariantMap(const QVariantMap &map, int *error)
{
    if (error)
        *error = 0;
    auto fail = [error](ZNNDPresetWrapper *record) -> ZNNDPresetWrapper * {
        record->Release();
        if (error)
            *error = kErrMalformed;
        return nullptr;
    };
    auto *record = new ZNNDPresetWrapper;
    // Whatever the file says is taken only when its type is the one written.
    auto text = [&map](const char *key, QString &out) {
        const auto it = map.constFind(QLatin1String(key));
        if (it == map.cend())
            return true;
        if (it->typeId() != QMetaType::QString)
            return false;
        out = it->toString();
        return true;
    };
    auto flag = [&map](const char *key, bool &out) {
        const auto it = map.constFind(QLatin1String(key));
        if (it == map.cend())
            return true;
        if (it->typeId() != QMetaType::Bool)
            return false;
        out = it->toBool();
        return true;
    };
    auto time = [&map](const char *key, QDateTime &out) {
        const auto it = map.constFind(QLatin1String(key));
        if (it == map.cend())
            return true;
        if (it->typeId() != QMetaType::QDateTime || !it->toDateTime().isValid())
            return false;
        out = it->toDateTime().toUTC();
        return true;
    };
    auto list = [&map](const char *key, QList<QByteArray> &out) {
        const auto it = map.constFind(QLatin1String(key));
        return it == map.cend() || readTextList(*it, out);
    };

    QString uuid;
    if (!text(kKeyName, record->mName) || !text(kKeyUUID, uuid) || !text(kKeyMachine, record->mMachine)
        || !text(kKeyAuthor, record->mAuthor))
        return fail(record);
    record->mUUID = uuid.toUtf8();
    if (!flag(kKeyFactory, record->mFactory) || !flag(kKeyVisibleToUser, record->mVisibleToUser)
        || !flag(kKeyUserHidden, record->mUserHidden))
        return fail(record);
    if (!time(kKeyCreated, record->mCreated) || !time(kKeyModified, record->mModified))
        return fail(record);
    QList<QByteArray> categories;
    if (!list(kKeyPluginIDs, record->mPluginIDs) || !list(kKeyCategories, categories))
        return fail(record);
    record->setCategoryMemberships(categories);

    if (const auto it = map.constFind(QLatin1String(kKeyUsage)); it != map.cend()) {
        if (!isIntegral(*it))
            return fail(record);
        const qlonglong usage = it->toLongLong();
        if (usage < kZNNDUsageNone || usage > kZNNDUsageSearches)
            return fail(record);
        record->mUsage = ZNNDUsage(usage);
    }
    if (const auto it = map.constFind(QLatin1String(kKeyData)); it != map.cend()) {
        if (it->typeId() != QMetaType::QByteArray)
            return fail(record);
        record->setData(it->toByteArray());
    }
    return record;
}

bool ZNNDPresetWrapper::equals(const ZNNDPresetWrapper &other) const
{
    return mName == other.mName && mUUID == other.mUUID && mUsage == other.mUsage && mFactory == other.mFactory
           && mVisibleToUser == other.mVisibleToUser && mUserHidden == other.mUserHidden
           && mNotLoadable == other.mNotLoadable && mPluginIDs == other.mPluginIDs
           && mCategories == other.mCategories && mCreated == other.mCreated && mModified == other.mModified
           && mMachine == other.mMachine && mAuthor == other.mAuthor && dataBytes() == other.dataBytes();
}
