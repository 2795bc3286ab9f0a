#include "platform/qtcore/services/types/ZNExplorePhoto.h"

#include "platform/qtcore/services/types/ZNExploreMetadataProperties.h"

namespace {
const QString kSupported = QStringLiteral("supported");
const QString kPhotoType = QStringLiteral("photoType");
const QString kLayerCount = QStringLiteral("layerCount");
const QString kColorProfile = QStringLiteral("colorProfile");
const QString kLastEditDate = QStringLiteral("lastEditDate");
const QString kMeetsCatalogSize = QStringLiteral("meetsCatalogSize");
const QString kNdeSettings = QStringLiteral("ndeSettings");
}

ZNExplorePhoto::ZNExplorePhoto(int itemType) : ZNExploreBaseItem(itemType)
{
    mHoldsChildren = itemType != 7;
}

bool ZNExplorePhoto::corrupt() const { return attribute(QStringLiteral("corrupt")).toBool(); }

void ZNExplorePhoto::setCorrupt(bool corrupt)
{
    setAttribute(QStringLiteral("corrupt"), corrupt ? QVariant(true) : QVariant());
}

bool ZNExplorePhoto::supported() const { return attribute(kSupported).toBool() || attribute(kSupported).isNull(); }
void ZNExplorePhoto::setSupported(bool supported) { setAttribute(kSupported, supported ? QVariant() : QVariant(false)); }
int ZNExplorePhoto::getPhotoType() const { return attribute(kPhotoType).toInt(); }
void ZNExplorePhoto::setPhotoType(int photoType) { setAttribute(kPhotoType, photoType); }
int ZNExplorePhoto::layerCount() const { return attribute(kLayerCount).toInt(); }
void ZNExplorePhoto::setLayerCount(int count) { setAttribute(kLayerCount, count); }
QString ZNExplorePhoto::colorProfile() const { return attribute(kColorProfile).toString(); }
void ZNExplorePhoto::setColorProfile(const QString &name) { setAttribute(kColorProfile, name.isEmpty() ? QVariant() : QVariant(name)); }

QDateTime ZNExplorePhoto::lastEditDate() const
{
    return QDateTime::fromString(attribute(kLastEditDate).toString(), Qt::ISODateWithMs);
}

void ZNExplorePhoto::setLastEditDate(const QDateTime &date)
{
    setAttribute(kLastEditDate, date.isValid() ? QVariant(date.toString(Qt::ISODateWithMs)) : QVariant());
}

// Kept as text: JSON numbers lose the high bits of a 64-bit set.
uint64_t ZNExplorePhoto::ndeSettings() const { return attribute(kNdeSettings).toString().toULongLong(); }
void ZNExplorePhoto::setNdeSettings(uint64_t bits)
{
    setAttribute(kNdeSettings, bits ? QVariant(QString::number(bits)) : QVariant());
}

bool ZNExplorePhoto::meetsCatalogSize() const { return attribute(kMeetsCatalogSize).isNull() || attribute(kMeetsCatalogSize).toBool(); }
void ZNExplorePhoto::setMeetsCatalogSize(bool meets) { setAttribute(kMeetsCatalogSize, meets ? QVariant() : QVariant(false)); }

ZNExploreMetadataProperties *ZNExplorePhoto::metadata() const
{
    return storedMetadata();
}
