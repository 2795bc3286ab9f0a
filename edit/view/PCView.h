#pragma once

// The edit module's view: the editor's part of the main window's right
// panel and its switchboard between the editor controller, the host and the
// persona sub-views ("panels").
//
// - A registry of panels keyed by persona id (byte-wise order), one
//   reference each, and the current panel.
// - The right-hand container: a persona tab widget with one page per
//   registered persona (Develop, Local, Effects, Sky, Portrait), or, in the
//   noise-reduction product, one page without tabs. Pages are built once,
//   before the first activation; a panel registered later gets no page.
// - The lifecycle (attach, activate, create, show, hide, remove,
//   deactivate, teardown), the routing of filter-stack and document-model
//   changes to the panel that owns the changed group, and the mask tools
//   and edit modes.
// - The view commands of the main window: zoom, preview modes, backgrounds,
//   done and cancel, the clipping key, the mask question, and the settling
//   of the noise reduction's region of interest after pans and resizes.
//
// Results are status codes: 0 success, 1007 cancelled (passed on, never
// logged); any other code is logged where it is met and returned. Commands
// that need the host (or the controller or emitter) and find none log 1003
// and do nothing. GUI thread only.

#include "edit/controller/PCDeferredJobMgr.h"
#include "platform/tyl/IZNModuleView.h"
#include "platform/widgets/VemoTabbedWidget.h"

#include <QtWidgets/QDockWidget>

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtGui/QCursor>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class IZNHostConfig;
class IZNModuleCtrlr;
class PCController;
class PCDocModelChangeMsg;
class PCEmitter;
class PCSubView;
class PCToolController;
class PCViewLayers;
class QDockWidget;
class QKeyEvent;
class QVBoxLayout;
class QWidget;
class TYLHost;
class VemoPanes;
class VemoScrollArea;
class VemoTabbedWidget;
class ZNCoreStackBundle;
class ZNCoreStackChangeMsg;
class ZNCoreStackCtrlr;
class ZNCoreStackNode;
class ZNCoreViewController;
class ZNDelayedTimer;

// One persona's page of the right panel: the fixed panes on top (the
// persona's overall-settings pane) and, below them, the scrolled filter
// panes.
struct PCPersonaPage
{
    QPointer<QWidget> page;
    QPointer<VemoPanes> fixedPanes;
    QPointer<VemoScrollArea> scrollArea;
    QPointer<VemoPanes> scrolledPanes;
};

// Builds a persona page under parent, its objects named after the tab.
PCPersonaPage buildOverallSettingsArea(QWidget *parent, const QString &tabName);

class PCView : public IZNModuleView, public IPCDeferredJobsCanRun
{
    Q_OBJECT
public:
    // The source name failures are logged under.
    static constexpr const char *kLogSource = "Source/Common/Plugin/Process/PCView";

    // Persona indexes of the pages.
    enum Persona : int {
        kPersonaDevelop = 0,
        kPersonaEffects = 1,
        kPersonaPortrait = 4,
        kPersonaLocal = 5,
        kPersonaHushline = 6,
        kPersonaSky = 7,
    };
    // Display modes of the host's preview.
    static constexpr uint32_t kDisplaySingle = 0x6453696E;          // 'dSin'
    static constexpr uint32_t kDisplaySideBySideH = 0x64534248;     // 'dSBH'
    static constexpr uint32_t kDisplaySplitH = 0x64537048;          // 'dSpH'
    static constexpr uint32_t kDisplaySideBySideV = 0x64534256;     // 'dSBV'
    static constexpr uint32_t kDisplaySplitV = 0x64537056;          // 'dSpV'
    // Zoom stops.
    static constexpr uint32_t kZoom100 = kZNPreviewZoom100;
    static constexpr uint32_t kZoomActual = kZNPreviewZoomActual;
    static constexpr uint32_t kZoom50 = kZNPreviewZoom50;
    static constexpr uint32_t kZoom25 = kZNPreviewZoom25;
    static constexpr uint32_t kZoomFit = kZNPreviewZoomFit;
    // Mask display modes that show the preview.
    static constexpr int kMaskModeGrey = 0x636D5347;     // 'cmSG'
    static constexpr int kMaskModeOverlay = 0x636D534F;  // 'cmSO'
    // How long pans, zooms and resizes settle before the slider, the title
    // and the noise reduction's region follow.
    static constexpr int kZoomSyncDelay = 500;
    // Settings read.
    static constexpr const char *kSplitScreenKey = "DenoiseAIEnableSplitScreen";
    static constexpr const char *kSoloModeKey = "SoloMode";

    explicit PCView(const std::string &defaultPanelName, QObject *parent = nullptr);
    ~PCView() override;

    // The controller that made the view (not counted); it answers the
    // product questions before a controller is attached.
    void setController(PCController *owner) { mOwner = owner; }

