#pragma once

// The panes of one persona: a pane controller for the persona's stack group
// and, above it, an optional controls widget (the overall-settings pane).
// The module view hands the sub-view two pane containers (header and
// filters) and forwards to it the requests of its group: a bundle inserted,
// removed, moved or changed, the editor mode, a tab chosen, module tips.
//
// Every concrete sub-view is a QObject first and a PCSubView second, so it
// can own connections and translate its texts; callers hold the PCSubView
// part. Reference counted; GUI thread only.
//
// Results are error codes: 0 success, 1007 cancelled (passed on, never
// logged), anything else logged where it arises and returned.

#include "platform/core/CBaseCore.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/widgets/VemoPanes.h"

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <string>

class IZNModuleCtrlr;
class PCController;
class TYLHost;
class VemoTabbedWidget;
class ZNCoreStackBundle;
class ZNCoreStackNode;
class ZNCoreStackPaneCtrlr;

// What the module view gives a sub-view when the user picks its tab.
struct ActivationContext
{
    PCController *controller = nullptr;
    TYLHost *host = nullptr;
    VemoTabbedWidget *tabs = nullptr;
    // The persona the editor shows at the moment of the pick.
    std::string currentPersonaID;
};

class PCSubView : public CBaseCore
{
public:
    // The source name failures are logged under.
    static constexpr const char *kLogSource = "Source/Common/Plugin/Process/PCSubView";

    PCSubView();
    ~PCSubView() override;

    // Keeps the containers and the controller and binds the pane
    // controller to the controller's document. 0.
    virtual int attach(VemoPanes *header, VemoPanes *filters, IZNModuleCtrlr *controller);
    virtual int showPanes();
    virtual int hidePanes();
    // Makes the controls widget once (later calls only re-target it) and
    // shows the header container exactly when there is one.
    virtual int showControls(bool createPaneWidgets);
    virtual int addMissingPanes() { return 0; }
    // Panes and registered classes go; reattach brings the classes back.
    virtual int clear();
    // 0 enables everything; any other mode disables the panes.
    virtual void applyEditorMode(int mode);
    virtual int reattach();
    virtual int reload(bool repopulate);
    virtual bool isGroup(const QString &name) const;
    virtual int removePaneForNode(ZNCoreStackNode *node);
    virtual void refreshPanesForNode(ZNCoreStackNode *node);
    virtual int applyBundle(ZNCoreStackBundle *bundle, int index, bool createPaneWidget);
    virtual int moveBundlePane(ZNCoreStackBundle *bundle, int index);
    virtual bool isLocalAdjustments() const { return false; }
    virtual bool isDevelop() const { return false; }
    virtual bool isEffects() const { return false; }
    virtual bool isPortrait() const { return false; }
    virtual bool isNoiseReduction() const { return false; }
    virtual bool isSky() const { return false; }
    virtual int disableControls();
    virtual int enableControls();
    virtual void tabSelected(ActivationContext &context);
    // Module tips: scheduled when the persona comes on show, stopped when
    // it goes, shown on request (force skips the question).
    virtual int didActivate() { return 0; }
    virtual int willDeactivate() { return 0; }
    virtual void showTips(bool force) { (void)force; }
    virtual bool isControlsPaneSelectable() const { return false; }
    virtual QWidget *createControlsWidget(ZNCoreStackPaneCtrlr *paneCtrlr)
    {
        (void)paneCtrlr;
        return nullptr;
    }
    virtual void updateControlsWidget(ZNCoreStackPaneCtrlr *paneCtrlr) { (void)paneCtrlr; }

    // Switches to the persona when another one is on show, sets the reset
    // tooltip and the host's "Filters" tab.
    void activateForPersona(ActivationContext &context);
    void setSoloPaneEnabled(bool enabled);
    // Marks the pane of the target bundle (null: none) as the target.
    void markTargetBundle(ZNCoreStackBundle *target);
    void updatePanes();

    ZNCoreStackPaneCtrlr *paneCtrlr() const { return mPaneCtrlr; }
    VemoPanes *filterPanes() const { return mFilterPanes; }
    VemoPanes *headerPanes() const { return mHeaderPanes; }
    int panelIndex() const { return mPanelIndex; }
    QWidget *controlsWidget() const { return mControlsWidget; }
    const std::string &personaID() const { return mPersonaID; }
    QString tabName() const { return mTabName; }
    QString resetName() const { return mResetName; }
    CFStringRef pluginID() const { return mPluginID; }
    CFStringRef analyticsEvent() const { return mAnalyticsEvent; }
    bool showFiltersTab() const { return mShowFiltersTab; }
    QString groupName() const { return mGroupName; }
    IZNModuleCtrlr *controller() const { return mController; }
    bool panesShown() const { return mPanesShown; }
    bool populated() const { return mPopulated; }

protected:
    int logFailure(int code, int line) const;
    // The editor's controller behind mController; null for another module.
    PCController *editorController() const;

    ZNCoreStackPaneCtrlr *mPaneCtrlr = nullptr;
    // The view owns the containers; they may go before the sub-view.
    QPointer<VemoPanes> mFilterPanes;
    QPointer<VemoPanes> mHeaderPanes;
    int mPanelIndex = 0;
    // Made once and kept for the sub-view's life.
    QPointer<QWidget> mControlsWidget;
    std::string mPersonaID;
    QString mTabName;
    QString mResetName;
    CFStringRef mPluginID = nullptr;
    CFStringRef mAnalyticsEvent = nullptr;
    bool mShowFiltersTab = false;
    QString mGroupName;
    IZNModuleCtrlr *mController = nullptr;
    bool mPanesShown = false;
    bool mPopulated = false;
};
