#pragma once

// The host interface: everything the modules, their tool controllers and the
// module manager may ask of the main window. The main window implements it;
// modules never see the window's class. The interface lives as long as the
// window, and every operation runs on the GUI thread.
//
// Three sections:
//  1. the operations, in slot order. Each has a safe default (nothing, null,
//     false, 0) so that a test host overrides only what it records; the main
//     window overrides every one of them.
//  2. other names the modules call the same operations by. They are not
//     virtual: a host overrides the operation of section 1, and every name
//     of that operation reaches it.
//  3. the few requests that have no operation of their own in section 1,
//     virtual with a safe default; the main window overrides those for
//     which it has the widgets.
//
// Getters of widgets and members return null while the widget or member
// does not exist; operations on a missing widget do nothing.

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QColor>

#include <cstdint>
#include <functional>

class CBaseCore;
class IZNPreferences;
class ITYLModuleOverflowContext;
class QAction;
class QMenu;
class QObject;
class QStackedWidget;
class QToolButton;
class QWidget;
class TYLAssetMgr;
class TYLBreadcrumbBar;
class TYLCursorChanger;
class TYLFilmstrip;
class TYLNavigatorCtrlr;
class TYLToolCtrlrBase;
class TYLToolManager;
class VemoBackgroundProgressWidget;
class VemoButton;
class VemoCheckBox;
class VemoGridViewSliderWidget;
class VemoMaskPreviewWidget;
class VemoOverlayProgressWidget;
class VemoPanes;
class VemoPresetBrowserFacade;
class VemoTobIconButton;
class VemoViewModeWidgetWithPopup;
class VemoVToolbar;
class VemoZoomSliderWidget;
class ZNBackgroundTaskMgr;
class ZNCoreView;
class ZNCoreViewController;
class ZNCoreViewControllerNav;
class ZNExploreKey;
struct TYLExportItem;
struct TYLStartupGreetingContext;

class TYLHost
{
public:
    // Module view modes (setModuleViewMode).
    enum ModuleViewMode : int {
        kModuleViewGrid = 0,
        kModuleViewDetail = 1,
        kModuleViewCompare = 2,
        kModuleViewMap = 3,
        kModuleViewEdit = 4,
        kModuleViewResize = 5,
        kModuleViewHome = 6,
    };
    // Utility toolbar areas: the top of the right bumper, the bottom of the
    // left and right bumpers, the left and right footers.
    enum UtilityArea : int {
        kUtilityTop = 0,
        kUtilityLeftBottom = 1,
        kUtilityRightBottom = 2,
        kUtilityLeftFooter = 3,
        kUtilityRightFooter = 4,
    };
    // Actions of finishEditing.
    enum FinishAction : int { kFinishCancel = 1, kFinishDone = 2 };
    // The single-view display mode, 'dSin'.
    static constexpr uint32_t kDisplayModeSingle = 0x6453696E;

    // A group of tool-well buttons, each with the tool-options widget that
    // its click shows (may be null).
    using ToolWellButtons = QList<QPair<QToolButton *, QWidget *>>;

    // ---- 1. Operations, in slot order.

    // Destroying a host destroys the main window.
    virtual ~TYLHost() = default;

    // The main window, the parent of the modules' pages and dialogs.
    virtual QWidget *mainWindow() { return nullptr; }
    virtual QString productName() const { return QString(); }
    virtual void updateWindowTitle() {}
    virtual bool isAnalyticsEnabled() const { return false; }
    // Registers the menu and appends it to the menu bar; returns its menu
    // action.
    virtual QAction *addMenu(QMenu *menu) { return nullptr; }
    virtual void removeMenu(QMenu *menu) {}

    // Arranges the window's stacks, panels and footer for the mode
    // (ModuleViewMode); other values change only the common widgets.
    virtual void setModuleViewMode(int mode, bool filmstripAvailable) {}
    // The view that shows a mode: grid, preview, map or home.
    virtual QWidget *viewForModuleViewMode(int mode) { return nullptr; }
    virtual int moduleViewMode() const { return -1; }
    virtual ZNCoreViewController *activeViewController() { return nullptr; }
    virtual ZNCoreViewControllerNav *navigatorViewController() { return nullptr; }
    virtual ZNCoreView *compareView() { return nullptr; }
    virtual VemoPanes *browsePanes() { return nullptr; }
    virtual VemoPresetBrowserFacade *presetBrowserFacade() { return nullptr; }
    virtual VemoPresetBrowserFacade *filterBrowserFacade() { return nullptr; }
    virtual TYLFilmstrip *filmstrip() { return nullptr; }
    virtual TYLBreadcrumbBar *breadcrumbBar() { return nullptr; }
    // The active module's "More" menu decisions; null removes them.
    virtual void setModuleOverflowContext(ITYLModuleOverflowContext *context) {}