    // ---- Registry (persona pages and tabs in PCView.cpp).
    // Files the panel under its own name, one reference taken. 1026 for
    // none; a second panel under a name replaces the first.
    int registerPanel(PCSubView *panel);
    void addSubView(PCSubView *panel) { registerPanel(panel); }
    PCSubView *panelNamed(const std::string &name) const;
    PCSubView *currentPanel() const { return panelNamed(mCurrentPanelName); }
    PCSubView *currentSubView() const { return currentPanel(); }
    // The first panel, in name order, that handles the group; null.
    PCSubView *panelForGroup(const QString &groupID) const;
    PCSubView *subViewForGroup(const QString &groupID) const { return panelForGroup(groupID); }
    int currentPanelPersona() const;
    const std::string &currentPanelName() const { return mCurrentPanelName; }
    const std::string &personaID() const { return mCurrentPanelName; }
    const std::map<std::string, PCSubView *> &panels() const { return mPanels; }
    // 1016 for a name without panel (the current panel kept).
    int selectPanel(const std::string &name);
    // The controller's persona switch: selectPanel for a persona with a
    // panel; a persona without one only becomes the current name (0).
    int switchToPersona(const std::string &name);
    void selectTabForPlugin(const std::string &name);

    // ---- Structure.
    // Builds the right-hand container and adds it to the host's right
    // panel; once, before the first activation.
    int buildRightPanel(TYLHost *host);
    int buildPersonaPages(QWidget *parent);
    VemoTabbedWidget *personaTabs() const { return mPersonaTabs; }
    const std::map<int, PCPersonaPage> &personaPages() const { return mPersonaPages; }
    QWidget *rightContainer() const { return mRightContainer; }
    QWidget *panelContainer() const { return mRightContainer; }
    QWidget *personaStack() const { return mPersonaStack; }
    // The pane containers of a persona page; null without that page.
    VemoPanes *headerPanes(int persona) const;
    VemoPanes *filterPanes(int persona) const;

    // ---- Tabs (nothing without the tab widget).
    void selectDevelopTab();
    void selectLocalAdjustmentsTab() override;
    void selectPortraitTab() override;
    virtual void selectSkyTab();
    bool isSkyTabActive() const;
    void preparePortraitPanel();
    void prepareSkyPanel();
    void scrollToPaneOfBundle(ZNCoreStackBundle *bundle);

    // ---- Layers pane.
    void nestLayersPane(QWidget *inLayersPane) override;
    void unnestLayersPane() override;
    void unnestLayersPane(QWidget *inLayersPane);
    void setLayersPaneVisible(bool visible);
    void setLayersPaneExpanded(bool expanded);
    bool layersPaneExpanded() const;
    PCViewLayers *layers() const { return mLayers; }

    // ---- Panels.
    void setSoloPanes(bool solo);
    void setSoloMode(bool solo) { setSoloPanes(solo); }
    void presentPaneTarget(ZNCoreStackBundle *target);

    // ---- Lifecycle (PCViewLifecycle.cpp).
    // 1005 without a controller (nothing changed).
    virtual int attachController(PCController *controller, QObject *parent);
    // Attaches every panel to its page and the module controller without
    // the rest of attachController; a panel without a page gets one of its
    // own, outside the right panel (for a view that was never built).
    int attachSubViews(IZNModuleCtrlr *controller);
    virtual void teardown(bool final);
    void shutdown(bool final) { teardown(final); }
    virtual int activate(const std::string &pluginID);
    virtual int deactivate();
    int deactivationResult() const { return 0; }
    virtual int createPanels();
    virtual int showPanels(TYLHost *host);
    virtual int hidePanels(TYLHost *host);
    virtual int removePanels();
    int rebindPanels(ZNCoreStackCtrlr *stackController);
    int docModelDidChange() { return rebindPanels(nullptr); }
    int resetPanels(bool flag);
    int reloadPanels(bool migrated) { return resetPanels(migrated); }
    int handleDocModelChange(const PCDocModelChangeMsg &msg);
    void updateMaskToolsForTarget(ZNCoreStackNode *node);
    void setEditMode(int mode);
    void setEditorMode(int mode) { setEditMode(mode); }
    int updatePanesFor(const QString &groupID, ZNCoreStackNode *node);
    int insertPaneFor(const QString &groupID, ZNCoreStackNode *node, int index);
    int removePaneFor(const QString &groupID, ZNCoreStackNode *node);
    int movePaneFor(const QString &groupID, ZNCoreStackNode *node, int index);

    bool panelsCreated() const { return mPanelsCreated; }
    bool isActive() const { return mActive; }
    bool panelsShown() const { return mPanelsShown; }
    int editorMode() const { return mEditMode; }
    PCController *attachedController() const { return mController; }
    TYLHost *host() const { return mHost; }

