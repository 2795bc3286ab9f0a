#include "app/settings/ELSettingsWrapper.h"

#include "app/settings/ELSettings.h"
#include "platform/core/ZNPreferenceKeys.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <cmath>

namespace {

constexpr int kErrUnsupportedKey = 1009;
constexpr int kErrNotOffered = 1025;

bool is(const QString &key, const char *constant)
{
    return key == QLatin1String(constant);
}

} // namespace

using namespace ZNPreferenceKeys;

int ELSettingsWrapper::setBoolValue(const QString &, bool)
{
    return kErrNotOffered;
}

int ELSettingsWrapper::setExploreKeyValue(const QString &key, const ZNExploreKey &value)
{
    ELSettings *settings = ELSettings::sharedInstance();
    if (is(key, kPhotoSettingsSaveCategory))
        settings->setPhotoSettingsSaveCategory(value);
    else if (is(key, kResizeSettingsSaveCategory))
        settings->setResizeSettingsSaveCategory(value);
    else if (is(key, kRecentList2))
        settings->addRecentItem(value);
    else
        return kErrUnsupportedKey;
    return 0;
}

int ELSettingsWrapper::setStringValue(const QString &key, const QString &value)
{
    ELSettings *settings = ELSettings::sharedInstance();
    if (is(key, kLastPresetExportPath)) {
        settings->setLastPresetExportPath(value);
        return 0;
    }
    if (is(key, kLastOpenPath))
        settings->setLastOpenPath(ZNQtPath(value));
    else if (is(key, kEffectsModuleTabNameSelected))
        settings->setEffectsModuleTabNameSelected(value);
    else if (is(key, kCloudConnectUserID))
        settings->setCloudConnectUserID(value);
    else
        return kErrUnsupportedKey;
    settings->writeCachedGroup();
    return 0;
}

int ELSettingsWrapper::setIntValue(const QString &key, uint32_t value)
{
    ELSettings *settings = ELSettings::sharedInstance();
    if (is(key, kLastBrowserColumnMode)) {
        settings->setLastBrowserColumnMode(int(value));
        return 0;
    }
    if (is(key, kLastPreviewZoom))
        settings->setLastPreviewZoom(float(value));
    else if (is(key, kMigration10StartedKey))
        settings->setES10MigrateStarted(int(value));
    else if (is(key, kMigration10FinishedKey))
        settings->setES10MigrateFinished(int(value));
    else if (is(key, kCloudConnectFirstRun))
        settings->setCloudConnectFirstRun(int(value));
    else if (is(key, kPresetBrowserViewMode))
        settings->setPresetBrowserViewMode(int(value));
    else
        return kErrUnsupportedKey;
    settings->writeCachedGroup();
    return 0;
}

int ELSettingsWrapper::intValue(const QString &key, int &value)
{
    value = -1;
    const ELSettings *settings = ELSettings::sharedInstance();
    if (is(key, kLastPreviewZoom))
        value = int(std::lround(settings->lastPreviewZoom()));   // the editor's view restores it at activation
    else if (is(key, kMigration10StartedKey))
        value = settings->eS10MigrateStarted();
    else if (is(key, kMigration10FinishedKey))
        value = settings->eS10MigrateFinished();
    else if (is(key, kCloudConnectFirstRun))
        value = settings->cloudConnectFirstRun();
    else if (is(key, kPresetBrowserViewMode))
        value = settings->presetBrowserViewMode();
    else
        return kErrUnsupportedKey;
    return 0;
}

int ELSettingsWrapper::stringValue(const QString &key, QString &value)
{
    value = QString();
    const ELSettings *settings = ELSettings::sharedInstance();
    if (is(key, kLastPresetExportPath))
        value = settings->lastPresetExportPath();
    else if (is(key, kEffectsModuleTabNameSelected))
        value = settings->effectsModuleTabNameSelected();
    else if (is(key, kCloudConnectUserID))
        value = settings->cloudConnectUserID();
    else
        return kErrUnsupportedKey;
    return 0;
}

int ELSettingsWrapper::exploreKeyValue(const QString &key, ZNExploreKey &value)
{
    if (!is(key, kPhotoSettingsSaveCategory))
        return kErrUnsupportedKey;
    value = ELSettings::sharedInstance()->photoSettingsSaveCategory();
    return 0;
}

int ELSettingsWrapper::boolValue(const QString &key, bool &value)
{
    if (is(key, kShowMaskPreviewHover)) {
        value = ELSettings::sharedInstance()->showMaskPreviewHover();
        return 0;
    }
    if (is(key, kDevelopPanesFirstShow)) {
        value = ELSettings::sharedInstance()->developPanesFirstShow();
        return 0;
    }
    return kErrNotOffered;
}
