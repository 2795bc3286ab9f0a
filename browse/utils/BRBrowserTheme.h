#pragma once

// The look of the browser's cells (grid and filmstrip): how a photo fills
// its cell, when the caption under it shows, and the cell geometry and
// colours the strip draws with. Reference counted; a new theme holds one
// reference.

#include "platform/core/CBaseCore.h"
#include "platform/widgets/VemoFilmstripTheme.h"

class BRBrowserTheme : public CBaseCore
{
public:
    enum Fitting : int { kFit = 0, kFill = 1 };
    enum CaptionShowMode : int { kCaptionNever = 0, kCaptionOnHover = 1, kCaptionAlways = 4 };

    // The default look of the current colour theme: photos fit, captions
    // on hover.
    static BRBrowserTheme *createDefaultTheme();

    int fitting() const { return mFitting; }
    void setFitting(int fitting) { mFitting = fitting; }
    int bottomCaptionShowMode() const { return mBottomCaptionShowMode; }
    // Also decides whether the strip's cells show their names.
    void setBottomCaptionShowMode(int mode);

    const VemoFilmstripTheme &cellTheme() const { return mCells; }

protected:
    ~BRBrowserTheme() override = default;

private:
    BRBrowserTheme() = default;

    int mFitting = kFit;
    int mBottomCaptionShowMode = kCaptionOnHover;
    VemoFilmstripTheme mCells;
};