    // ---- Commands (PCViewCommands.cpp).
    QWidget *mainWindow();
    bool toolOptionsBarAutoHidden();
    QCursor toolCursor();
    void setToolCursor(const QCursor &cursor);
    // Where the before and the after image of the current display mode
    // show: 8 left, 16 top, 2 right, 4 bottom, 1 the whole view.
    int previewRegion();
    int comparisonRegion();
    virtual void showMask();
    // The keep-or-replace question before a preset goes over a masked
    // filter; true keeps the mask.
    virtual bool askKeepMask();
    // The magnification a zoom stop stands for (0 fits; unknown stops fit).
    static double magnificationForZoomStop(uint32_t stop);
    // The region-of-interest settling timer; a test may put in its own.
    ZNDelayedTimer *zoomSyncTimer() const { return mZoomSyncTimer.get(); }
    void setZoomSyncTimer(std::unique_ptr<ZNDelayedTimer> timer);
    bool viewResizing() const { return mViewResizing; }
    // Where the view reads the mouse buttons being held; a test can hold
    // one without a pointer.
    void setMouseButtonsSource(std::function<Qt::MouseButtons()> source) { mMouseButtons = std::move(source); }
    QDockWidget *undoDockWidget() const { return mUndoDockWidget; }
    QDockWidget *overrideUndoDockWidget() const { return mOverrideUndoDockWidget; }

    // ---- IPCDeferredJobsCanRun.
    Q_INVOKABLE bool canRunDeferredJobs() override;

public slots:
    void zoomFitSlot() override;
    void setPreviewZoomSlot(ZNPreviewZoomStop inZoomStop) override;
    void zoomInSlot() override;
    void zoomOutSlot() override;
    void zoomActualSizeSlot() override;
    void onPreviewButtonSlot();
    void onBlackBackgroundSlot() override;
    void onDarkGrayBackgroundSlot() override;
    void onLightGrayBackgroundSlot() override;
    void onWhiteBackgroundSlot() override;
    void applySlot() override;
    void cancelSlot() override;
    void onPreviewToggle() override;
    void onTogglePreviewCompareMode() override;
    void onTogglePreviewMapMode() override;
    void onToggleSoloModeSlot();
    int stackModelDidChange(ZNCoreStackChangeMsg *inMsg);
    void debugCreateUndoDockWidget() override;
    void debugCreateOverrideUndoDockWidget() override;
    void onDocLoaded() override;
    void setForceNewlyCreatedPanelOpen(bool inState);
    void toggleAutoHideToolOptionsBar() override;
    void setPreviewEnabled(bool inEnabled, bool inShowPopup) override;
    virtual void onPreviewModeSingle();
    virtual void onPreviewModeLeftRight();
    virtual void onPreviewModeLeftRightSplit();
    virtual void onPreviewModeTopBottom();
    virtual void onPreviewModeTopBottomSplit();
    virtual void onMaskModeAltered(int inMode);
    void onZoomSliderPressed();
    void onZoomSliderMoved(int inValue);
    void onZoomSliderReleased();
    void onZoomSliderDidStep(int inValue);
    void onKeyPressedEvent(QKeyEvent *inKeyEvent);
    void onKeyReleaseEvent(QKeyEvent *inKeyEvent);
    void onROIChangedRI();
    void stackTabSelected(const QString &inTabName);
    void onViewWillResize(int inWidth, int inHeight);
    void onViewDidResize(int inWidth, int inHeight);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int regionOfDisplayMode(int horizontal, int vertical);
    // ---- Helpers shared by the three sources.
    int fail(int code, int line) const;
    // Logs 1003 when host is null; true when it is there.
    bool requireHost(int line) const;
    const IZNHostConfig *hostConfig() const;
    bool layersAllowed() const;
    bool singleToolProduct() const;
    bool hushlineProduct() const;
    ZNCoreViewController *viewController() const;
    QWidget *previewWidget() const;
    // The timer's callback: false while a mouse button is held.
    bool syncZoomAfterROIChange();
    bool mouseButtonsHeld() const;
    void beginROIChange();
    void setHostDisplayMode(uint32_t mode);
    void setBackground(int which, bool needsController);
    void targetingLog(const QString &line) const;
    void connectViewSignals();
    void disconnectViewSignals();

    PCController *mOwner = nullptr;
    PCController *mController = nullptr;
    PCToolController *mToolController = nullptr;
    PCEmitter *mEmitter = nullptr;
    TYLHost *mHost = nullptr;
    QPointer<QWidget> mMainWindow;
    std::string mCurrentPanelName;
    std::map<std::string, PCSubView *> mPanels;
    QPointer<QDockWidget> mUndoDockWidget;
    QPointer<QDockWidget> mOverrideUndoDockWidget;
    QPointer<VemoTabbedWidget> mPersonaTabs;
    std::map<int, PCPersonaPage> mPersonaPages;
    QPointer<QWidget> mRightContainer;
    QVBoxLayout *mRightLayout = nullptr;
    QPointer<QWidget> mPersonaStack;
    // Holds the pages made by attachSubViews for a view never built.
    std::unique_ptr<QWidget> mDetachedPages;
    PCViewLayers *mLayers = nullptr;
    bool mPanelsCreated = false;
    bool mViewResizing = false;
    bool mActive = false;
    bool mPanelsShown = false;
    int mEditMode = 0;
    int mTabSelectionDepth = 0;
    std::unique_ptr<ZNDelayedTimer> mZoomSyncTimer;
    QList<QMetaObject::Connection> mActiveConnections;
    QPointer<QWidget> mFilteredPreview;
    QPointer<ZNCoreViewController> mConnectedViewController;
    std::function<Qt::MouseButtons()> mMouseButtons;
};
