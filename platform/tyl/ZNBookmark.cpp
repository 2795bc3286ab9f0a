#include "platform/tyl/ZNBookmark.h"

#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFPropertyList.h"
#include "platform/corefoundation/CFQtBridge.h"

#include <QtCore/QVariant>

namespace {
const QString kPathKey = QStringLiteral("path");
const QString kFolderKey = QStringLiteral("folder");
} // namespace

ZNBookmark::ZNBookmark() = default;

ZNBookmark::~ZNBookmark() = default;

int ZNBookmark::create(const QString &path, bool isFolder, ZNBookmark *&out)
{
    out = nullptr;
    if (path.isEmpty()) {
        ZNLogEvent(kErrNoPath, __FILE__, __LINE__);
        return kErrNoPath;
    }
    auto *bookmark = new ZNBookmark;
    bookmark->mPath = path;
    bookmark->mFolder = isFolder;
    out = bookmark;
    return 0;
}

QByteArray ZNBookmark::save() const
{
    QVariantMap map;
    map.insert(kPathKey, mPath);
    map.insert(kFolderKey, mFolder);
    return ZNCFPropertyListBytesFromVariant(map);
}

int ZNBookmark::load(const QByteArray &bytes, ZNBookmark *&out)
{
    out = nullptr;
    const QVariant variant = ZNCFVariantFromPropertyListBytes(bytes);

    const QVariantMap map = variant.toMap();
    const QVariant path = map.value(kPathKey);
    const QVariant folder = map.value(kFolderKey, false);
    if (variant.typeId() != QMetaType::QVariantMap || path.typeId() != QMetaType::QString
        || path.toString().isEmpty() || folder.typeId() != QMetaType::Bool) {
        ZNLogEvent(kErrBadBookmark, __FILE__, __LINE__);
        return kErrBadBookmark;
    }
    auto *bookmark = new ZNBookmark;
    bookmark->mPath = path.toString();
    bookmark->mFolder = folder.toBool();
    out = bookmark;
    return 0;
}

int ZNBookmark::load(CFDictionaryRef info)
{
    const QVariant variant = ZNCFToVariant(info);
    if (variant.typeId() != QMetaType::QVariantMap) {
        ZNLogEvent(kErrBadBookmark, __FILE__, __LINE__);
        return kErrBadBookmark;
    }
    const QVariantMap map = variant.toMap();
    const QVariant path = map.value(QStringLiteral("path"));
    if (path.typeId() != QMetaType::QString || path.toString().isEmpty()) {
        ZNLogEvent(kErrBadBookmark, __FILE__, __LINE__);
        return kErrBadBookmark;
    }
    mPath = path.toString();
    mFolder = map.value(QStringLiteral("folder")).toBool();
    mRemoved = map.value(QStringLiteral("removed")).toBool();
    mData = map.value(QStringLiteral("data")).toByteArray();
    return 0;
}

CFDictionaryRef ZNBookmark::getInfoCopy() const
{
    QVariantMap map;
    map.insert(kPathKey, mPath);
    map.insert(kFolderKey, mFolder);
    map.insert(QStringLiteral("removed"), mRemoved);
    if (!mData.isEmpty())
        map.insert(QStringLiteral("data"), mData);
    return static_cast<CFDictionaryRef>(ZNCFCreateFromVariant(map));
}

int ZNBookmark::checkout()
{
    ++mCheckouts;
    return 0;
}

int ZNBookmark::checkin()
{
    if (mCheckouts > 0)
        --mCheckouts;
    return 0;
}

bool ZNBookmark::hasSandboxAccess(const QString &path, bool recursive)
{
    Q_UNUSED(path);
    Q_UNUSED(recursive);
    return true;
}