    // Panels and the left panel's tabs (addressed by their keys).
    virtual void setLeftPanelVisible(bool visible) {}
    virtual void setMiddlePanelVisible(bool visible) {}
    virtual void setRightPanelVisible(bool visible) {}
    virtual void addLeftTab(const QString &key, const QString &title, QWidget *page, bool primary) {}
    virtual void removeLeftTab(const QString &key) {}
    virtual void setLeftTabVisible(const QString &key, bool visible) {}
    // Collapsible tabs fold as the stored presets-panel state says.
    virtual void setLeftTabsCollapsible(bool collapsible) {}
    virtual bool isLeftTabSelected(const QString &key) const { return false; }
    virtual void selectLeftTab(const QString &key) {}
    // True when the tab is selected already; otherwise selects it when it is
    // visible.
    virtual bool selectLeftTabIfVisible(const QString &key) { return false; }
    virtual QString selectedLeftTab() const { return QString(); }
    // Connects the tab widget's selection signal (with the tab's key) to the
    // receiver's slot, given as a SLOT() string.
    virtual bool connectLeftTabSelected(QObject *receiver, const char *slot) { return false; }
    virtual bool disconnectLeftTabSelected(QObject *receiver, const char *slot) { return false; }
    virtual QStackedWidget *rightPanelStack() { return nullptr; }
    virtual QWidget *rightBrowsePage() { return nullptr; }
    virtual QWidget *rightEditPage() { return nullptr; }
    virtual QWidget *rightResizePage() { return nullptr; }
    virtual QWidget *leftPanel() { return nullptr; }
    virtual QWidget *middlePanel() { return nullptr; }
    virtual QWidget *mainPanel() { return nullptr; }
    virtual void reservedHookA() {}
    virtual void reservedHookB() {}

    // Footer and navigator widgets.
    virtual VemoViewModeWidgetWithPopup *viewModeWidget() { return nullptr; }
    virtual VemoGridViewSliderWidget *gridViewSlider() { return nullptr; }
    virtual int reservedHookC() { return 0; }
    virtual QWidget *navigatorRatingWidget() { return nullptr; }
    virtual QWidget *navigatorLikeDislikeWidget() { return nullptr; }
    virtual QWidget *navigatorColorLabelButton() { return nullptr; }
    virtual VemoMaskPreviewWidget *maskPreviewWidget() { return nullptr; }
    virtual VemoCheckBox *compareLockPanZoomCheckbox() { return nullptr; }
    virtual VemoButton *compareSyncButton() { return nullptr; }
    virtual VemoButton *compareAlignButton() { return nullptr; }
    virtual VemoTobIconButton *compareFocusMeterButton() { return nullptr; }
    virtual VemoBackgroundProgressWidget *backgroundProgressControls() { return nullptr; }
    virtual VemoOverlayProgressWidget *previewOverlayProgressWidget() { return nullptr; }
    virtual void setBackgroundProgressVisible(bool visible) {}
    virtual ZNBackgroundTaskMgr *backgroundTaskMgr() { return nullptr; }

    // The secondary display window. The callback is told true after the
    // window showed and false after it hid.
    virtual void setSecondaryWindowCallback(std::function<void(bool)> callback) {}
    virtual void setSecondaryDisplayVisible(bool visible) {}
    virtual bool isSecondaryWindowVisible() const { return false; }
    virtual void setSecondaryWindowFullScreen(bool fullScreen) {}
    virtual bool isSecondaryWindowFullScreen() const { return false; }

