#pragma once

// The mask editor of a filter's or layer's mask, shown as the Masking tab
// of a filter pane. This is its binding part: it follows a module
// controller and a stack bundle, is enabled only while it has a
// controller, a stack controller and a bundle, and hears of the bundle's
// deferred jobs (its mask thumbnails). The mask panes themselves come with
// the masking work.

#include "edit/controller/PCDeferredJobMgr.h"
#include "platform/widgets/VemoSubPanes.h"

class IZNModuleCtrlr;
class PCController;
class ZNCoreStackBundle;
class ZNCoreStackCtrlr;

class ZNCoreStackMaskView : public VemoSubPanes, public IPCDeferredJobListener
{
    Q_OBJECT
public:
    static constexpr const char *kLogSource = "Source/Common/Plugin/ZNCoreStackMaskView.qt";

    explicit ZNCoreStackMaskView(QWidget *parent = nullptr);
    ~ZNCoreStackMaskView() override;

    // 1026 (logged) for null; 0 when it is the controller already set;
    // otherwise keeps it and rebuilds and refreshes the view.
    int setModuleCtrlr(IZNModuleCtrlr *moduleCtrlr);
    IZNModuleCtrlr *moduleCtrlr() const { return mModuleCtrlr; }
    // The editor's controller when the module controller is one.
    PCController *editorCtrlr() const { return mEditorCtrlr; }
    // Binds the view (a null pair unbinds it); a new bundle moves the
    // deferred-job registration to it.
    void setStackBundle(ZNCoreStackCtrlr *stackCtrlr, ZNCoreStackBundle *bundle);
    ZNCoreStackCtrlr *stackCtrlr() const { return mStackCtrlr; }
    ZNCoreStackBundle *bundle() const { return mBundle; }
    void setPaneSelectionVisible(bool visible);
    bool paneSelectionVisible() const { return mPaneSelectionVisible; }
    void setPropertiesPanelMode(bool on);
    bool propertiesPanelMode() const { return mPropertiesPanelMode; }
    // Detaches from bundle and controller, leaves the deferred-job manager
    // and disables the view.
    void unbind();
    // Rebuilds the panes when bound, then updates the display.
    void refresh();
    void updateSelection();
    int refreshCount() const { return mRefreshes; }

    void jobCompleted(PCDeferredJob *job) override;

signals:
    void contentsSizeChanged();

private:
    void updateEnabled();
    void setDeferredJobBundle(ZNCoreStackBundle *bundle);

    IZNModuleCtrlr *mModuleCtrlr = nullptr;
    PCController *mEditorCtrlr = nullptr;
    ZNCoreStackCtrlr *mStackCtrlr = nullptr;
    ZNCoreStackBundle *mBundle = nullptr;   // referenced
    ZNCoreStackBundle *mDeferredJobBundle = nullptr;
    bool mPaneSelectionVisible = false;
    bool mPropertiesPanelMode = false;
    int mRefreshes = 0;
};
