#include "platform/widgets/VemoBrowserTheme.h"

VemoBrowserTheme::~VemoBrowserTheme() = default;

VemoBrowserTheme *VemoBrowserTheme::createDefaultTheme()
{
    auto *theme = new VemoBrowserTheme;
    theme->mBase = VemoFilmstripTheme::createDefaultTheme();
    return theme;
}

VemoFilmstripTheme VemoBrowserTheme::filmstripTheme() const
{
    VemoFilmstripTheme theme = mBase;
    switch (mCellStyle) {
    case kCellStyleCaptioned:
        theme.showCaption = true;
        break;
    case kCellStyleCompact:
        theme.showCaption = false;
        break;
    default:
        break;
    }
    return theme;
}
