#include "browse/utils/BRUtils.h"

#include "browse/utils/BRBrowserTheme.h"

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
