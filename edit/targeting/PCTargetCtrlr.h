#pragma once

// Keeps the editor's panes pointed at the document's target filter. While
// disabled it ignores the document; it follows one document at a time.

class PCController;
class ZNCoreStackDocCtrlr;

class PCTargetCtrlr
{
public:
    explicit PCTargetCtrlr(PCController *controller) : mController(controller) {}

    // Not retained: the controller detaches it before the document goes.
    void setDocCtrlr(ZNCoreStackDocCtrlr *doc) { mDoc = doc; }
    ZNCoreStackDocCtrlr *docCtrlr() const { return mDoc; }
    void setEnabled(bool enabled) { mEnabled = enabled; }
    bool isEnabled() const { return mEnabled; }
    // Reads the document's target again; nothing while disabled or detached.
    void refresh();
    int refreshCount() const { return mRefreshes; }
    int targetLayerIndex() const { return mTargetLayer; }

private:
    PCController *mController;
    ZNCoreStackDocCtrlr *mDoc = nullptr;
    bool mEnabled = false;
    int mRefreshes = 0;
    int mTargetLayer = -1;
};
