#include "browse/utils/BRUtils.h"

#include "browse/utils/BRBrowserTheme.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/services/ZNNDPresetWrapper.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/types/ZNExplorePhoto.h"

namespace {

BRUtils::SettingsReader &settingsReader()
{
    static BRUtils::SettingsReader reader;
    return reader;
}

QVariant setting(const char *key, const QVariant &defaultValue)
{
    const BRUtils::SettingsReader &reader = settingsReader();
    return reader ? reader(QString::fromLatin1(key), defaultValue) : defaultValue;
}

} // namespace

void BRUtils::setSettingsReader(SettingsReader reader)
{
    settingsReader() = std::move(reader);
}

int BRUtils::browserThemeCopy(BRBrowserTheme *&out)
{
    out = nullptr;
    // Named themes come from the theme store of the thumbnail options
    // dialog; until the user saves one, every name falls back to the
    // default theme.
    const QString name = setting("ThumbViewThemeLastStyle", QString()).toString();
    Q_UNUSED(name);
    BRBrowserTheme *theme = BRBrowserTheme::createDefaultTheme();
    theme->setFitting(setting("BrowseGridCellStyle", 0).toInt() == 1 ? BRBrowserTheme::kFill : BRBrowserTheme::kFit);
    theme->setBottomCaptionShowMode(BRBrowserTheme::kCaptionAlways);
    out = theme;
    return 0;
}

int BRUtils::updatePhotoFromSettings(const ZNNDPresetWrapper *settings, ZNExplorePhoto *photo)
{
    constexpr int kNoPhoto = 1005;
    if (!photo)
        return ZN_LOG_FAILURE(kNoPhoto);
    // Quarantined settings are never applied, so the photo shows unedited.
    const bool edited = settings && settings->isLoadable() && ZNNDService::hasPhotoSettings(settings);
    photo->setNdeSettings(edited ? ZNExplorePhoto::kNdeHasSettings : 0);
    photo->setLastEditDate(edited ? settings->modified() : QDateTime());
    return 0;
}
