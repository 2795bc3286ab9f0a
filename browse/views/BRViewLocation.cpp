#include "browse/views/BRViewLocation.h"

#include "platform/core/ZNLog.h"
#include "platform/core/ZNUtils.h"
#include "platform/corefoundation/CFPropertyList.h"
#include "platform/corefoundation/CFQtBridge.h"

#include <QtCore/QVariant>

namespace {
const char *const kLocationType = "LocationType";
const char *const kPath = "Path";
const char *const kExploreKey = "ExploreKey";
const char *const kSmartAlbum = "SmartAlbum";

constexpr int kErrNoData = 1002;
constexpr int kErrNotDictionary = 1003;

bool typeHasKey(int type)
{
    return type == BRViewLocation::kTypeFolder || type == BRViewLocation::kTypeAlbum
           || type == BRViewLocation::kTypeSmartAlbum || type == BRViewLocation::kTypeCloud;
}
} // namespace

BRViewLocation::BRViewLocation() = default;

BRViewLocation::~BRViewLocation() = default;

QByteArray BRViewLocation::data() const
{
    QVariantMap map;
    map.insert(QLatin1String(kLocationType), mType);
    if (mType == kTypeFolder && !mPath.isEmpty())
        map.insert(QLatin1String(kPath), mPath.path());
    if (typeHasKey(mType) && mExploreKey.isValid())
        map.insert(QLatin1String(kExploreKey), mExploreKey.toVariant().toString());

    const QByteArray bytes = ZNCFPropertyListBytesFromVariant(map);
    if (bytes.isEmpty())
        ZNLog("BRViewLocation::getData() xml not created.");
    return bytes;
}

int BRViewLocation::setData(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return kErrNoData;
    const QVariant variant = ZNCFVariantFromPropertyListBytes(bytes);
    if (variant.typeId() != QMetaType::QVariantMap) {
        ZNLog("BRViewLocation::setData() could not create the dictionary from the xml.");
        return kErrNotDictionary;
    }

    const QVariantMap map = variant.toMap();
    mType = map.value(QLatin1String(kLocationType), 0).toInt();
    const QString key = map.value(QLatin1String(kExploreKey)).toString();
    if (!key.isEmpty())
        mExploreKey = ZNExploreKey::fromVariant(key);
    mSmartAlbum = map.value(QLatin1String(kSmartAlbum)).toString();
    const QString path = map.value(QLatin1String(kPath)).toString();
    if (!path.isEmpty())
        mPath.setPath(path, true);
    return 0;
}
