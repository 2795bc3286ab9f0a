#include "edit/tools/ELDocEditOptions.h"

#include "platform/core/CBaseCore.h"
#include "platform/core/ZNUtils.h"
#include "platform/corefoundation/CFPropertyList.h"
#include "platform/corefoundation/CFQtBridge.h"

#include <QtCore/QVariant>

namespace {
const char *const kAction = "action";
const char *const kBitDepth = "bit_depth";
const char *const kResolution = "resolution";
const char *const kResolutionUnit = "resolution_unit";
const char *const kFileFormat = "file_format";
const char *const kSmart = "smart";
const char *const kColorProfile = "color_profile";
} // namespace

ELDocEditOptions::ELDocEditOptions() = default;

ELDocEditOptions::ELDocEditOptions(const ELDocEditOptions &other)
{
    *this = other;
}

ELDocEditOptions &ELDocEditOptions::operator=(const ELDocEditOptions &other)
{
    action = other.action;
    bitDepth = other.bitDepth;
    resolution = other.resolution;
    resolutionUnit = other.resolutionUnit;
    colorProfile = other.colorProfile;
    fileFormat = other.fileFormat;
    smart = other.smart;
    shown = other.shown;
    alternateFolder = other.alternateFolder;
    copyFolder = other.copyFolder;
    forLayeredEditor = other.forLayeredEditor;
    setCallback(other.mCallback);
    return *this;
}

ELDocEditOptions::~ELDocEditOptions()
{
    setCallback(nullptr);
}

void ELDocEditOptions::setCallback(CBaseCore *callback)
{
    // Retained first: assigning a record to itself keeps its object.
    ZNReplaceReference(mCallback, callback);
}

int ELDocEditOptions::fromData(const QByteArray &data)
{
    const QVariant variant = ZNCFVariantFromPropertyListBytes(data);
    if (variant.typeId() != QMetaType::QVariantMap)
        return -1;

    const QVariantMap map = variant.toMap();
    action = map.value(QLatin1String(kAction)).toInt();
    bitDepth = map.value(QLatin1String(kBitDepth)).toInt();
    resolution = map.value(QLatin1String(kResolution)).toInt();
    resolutionUnit = map.value(QLatin1String(kResolutionUnit)).toInt();
    fileFormat = map.value(QLatin1String(kFileFormat)).toInt();
    colorProfile = map.value(QLatin1String(kColorProfile)).toString();
    smart = map.value(QLatin1String(kSmart)).toInt() != 0;
    return 0;
}

int ELDocEditOptions::toData(QByteArray &data) const
{
    QVariantMap map;
    map.insert(QLatin1String(kAction), action);
    map.insert(QLatin1String(kBitDepth), bitDepth);
    map.insert(QLatin1String(kResolution), resolution);
    map.insert(QLatin1String(kResolutionUnit), resolutionUnit);
    map.insert(QLatin1String(kFileFormat), fileFormat);
    map.insert(QLatin1String(kSmart), smart ? 1 : 0);
    map.insert(QLatin1String(kColorProfile), colorProfile);
    data.append(ZNCFPropertyListBytesFromVariant(map));
    return 0;
}
