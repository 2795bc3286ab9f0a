// Values read from and written to the store on every call.

#include "app/settings/ELSettings.h"

#include "platform/core/ZNPreferenceKeys.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"

namespace {

const char *const kLanguage = "Language";
const char *const kCloudConnectFirstRun = "CloudConnectFirstRun";
const char *const kCloudConnectUserID = "CloudConnectUserID";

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
