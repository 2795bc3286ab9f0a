// Values read from and written to the store on every call.

#include "app/settings/ELSettings.h"

#include "app/shell/ELHostConfig.h"
#include "platform/core/ZNPreferenceKeys.h"
#include "platform/qtcore/services/types/ZNCoreMLDeviceID.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"

namespace {

const char *const kLanguage = "Language";
const char *const kCloudConnectFirstRun = "CloudConnectFirstRun";
const char *const kCloudConnectUserID = "CloudConnectUserID";
const char *const kUserApplicationTheme = "UserApplicationTheme";
const char *const kDeletePlusRAWFolderLaunch = "DeletePlusRAWFolderLaunch";
const char *const kAIAcceleratorVenderID = "AIAcceleratorVenderID";
const char *const kAIAcceleratorDeviceID = "AIAcceleratorDeviceID";
const char *const kAIAcceleratorNumber = "AIAcceleratorNumber";
const char *const kLayersPaneNestLocation = "LayersPaneNestLocation";
const char *const kStackInspectDocPos = "StackInspectDocPos";

// The interface languages the program ships, English first.
constexpr QLocale::Language kSupportedLanguages[] = {
    QLocale::English, QLocale::German,  QLocale::Spanish, QLocale::French,     QLocale::Italian, QLocale::Japanese,
    QLocale::Korean,  QLocale::Dutch,   QLocale::Russian, QLocale::Portuguese, QLocale::Chinese,
};

bool isSupported(QLocale::Language language)
{
    for (QLocale::Language supported : kSupportedLanguages) {
        if (supported == language)
            return true;
    }
    return false;
}

// The language the user's system prefers.
QLocale::Language preferredLanguage()
{
    return QLocale::system().language();
}

// The default theme: each product family has its own accent.
QString defaultTheme()
{
    static const QString theme = [] {
        const ELHostConfig *config = ELHostConfig::sharedInstance();
        QString accent = QStringLiteral("blue");
        if (config->isKeywordProduct())
            accent = QStringLiteral("orange");
        if (config->isHushlineProduct())
            accent = QStringLiteral("green");
        return QStringLiteral("dark-") + accent;
    }();
    return theme;
}

// The "base" theme of earlier versions is the dark theme now.
QString withoutBaseTheme(QString theme)
{
    if (theme.startsWith(QLatin1String("base-")))
        theme.replace(0, 4, QStringLiteral("dark"));
    return theme;
}

} // namespace

QLocale::Language ELSettings::language() const
{
    const QString stored = value(kLanguage, QLocale::languageToString(preferredLanguage())).toString();
    for (QLocale::Language candidate : kSupportedLanguages) {
        if (candidate != QLocale::English && stored == QLocale::languageToString(candidate))
            return candidate;
    }
    return mRunLanguage != QLocale::AnyLanguage ? mRunLanguage : QLocale::English;
}

void ELSettings::setLanguage(QLocale::Language language, bool runOnly)
{
    if (!isSupported(language))
        return;
    if (runOnly)
        mRunLanguage = language;
    else
        setValue(kLanguage, QLocale::languageToString(language));
}

int ELSettings::cloudConnectFirstRun() const
{
    return value(kCloudConnectFirstRun, 1).toInt();
}

void ELSettings::setCloudConnectFirstRun(int firstRun)
{
    setValue(kCloudConnectFirstRun, firstRun);
}

QString ELSettings::cloudConnectUserID() const
{
    return value(kCloudConnectUserID, QString()).toString();
}

void ELSettings::setCloudConnectUserID(const QString &userID)
{
    setValue(kCloudConnectUserID, userID);
}

ZNExploreKey ELSettings::photoSettingsSaveCategory() const
{
    return ZNExploreKey::fromVariant(value(ZNPreferenceKeys::kPhotoSettingsSaveCategory, ZNExploreKey().toVariant()));
}

void ELSettings::setPhotoSettingsSaveCategory(const ZNExploreKey &category)
{
    setValue(ZNPreferenceKeys::kPhotoSettingsSaveCategory, category.toVariant());
}

ZNExploreKey ELSettings::resizeSettingsSaveCategory() const
{
    return ZNExploreKey::fromVariant(value(ZNPreferenceKeys::kResizeSettingsSaveCategory, ZNExploreKey().toVariant()));
}

void ELSettings::setResizeSettingsSaveCategory(const ZNExploreKey &category)
{
    setValue(ZNPreferenceKeys::kResizeSettingsSaveCategory, category.toVariant());
}

QString ELSettings::userApplicationTheme() const
{
    return withoutBaseTheme(value(kUserApplicationTheme, defaultTheme()).toString());
}

void ELSettings::setUserApplicationTheme(const QString &theme)
{
    setValue(kUserApplicationTheme, withoutBaseTheme(theme));
}

bool ELSettings::deletePlusRAWFolderLaunch()
{
    const bool pending = boolValue(kDeletePlusRAWFolderLaunch, true);
    setValue(kDeletePlusRAWFolderLaunch, false);
    return pending;
}

ZNCoreMLDeviceID ELSettings::aiAcceleratorDevice() const
{
    return ZNCoreMLDeviceID(value(kAIAcceleratorVenderID, 0).toLongLong(), value(kAIAcceleratorDeviceID, 0).toLongLong(),
                            value(kAIAcceleratorNumber, 0).toLongLong());
}

void ELSettings::setAIAccelerator(const ZNCoreMLDeviceID &device)
{
    setValue(kAIAcceleratorVenderID, qint64(device.vendorID));
    setValue(kAIAcceleratorDeviceID, qint64(device.deviceID));
    setValue(kAIAcceleratorNumber, qint64(device.number));
}

int ELSettings::placementForProduct(int placement)
{
    if (placement == 2 && !ELHostConfig::sharedInstance()->isSuiteEffectsResizeHdrPortraitOrKeywordProduct())
        return 1;
    return placement;
}

int ELSettings::layersPaneNestLocation() const
{
    return placementForProduct(value(kLayersPaneNestLocation, 2).toInt());
}

void ELSettings::setLayersPaneNestLocation(int location)
{
    setValue(kLayersPaneNestLocation, placementForProduct(location));
}

int ELSettings::stackInspectDocPos() const
{
    return placementForProduct(value(kStackInspectDocPos, 2).toInt());
}

void ELSettings::setStackInspectDocPos(int position)
{
    setValue(kStackInspectDocPos, placementForProduct(position));
}
