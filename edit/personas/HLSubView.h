#pragma once

// The noise-reduction persona's panes: exactly one, the develop group's
// Details pane, which also drives the AI noise reduction; no controls
// widget above it, no module tips, nothing to reorder.

#include "edit/personas/DPSubView.h"

class HLSubView : public DPSubView
{
public:
    HLSubView();

    int attach(VemoPanes *header, VemoPanes *filters, IZNModuleCtrlr *controller) override;
    // Binds the Details pane once; afterwards only refreshes. Without the
    // editor's stack controller nothing is bound (1026 logged, 0 returned)
    // and the next call tries again.
    int showControls(bool createPaneWidgets) override;
    bool isGroup(const QString &name) const override;
    bool isNoiseReduction() const override { return true; }
    void showTips(bool force) override { (void)force; }
};