    // Splitter and side panels; the expanded states are stored per module
    // group.
    virtual void saveHorizontalSplitterSizes() {}
    virtual void restoreHorizontalSplitterSizes() {}
    virtual void setSidePanelsExpanded(bool expanded) {}
    virtual bool isLeftPanelExpanded() const { return true; }
    virtual void setLeftPanelExpanded(bool expanded) {}
    virtual bool isRightPanelExpanded() const { return true; }
    virtual void setRightPanelExpanded(bool expanded) {}
    virtual void toggleMinimizeScreen() {}
    virtual void toggleZoomScreen() {}
    virtual void toggleFullScreen() {}
    virtual bool isFullScreen() const { return false; }
    virtual void toggleMaskMode() {}

    // Tool wells of the active module. A group's buttons are styled as one
    // row; the label goes on the last (or only) button.
    virtual void addToolWellButtons(const ToolWellButtons &buttons, const QString &label) {}
    virtual void removeToolWellButtons(const ToolWellButtons &buttons) {}
    // One button that opens the group as a sub-toolbar.
    virtual void addNestedToolWellButton(const ToolWellButtons &buttons, const QString &label) {}
    virtual void removeNestedToolWellButton(const ToolWellButtons &buttons) {}
    virtual void setCurrentToolOptions(QWidget *toolOptions) {}
    virtual void setBreadcrumbBarVisible(bool visible) {}
    virtual void setToolsEnabledWithoutDocument(bool enabled) {}
    // Utility toolbars by UtilityArea; another area adds nothing. An index
    // past the end appends.
    virtual void addUtilityToolButton(QToolButton *button, int area) {}
    virtual void insertUtilityToolButton(QToolButton *button, int area, int index) {}
    virtual void removeUtilityToolItem(QWidget *item, int area) {}
    // Whether tool-well buttons show their text (stored).
    virtual bool showsToolButtonText() const { return true; }
    virtual void setToolButtonTextShown(bool shown) {}
    virtual bool isRightBumperVisible() const { return true; }
    virtual void setRightBumperVisible(bool visible) {}

    // The mask display and its buttons.
    virtual void connectMaskModeButton() {}
    virtual void reservedHookD() {}
    virtual void setMaskModeButtonChecked(bool checked) {}
    virtual void setMaskModeButtonEnabled(bool enabled) {}
    // record: remember the choice in the settings and count it.
    virtual void setShowMask(bool show, bool record) {}
    virtual bool showMask() const { return false; }

    // Soft proofing.
    virtual void setSoftProofEnabled(bool enabled) {}
    virtual void toggleSoftProof() {}
    virtual bool isSoftProofEnabled() const { return false; }
    virtual void setSoftProofProfile(const QString &profileName) {}
    virtual QString softProofProfile() const { return QString(); }
    // 1 perceptual, 2 relative.
    virtual void setSoftProofIntent(int intent) {}
    virtual int softProofIntent() const { return 0; }
    virtual void setSoftProofSimulatePaperAndInk(bool simulate) {}
    virtual bool softProofSimulatePaperAndInk() const { return false; }
    virtual void setSoftProofGamutCheck(bool check) {}
    virtual bool softProofGamutCheck() const { return false; }

    // Clipping and focus peaking; at most one of them and the mask is on.
    virtual void setClippingEnabled(bool enabled) {}
    virtual bool isClippingEnabled() const { return false; }
    virtual void setFocusPeakingEnabled(bool enabled) {}
    virtual bool isFocusPeakingEnabled() const { return false; }

    // The preview: edited (on) or unedited (off), display mode, background.
    virtual void connectPreviewButtons() {}
    virtual void disconnectPreviewButtons() {}
    virtual void updatePreviewButton(bool on, bool updateOverlay) {}
    virtual void setPreviewButtonEnabled(bool enabled) {}
    virtual void setPreviewMode(bool on) {}
    virtual bool previewMode() const { return true; }
    // A four-character code ('dSin' single view).
    virtual uint32_t displayMode() const { return kDisplayModeSingle; }
    virtual void setDisplayMode(uint32_t mode, bool flag) {}
    // An invalid colour goes back to the default.
    virtual void setPreviewBackgroundColor(const QColor &color) {}
    virtual QColor previewBackgroundColor() const { return QColor(); }
    virtual bool applyLensCorrectionToRaw() const { return false; }
    virtual bool clippingEnabled() const { return false; }
    // Only while the active module has an open document.
    virtual void enableClippingMask(bool enabled) {}
    virtual bool focusPeakingEnabled() const { return false; }
    virtual void enableFocusPeakingMask(bool enabled) {}
    virtual TYLCursorChanger *cursorChanger() { return nullptr; }

