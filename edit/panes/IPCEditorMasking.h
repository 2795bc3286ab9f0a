#pragma once

// What a filter pane asks of the editor for masking beyond the module
// controller's own interface: starting to paint a mask, the blending
// options, the mask menu and the view's mask preview. The editor's
// controller offers it; a pane finds it on the controller it is bound with
// and skips these requests when the controller does not offer them.

#include "platform/widgets/ZNCoreViewMaskPreview.h"

class QMenu;

class IPCEditorMasking
{
public:
    virtual ~IPCEditorMasking() = default;

    // Takes up mask painting (the mask brush); expand opens the masking
    // panel where there is one.
    virtual void startMaskPainting(bool expand) = 0;
    virtual void showBlendingOptions() = 0;
    // The editor's mask menu; null when there is none.
    virtual QMenu *maskContextMenu() = 0;
    // A copy of the view's mask preview, and a new one for the view.
    virtual ZNCoreViewMaskPreview maskPreview() const = 0;
    virtual void setMaskPreview(const ZNCoreViewMaskPreview &preview) = 0;
    // The window's "show mask" switch.
    virtual bool showMaskPreference() const = 0;
};
