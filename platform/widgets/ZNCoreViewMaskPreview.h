#pragma once

// What the editor's view shows of masks: nothing, a mask over the photo or
// the mask alone; whose mask that is (a bundle), and whether it is the
// bundle's whole mask (all of its mask layers together) rather than one
// layer of it. A plain value; the view controller keeps the one in force.

#include "platform/qtcore/services/stack/ZNCoreStackBundle.h"
#include "platform/qtcore/services/stack/ZNCoreStackRefs.h"

class ZNCoreViewMaskPreview
{
public:
    enum Mode : int {
        kModeNone = 0,
        // The mask tinted over the photo.
        kModeOverlay = 1,
        // The mask alone, in grey.
        kModeMask = 2,
    };

    int mode() const { return mMode; }
    void setMode(int mode) { mMode = mode; }
    ZNCoreStackBundle *bundle() const { return mBundle.get(); }
    bool isCompositeMaskPreview() const { return mComposite && mBundle; }
    // Shows the whole mask of bundle; the mode stays.
    void setCompositeMaskPreview(ZNCoreStackBundle *bundle)
    {
        mBundle = ZNRef<ZNCoreStackBundle>::retain(bundle);
        mComposite = true;
    }
    // No mask is shown any more; the mode stays.
    void clearMask()
    {
        mBundle = ZNRef<ZNCoreStackBundle>();
        mComposite = false;
    }

private:
    int mMode = kModeNone;
    ZNRef<ZNCoreStackBundle> mBundle;
    bool mComposite = false;
};