    // Finishing and the active module's tools.
    // FinishAction; the module manager's outcome.
    virtual int finishEditing(int action) { return 0; }
    virtual void setFinishButtonsAndModulesEnabled(bool enabled) {}
    virtual void checkToolWellButton(QToolButton *button, bool silently) {}
    // A four-character tool id.
    virtual void clickToolWellButton(uint32_t toolId) {}
    // A reference-counted object a module leaves with the window; held
    // (retained) until replaced.
    virtual CBaseCore *moduleObject() { return nullptr; }
    virtual void setModuleObject(CBaseCore *object) {}

    // Help, preferences and the application's dialogs.
    virtual void showAbout() {}
    virtual void checkForUpdates(bool interactive) {}
    virtual void installPlugins() {}
    // page: 3 system, 5 cloud sync, 6 auto mark, anything else the first
    // page. 0.
    virtual int showPreferences(int page) { return 0; }
    virtual void showUserGuide() {}
    virtual void showHelpCenter() {}
    virtual void showVideoTutorials() {}
    virtual void showModuleTips() {}
    virtual void provideFeedback() {}
    virtual int showLog() { return 0; }
    // Deferred while a progress runs; the context's finished action runs
    // once the greeting is done with.
    virtual void showGreeting(int kind, const TYLStartupGreetingContext &greeting, bool force) {}
    virtual void showShortcutsDialog() {}
    virtual void queryAnalyticsPrivacy() {}
    virtual TYLAssetMgr *assetManager() { return nullptr; }
    virtual TYLToolManager *activeToolManager() { return nullptr; }
    // Adds a module's page to the module stack under its environment (a
    // TYLPluginEnvironment). 0 on success.
    virtual int addEnvironmentPage(int environment, QWidget *page) { return 0; }
    // 0, or the export's failure (reported to the user unless it is 1007).
    virtual int exportPhotos(const QList<TYLExportItem> &items, int unused, bool offerPresets) { return 0; }
    virtual void printPhotos(const QList<ZNExploreKey> &keys) {}
    // Shows the module (or personality) of the id, as its button would.
    virtual void switchToPluginSlot(const QString &pluginOrPersonalityID) {}

    // Usage statistics, by analytics feature name.
    virtual void trackFeature(const QString &feature) {}
    virtual void trackFeatureOncePerRun(const QString &feature) {}
    virtual int trackFeatureStart(const QString &feature) { return 0; }
    virtual int trackFeatureStop(const QString &feature) { return 0; }
    virtual void trackFeatureValue(const QString &feature, int value) {}

    virtual void restoreUserData() {}
    virtual void backupUserData() {}
    virtual void showExactoBrushHelp() {}
    virtual void testCrashReport() {}
    virtual void importPresets() {}
    virtual void exportPresetCategory(const QString &category, const QString &destination) {}
    // The folder where edited copies go; empty when none is set.
    virtual QString editOptionsFolder() const { return QString(); }
    virtual bool canWriteToPath(const QString &path) const { return false; }
    virtual void addCOBPageWidget(QWidget *widget) {}
    virtual void removeCOBPageWidget(QWidget *widget) {}
    // The application's settings for framework objects.
    virtual IZNPreferences *settingsWrapper() { return nullptr; }
    virtual void setFinishButtonsWidgetEnabled(bool enabled) {}
    // Whether the widget lies in the module's working area (outside the
    // progress display).
    virtual bool isInMainArea(QWidget *widget) const { return false; }
    virtual VemoVToolbar *editToolWell() { return nullptr; }
    virtual int reservedHookE() { return 0; }
    // true: the reset button resets everything, false: one layer.
    virtual void setResetButtonMode(bool resetAll) {}
    // The Done, Cancel and Reset All buttons.
    virtual void setFinishButtonsEnabled(bool enabled) {}
    virtual void setResetButtonEnabled(bool enabled) {}
    // 0 while no tool restricts the window, 1 to 7 while one does.
    virtual void setEditingMode(int mode) {}
    virtual TYLNavigatorCtrlr *navigatorCtrlr() { return nullptr; }
    virtual VemoZoomSliderWidget *smoothZoomSlider() { return nullptr; }

