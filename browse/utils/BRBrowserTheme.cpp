#include "browse/utils/BRBrowserTheme.h"

BRBrowserTheme *BRBrowserTheme::createDefaultTheme()
{
    auto *theme = new BRBrowserTheme;
    theme->mCells = VemoFilmstripTheme::createDefaultTheme();
    theme->setBottomCaptionShowMode(kCaptionOnHover);
    return theme;
}

void BRBrowserTheme::setBottomCaptionShowMode(int mode)
{
    mBottomCaptionShowMode = mode;
    mCells.showCaption = mode != kCaptionNever;
}