    // The tool-options bar over the preview.
    virtual void setToolOptionsBarShown(bool shown) {}
    virtual void setToolOptionsAutoHide(bool autoHide) {}
    virtual bool toolOptionsAutoHide() const { return false; }
    virtual void setToolOptionsDocked(bool docked) {}
    // A module's own mask preview, kept in step with the window's.
    virtual void setModuleMaskPreviewWidget(VemoMaskPreviewWidget *widget) {}
    // After the active module opened or closed a document.
    virtual void documentStateChanged() {}
    virtual void setLeftGroupButtons(const QStringList &titles) {}
    virtual QWidget *leftGroupButton(int index) { return nullptr; }
    virtual void clickLeftGroupButton(int index) {}
    virtual void showCOBPage() {}

    // ---- 2. The same operations under the names modules call them by.

    QWidget *mainWidget() { return mainWindow(); }
    ZNCoreViewController *mainViewController() { return activeViewController(); }
    ZNCoreViewControllerNav *secondViewController() { return navigatorViewController(); }
    VemoPresetBrowserFacade *presetBrowser() { return presetBrowserFacade(); }
    VemoPresetBrowserFacade *presetPane() { return presetBrowserFacade(); }
    TYLFilmstrip *photoBrowser() { return filmstrip(); }
    TYLNavigatorCtrlr *navigator() { return navigatorCtrlr(); }
    TYLNavigatorCtrlr *navigatorController() { return navigatorCtrlr(); }
    QWidget *rightPanel() { return rightEditPage(); }
    QWidget *panelAreaWidget() { return rightResizePage(); }
    QWidget *ratingWidget() { return navigatorRatingWidget(); }
    QWidget *likeDislikeWidget() { return navigatorLikeDislikeWidget(); }
    QWidget *colorButton() { return navigatorColorLabelButton(); }
    VemoZoomSliderWidget *zoomSlider() { return smoothZoomSlider(); }
    VemoZoomSliderWidget *zoomSliderWidget() { return smoothZoomSlider(); }
    IZNPreferences *preferences() { return settingsWrapper(); }
    // Not retained for the caller.
    IZNPreferences *presetSettingsStore() { return settingsWrapper(); }
    TYLToolManager *toolManager() { return activeToolManager(); }
    TYLCursorChanger *activeCursorChanger() { return cursorChanger(); }

    QAction *addModuleMenu(QMenu *menu) { return addMenu(menu); }
    void removeModuleMenu(QMenu *menu) { removeMenu(menu); }

    void setViewMode(int mode, bool filmstripAvailable) { setModuleViewMode(mode, filmstripAvailable); }
    int viewMode() const { return moduleViewMode(); }

    bool isTabSelected(const QString &key) const { return isLeftTabSelected(key); }
    void selectTab(const QString &key) { selectLeftTab(key); }
    void showTab(const QString &key) { selectLeftTabIfVisible(key); }
    void setTabVisible(const QString &key, bool visible) { setLeftTabVisible(key, visible); }
    void setTabsCollapseMode(bool collapsible) { setLeftTabsCollapsible(collapsible); }

    void setBothPanelsVisible(bool visible) { setSidePanelsExpanded(visible); }
    bool isLeftPanelShown() const { return isLeftPanelExpanded(); }
    bool isLeftPanelVisible() const { return isLeftPanelExpanded(); }
    bool leftPanelExpanded() const { return isLeftPanelExpanded(); }
    bool isRightPanelShown() const { return isRightPanelExpanded(); }
    bool isRightPanelVisible() const { return isRightPanelExpanded(); }
    bool isRightBumperShown() const { return isRightBumperVisible(); }
    bool bumperLabelsVisible() const { return showsToolButtonText(); }
    void setBumperLabelsVisible(bool visible) { setToolButtonTextShown(visible); }
    void showBreadcrumbBar(bool visible) { setBreadcrumbBarVisible(visible); }
    bool isModuleWidget(QWidget *widget) const { return isInMainArea(widget); }

    void setDualModeShown(bool shown) { setSecondaryDisplayVisible(shown); }
    bool isDualModeShown() const { return isSecondaryWindowVisible(); }
    void setDualModeFullScreen(bool fullScreen) { setSecondaryWindowFullScreen(fullScreen); }
    bool isDualModeFullScreen() const { return isSecondaryWindowFullScreen(); }

    void addToolGroup(const ToolWellButtons &buttons, const QString &label) { addToolWellButtons(buttons, label); }
    void addNestedToolGroup(const ToolWellButtons &buttons, const QString &label)
    {
        addNestedToolWellButton(buttons, label);
    }

    void setMaskShown(bool show, bool record) { setShowMask(show, record); }
    bool isMaskShown() const { return showMask(); }
    void setClippingMaskOn(bool on) { setClippingEnabled(on); }
    bool isClippingMaskOn() const { return isClippingEnabled(); }
    bool isClippingShown() const { return isClippingEnabled(); }
    void setClippingShown(bool shown) { enableClippingMask(shown); }
    void setFocusPeakingOn(bool on) { setFocusPeakingEnabled(on); }
    bool isFocusPeakingOn() const { return isFocusPeakingEnabled(); }
    bool isFocusMaskShown() const { return isFocusPeakingEnabled(); }

    void installPreviewControls() { connectPreviewButtons(); }
    void installPreviewOverlay() { connectPreviewButtons(); }
    void removePreviewControls() { disconnectPreviewButtons(); }
    void removePreviewOverlay() { disconnectPreviewButtons(); }
    void setPreviewButtonState(bool on, bool updateOverlay) { updatePreviewButton(on, updateOverlay); }
    void setPreviewOn(bool on) { setPreviewMode(on); }
    bool isPreviewOn() const { return previewMode(); }
    bool isPreviewMode() const { return previewMode(); }

    void toggleSoftProofing() { toggleSoftProof(); }
    bool isSoftProofingEnabled() const { return isSoftProofEnabled(); }
    void setSoftProofingProfile(const QString &profileName) { setSoftProofProfile(profileName); }
    QString softProofingProfile() const { return softProofProfile(); }
    QString softProofingProfileName() const { return softProofProfile(); }
    void setSoftProofingIntent(int intent) { setSoftProofIntent(intent); }
    int softProofingIntent() const { return softProofIntent(); }
    void setSimulatePaperAndInk(bool simulate) { setSoftProofSimulatePaperAndInk(simulate); }
    bool simulatePaperAndInk() const { return softProofSimulatePaperAndInk(); }
    void setGamutWarning(bool warn) { setSoftProofGamutCheck(warn); }
    bool gamutWarning() const { return softProofGamutCheck(); }

    void enableDocumentButtons(bool enabled) { setFinishButtonsEnabled(enabled); }
    void enableResetAllButton(bool enabled) { setResetButtonEnabled(enabled); }
    void setModuleControlsEnabled(bool enabled) { setFinishButtonsAndModulesEnabled(enabled); }
    void setEditModeWidgets(int mode) { setEditingMode(mode); }
    void setToolMode(int mode) { setEditingMode(mode); }
    void documentDidOpen() { documentStateChanged(); }

    void setToolOptionsBarAutoHide(bool autoHide) { setToolOptionsAutoHide(autoHide); }
    bool toolOptionsBarAutoHide() const { return toolOptionsAutoHide(); }
    bool isToolOptionsBarAutoHide() const { return toolOptionsAutoHide(); }

    void showKeyboardShortcuts() { showShortcutsDialog(); }
    void showKeyboardShortcutsDialog() { showShortcutsDialog(); }
    void logAnalyticsEvent(const QString &feature) { trackFeature(feature); }
    void trackFeatureCount(const QString &feature, int count) { trackFeatureValue(feature, count); }

    // ---- 3. Requests without an operation of their own.

    // The active module's current tool; null without a tool manager.
    virtual TYLToolCtrlrBase *currentTool() { return nullptr; }
    // Whether the secondary window shows a detail view.
    virtual bool secondaryWindowShowsDetail() const { return false; }
    // The selection commands of the browse view's footer.
    virtual void setSelectionControlEnabled(bool enabled) {}
    // The clipping display while its key is held; nothing is recorded.
    virtual void setTemporaryClipping(bool on) {}
    // The tool wells as a whole.
    virtual void setToolbarEnabled(bool enabled) {}
    // The view-mode buttons and the two size sliders of the footer.
    virtual void setViewControlsEnabled(bool enabled) {}
};
