#pragma once

#include "platform/qtcore/services/IZNShortcutManagerListener.h"
#include "platform/tyl/TYLHost.h"
#include "platform/tyl/TYLNavigatorCtrlr.h"
#include "platform/widgets/VemoFilterBrowser.h"
#include "platform/widgets/VemoMainWindow.h"
#include "platform/widgets/VemoPresetBrowser.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QMap>
#include <QtCore/QMutex>
#include <QtCore/QPoint>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QTimer>

#include <functional>
#include <memory>

class BRCommvoVuvevidoController;
class CBaseCore;
class ELBreadcrumbBar;
class ELCloudConnectControlCenter;
class ELFileOpServiceDelegateShared;
class ELFilmstrip;
class ELGettingStartedToolbox;
class ELMainWindowVolumeChangeListener;
class TYLImageProvider;
class ELModuleOverflowControl;
class ELNavigatorCtrlr;
class ELServicesBridgeFileOpServiceDelegate;
class ELSettings;
class ELSettingsWrapper;
class ELSoftProof;
class ELToolbox;
class ELToolOptionsBarContainer;
class ELToolViewCtrlr;
class EXStylePreviewCtrlr;
class QLabel;
class QScreen;
class VemoDoubleArrowButton;
class VemoFilmstrip;
class VemoMaskPreviewWidget;
class VemoMenuBar;
class VemoPanes;
class VemoPresetBrowserFacade;
class VemoScrollArea;
class VemoWidgetDisplayInfo;
class ZNBackgroundTaskMgr;
class ZNCoreViewController;
class ZNCoreViewControllerNav;
class ZNExploreKey;
class ZNNDModelAdapter;
class ZNNDStylesModelAdapter;
class ZNQtPath;
class ZNQtServer;
class ZNStylesMgr;
struct ELMainWindowUi;
struct ZNQtServerMsg;
class ELOpenInfo;
class QDragEnterEvent;
class QDropEvent;
class QAbstractButton;
class QLabel;
class QToolBar;
class QVBoxLayout;

// The program's one top-level window and host of the modules: the module
// pages, the side panels with their tool wells, the preview with its
// footer, and the filmstrip. Modules reach it only through its host
// interface.
class ELMainWindow : public VemoMainWindow, public IZNShortcutManagerListener, public TYLHost
{
    Q_OBJECT
public:
    // Builds the form and wires it; does not show the window. The background
    // task manager receives the window's two progress displays.
    ELMainWindow(ZNBackgroundTaskMgr *backgroundTaskMgr, ELToolbox *toolbox, QWidget *parent = nullptr);
    ~ELMainWindow() override;

    // The early phase of start-up: title, soft proof, tethering, menu bar,
    // bumper buttons. 0 or the first failing code.
    int initializeUI();
    // The late phase: services, browsers, modules and the local server. The
    // first failing code ends it and is returned; the window counts as
    // launched either way.
    int appDidFinishLaunching();
    // Passes the host configuration's plug-ins flag on to the window's parts.
    void updatePluginsFeature();
    // Stops timers, views and modules so that the window can be deleted.
    void shutdown();
    bool isShuttingDown() const { return m_shuttingDown; }
    // Photos exported since start-up (quick export, the export loop,
    // publishing); logged as "Photos exported: %d" at shutdown.
    void addExportedPhotos(int count) { mPhotosExported += count; }
    int photosExported() const { return mPhotosExported; }
    bool finishedLaunching() const { return mFinishedLaunching; }
    bool isClosing() const { return mClosing; }
    // Set once a close of the window is accepted, cleared when the user
    // declines to quit; while set, local-server requests start nothing.
    void setClosing(bool closing) { mClosing = closing; }

    // The argument list of the last file-open request, as received.
    QStringList lastOpenRequest() const { return m_lastOpenRequest; }
    // The photos opened so far, in order.
    QStringList openedPhotos() const { return m_openedPhotos; }

    ELMainWindowUi *ui() const { return mUi; }
    ZNCoreViewController *viewController() const { return mViewCtrlr; }
    ZNCoreViewControllerNav *navViewController() const { return mNavViewCtrlr; }
    VemoFilmstrip *filmstripWidget() const { return mFilmstripWidget; }
    // The window's own filmstrip object; modules get TYLHost::filmstrip.
    ELFilmstrip *filmstripObject() const { return mFilmstrip; }
    ZNQtServer *server() const { return mServer; }
    ELSoftProof *softProof() const { return mSoftProof; }
    // The window's own navigator controller; modules get
    // TYLHost::navigatorCtrlr.
    ELNavigatorCtrlr *navigatorCtrlrObject() const { return mNavigatorCtrlr; }
    ELToolOptionsBarContainer *toolOptionsBarContainer() const { return mToolOptionsBarContainer; }
    ELModuleOverflowControl *moduleOverflowControl() const { return mModuleOverflowControl; }
    VemoPresetBrowser *presetBrowser() const { return mPresetBrowser; }
    VemoFilterBrowser *filterBrowser() const { return mFilterBrowser; }
    QWidget *environmentPage(const QString &environment) const { return mEnvironmentPages.value(environment); }
    VemoWidgetDisplayInfo *displayInfo() const { return mDisplayInfo; }
    QString displayProfileName() const;
    bool focusPeakingEnabled() const override { return mFocusPeakingEnabled; }
    // Shows or hides the focus-peaking mask and keeps the button in step.
    void enableFocusPeakingMask(bool enabled) override;
    // Whether the current module enables its Sync All command.
    bool syncAllEnabled() const;
    // Makes the browse controller's metadata controls follow the selection.
    void connectMetadataController();
    // Shows or hides the narrow strip along the right edge, while the
    // setting allows it.
    void setRightBumperVisible(bool visible) override;
    // Shows or hides the right strip for the active module, only while the
    // setting allows the strip at all.
    void setRightBumperShown(bool shown);

    // Empties the tile-store folder without following symbolic links: files
    // and links are removed and counted, sub-folders removed after the walk,
    // the folder itself kept. Returns 0.
    static int cleanupTileStore(const QString &folder, int *removedFiles = nullptr);
    // The detail-view cache budget: a quarter of the image-cache share of
    // physical memory, never under 2 GiB.
    static qint64 detailViewCacheBytes(qint64 physicalMemory, double imageCacheMemoryPercent);
    // Whether a configured memory-cache folder may hold the cache.
    static bool acceptsMemoryCacheRoot(bool exists, bool writable, qint64 bytesFree);
    // The tile-store type the image library is configured with.
    static int effectiveTileStoreType(int storedType);
    // Whether the absolute memory limit applies rather than the percentage.
    static bool usesAbsoluteCacheMemory(double absoluteLimit);
    // The view controller's mask-toggle mode for the stored setting.
    static int maskToggleModeForSetting(quint32 setting);
    // The memory-cache root chosen for this start, set by initializePlugins.
    QString memoryCacheRoot() const { return mMemoryCacheRoot; }
    QString tileStoreFolder() const { return mTileStoreFolder; }

    // Converts the presets of the older effects product, once, at the first
    // start of this product.
    void importLegacyEffectsPresets();

    // The image provider held for the modules' host interface; null until
    // one is set. Any thread: the photo builders ask for it from their
    // workers (ELMainWindowImageProvider.cpp).
    std::shared_ptr<TYLImageProvider> imageProvider() const;
    void setImageProvider(std::shared_ptr<TYLImageProvider> provider);
    // The provider of the window that set one last, while that window
    // lives; null otherwise. Any thread; what the photo builders' host
    // loader asks.
    static std::shared_ptr<TYLImageProvider> hostImageProvider();

    // IZNShortcutManagerListener
    void shortcutChanged(const QKeySequence &oldSequence, const QKeySequence &newSequence) override;

    // ---- TYLHost (ELMainWindowHost.cpp; the view modes and the preview's
    // display state in ELMainWindowViewModes.cpp).
    QWidget *mainWindow() override;
    QString productName() const override;
    void updateWindowTitle() override;
    bool isAnalyticsEnabled() const override;
    QAction *addMenu(QMenu *menu) override;
    void removeMenu(QMenu *menu) override;
    void setModuleViewMode(int mode, bool filmstripAvailable) override;
    QWidget *viewForModuleViewMode(int mode) override;
    int moduleViewMode() const override { return mModuleViewMode; }
    ZNCoreViewController *activeViewController() override { return mViewCtrlr; }
    ZNCoreViewControllerNav *navigatorViewController() override { return mNavViewCtrlr; }
    ZNCoreView *compareView() override;
    VemoPanes *browsePanes() override { return mBrowsePanes; }
    VemoPresetBrowserFacade *presetBrowserFacade() override { return mPresetBrowserFacade; }
    VemoPresetBrowserFacade *filterBrowserFacade() override { return mFilterBrowserFacade; }
    TYLFilmstrip *filmstrip() override;
    TYLBreadcrumbBar *breadcrumbBar() override;
    void setModuleOverflowContext(ITYLModuleOverflowContext *context) override;
    void setLeftPanelVisible(bool visible) override;
    void setMiddlePanelVisible(bool visible) override;
    void setRightPanelVisible(bool visible) override;
    void addLeftTab(const QString &key, const QString &title, QWidget *page, bool primary) override;
    void removeLeftTab(const QString &key) override;
    void setLeftTabVisible(const QString &key, bool visible) override;
    void setLeftTabsCollapsible(bool collapsible) override;
    bool isLeftTabSelected(const QString &key) const override;
    void selectLeftTab(const QString &key) override;
    bool selectLeftTabIfVisible(const QString &key) override;
    QString selectedLeftTab() const override;
    bool connectLeftTabSelected(QObject *receiver, const char *slot) override;
    bool disconnectLeftTabSelected(QObject *receiver, const char *slot) override;
    QStackedWidget *rightPanelStack() override;
    QWidget *rightBrowsePage() override;
    QWidget *rightEditPage() override;
    QWidget *rightResizePage() override;
    QWidget *leftPanel() override;
    QWidget *middlePanel() override;
    QWidget *mainPanel() override;
    void reservedHookA() override {}
    void reservedHookB() override {}
    VemoViewModeWidgetWithPopup *viewModeWidget() override;
    VemoGridViewSliderWidget *gridViewSlider() override;
    int reservedHookC() override { return 0; }
    QWidget *navigatorRatingWidget() override;
    QWidget *navigatorLikeDislikeWidget() override;
    QWidget *navigatorColorLabelButton() override;
    VemoMaskPreviewWidget *maskPreviewWidget() override { return mMaskPreviewWidget; }
    VemoCheckBox *compareLockPanZoomCheckbox() override;
    VemoButton *compareSyncButton() override;
    VemoButton *compareAlignButton() override;
    VemoTobIconButton *compareFocusMeterButton() override;
    VemoBackgroundProgressWidget *backgroundProgressControls() override;
    VemoOverlayProgressWidget *previewOverlayProgressWidget() override;
    void setBackgroundProgressVisible(bool visible) override;
    ZNBackgroundTaskMgr *backgroundTaskMgr() override { return mBackgroundTaskMgr; }
    void setSecondaryWindowCallback(std::function<void(bool)> callback) override;
    void setSecondaryDisplayVisible(bool visible) override;
    bool isSecondaryWindowVisible() const override;
    void setSecondaryWindowFullScreen(bool fullScreen) override;
    bool isSecondaryWindowFullScreen() const override;
    void saveHorizontalSplitterSizes() override;
    void restoreHorizontalSplitterSizes() override;
    void setSidePanelsExpanded(bool expanded) override;
    bool isLeftPanelExpanded() const override;
    void setLeftPanelExpanded(bool expanded) override;
    bool isRightPanelExpanded() const override;
    void setRightPanelExpanded(bool expanded) override;
    void toggleMinimizeScreen() override;
    void toggleZoomScreen() override;
    // Ends the browse module's full-screen preview when one shows, else
    // switches the window's own full screen.
    void toggleFullScreen() override;
    bool isFullScreen() const override { return VemoMainWindow::isFullScreen(); }
    void toggleMaskMode() override;
    void addToolWellButtons(const ToolWellButtons &buttons, const QString &label) override;
    void removeToolWellButtons(const ToolWellButtons &buttons) override;
    void addNestedToolWellButton(const ToolWellButtons &buttons, const QString &label) override;
    void removeNestedToolWellButton(const ToolWellButtons &buttons) override;
    void setCurrentToolOptions(QWidget *toolOptions) override;
    void setBreadcrumbBarVisible(bool visible) override;
    void setToolsEnabledWithoutDocument(bool enabled) override;
    void addUtilityToolButton(QToolButton *button, int area) override;
    void insertUtilityToolButton(QToolButton *button, int area, int index) override;
    void removeUtilityToolItem(QWidget *item, int area) override;
    bool showsToolButtonText() const override;
    void setToolButtonTextShown(bool shown) override;
    bool isRightBumperVisible() const override;
    void connectMaskModeButton() override;
    void reservedHookD() override {}
    void setMaskModeButtonChecked(bool checked) override;
    void setMaskModeButtonEnabled(bool enabled) override;
    void setShowMask(bool show, bool record) override;
    bool showMask() const override { return mShowMask; }
    void setSoftProofEnabled(bool enabled) override;
    void toggleSoftProof() override;
    bool isSoftProofEnabled() const override;
    void setSoftProofProfile(const QString &profileName) override;
    QString softProofProfile() const override;
    void setSoftProofIntent(int intent) override;
    int softProofIntent() const override;
    void setSoftProofSimulatePaperAndInk(bool simulate) override;
    bool softProofSimulatePaperAndInk() const override;
    void setSoftProofGamutCheck(bool check) override;
    bool softProofGamutCheck() const override;
    void setClippingEnabled(bool enabled) override;
    bool isClippingEnabled() const override { return mClippingEnabled; }
    void setFocusPeakingEnabled(bool enabled) override;
    bool isFocusPeakingEnabled() const override { return mFocusPeakingEnabled; }
    void connectPreviewButtons() override;
    void disconnectPreviewButtons() override;
    void updatePreviewButton(bool on, bool updateOverlay) override;
    void setPreviewButtonEnabled(bool enabled) override;
    void setPreviewMode(bool on) override;
    bool previewMode() const override { return mPreviewOn; }
    uint32_t displayMode() const override { return mViewMode; }
    void setDisplayMode(uint32_t mode, bool flag) override;
    void setPreviewBackgroundColor(const QColor &color) override;
    QColor previewBackgroundColor() const override;
    bool applyLensCorrectionToRaw() const override;
    bool clippingEnabled() const override { return mClippingEnabled; }
    void enableClippingMask(bool enabled) override;
    TYLCursorChanger *cursorChanger() override;
    int finishEditing(int action) override;
    void setFinishButtonsAndModulesEnabled(bool enabled) override;
    void checkToolWellButton(QToolButton *button, bool silently) override;
    void clickToolWellButton(uint32_t toolId) override;
    CBaseCore *moduleObject() override { return mModuleObject; }
    void setModuleObject(CBaseCore *object) override;
    void showAbout() override;
    void checkForUpdates(bool interactive) override;
    void installPlugins() override;
    int showPreferences(int page) override;
    void showUserGuide() override;
    void showHelpCenter() override;
    void showVideoTutorials() override;
    void showModuleTips() override;
    void provideFeedback() override;
    int showLog() override;
    void showGreeting(int kind, const TYLStartupGreetingContext &greeting, bool force) override;
    void showShortcutsDialog() override;
    void queryAnalyticsPrivacy() override;
    TYLAssetMgr *assetManager() override;
    TYLToolManager *activeToolManager() override;
    int addEnvironmentPage(int environment, QWidget *page) override;
    int exportPhotos(const QList<TYLExportItem> &items, int unused, bool offerPresets) override;
    void printPhotos(const QList<ZNExploreKey> &keys) override;
    void switchToPluginSlot(const QString &pluginOrPersonalityID) override;
    void trackFeature(const QString &feature) override;
    void trackFeatureOncePerRun(const QString &feature) override;
    int trackFeatureStart(const QString &feature) override;
    int trackFeatureStop(const QString &feature) override;
    void trackFeatureValue(const QString &feature, int value) override;
    void restoreUserData() override;
    void backupUserData() override;
    void showExactoBrushHelp() override;
    void testCrashReport() override;
    void importPresets() override;
    void exportPresetCategory(const QString &category, const QString &destination) override;
    QString editOptionsFolder() const override;
    bool canWriteToPath(const QString &path) const override;
    void addCOBPageWidget(QWidget *widget) override;
    void removeCOBPageWidget(QWidget *widget) override;
    IZNPreferences *settingsWrapper() override;
    void setFinishButtonsWidgetEnabled(bool enabled) override;
    bool isInMainArea(QWidget *widget) const override;
    VemoVToolbar *editToolWell() override;
    int reservedHookE() override { return 0; }
    void setResetButtonMode(bool resetAll) override;
    void setFinishButtonsEnabled(bool enabled) override;
    void setResetButtonEnabled(bool enabled) override;
    void setEditingMode(int mode) override;
    TYLNavigatorCtrlr *navigatorCtrlr() override;
    VemoZoomSliderWidget *smoothZoomSlider() override;
    void setToolOptionsBarShown(bool shown) override;
    void setToolOptionsAutoHide(bool autoHide) override;
    bool toolOptionsAutoHide() const override;
    void setToolOptionsDocked(bool docked) override;
    void setModuleMaskPreviewWidget(VemoMaskPreviewWidget *widget) override;
    void documentStateChanged() override;
    void setLeftGroupButtons(const QStringList &titles) override;
    QWidget *leftGroupButton(int index) override;
    void clickLeftGroupButton(int index) override;
    void showCOBPage() override;
    void setTemporaryClipping(bool on) override;
    void setToolbarEnabled(bool enabled) override;
    void setViewControlsEnabled(bool enabled) override;

    // The editing mode last set (setEditingMode); 0 while no tool restricts
    // the window.
    int editingMode() const { return mEditingMode; }
    // The filmstrip's stored expanded state; expanding shows the strip with
    // its stored height, collapsing keeps the height for next time.
    bool isFilmstripExpanded() const;
    void setFilmstripExpanded(bool expanded);
    // The key the current page of the module stack is registered under, or
    // empty.
    QString currentEnvironment() const;
    // The key of a TYLPluginEnvironment in the environment map.
    static QString environmentKey(int environment);
    // Gives the view controller the display flags and the soft proof; also
    // run when the display profile or the screen changes.
    void applySoftProof();
    // Enables what needs an open document (or the tools-without-document
    // flag) and sets the panel arrows.
    void updateModuleButtonsEnabled();
    // The bumpers fit their widest tool button.
    void updateToolWellWidths();
    // Stored sizes of the panel splitter as they are restored: with three
    // sizes the two side panels are raised to multiples of 8 at the expense
    // of the right one; other lists are returned unchanged.
    static QList<int> alignedHorizontalSplitterSizes(const QList<int> &sizes);
    // The file name of the plug-in installer program of this product and
    // version.
    static QString pluginInstallerName();
    // Says once per run that a request reached a part of the program this
    // build does not have.
    static void logUnavailable(const char *what);

signals:
    void showMaskChanged(bool show);

public slots:
    // The mask preview button and the photo preview button (held down: the
    // unedited photo).
    void toggleMaskModeButton();
    void previewButtonOff();
    void previewButtonOn();

    // Shows photos that were opened: in the filmstrip, the first in the
    // preview, their names in the right panel.
    void showOpenedPhotos(const QStringList &paths);
    // Builds the request from strings and decides who receives it.
    void openFiles(const QStringList &strings);
    // Delivers a request.
    void fileOpen(ELOpenInfo &info);

public slots:
    void onLogoutAndQuitApp();
    // The one entry for opening: names of photos, folders, presets and
    // module files, and the request's markers. Waits for the end of
    // start-up and of any running progress; waiting requests are merged.
    void fileOpenSlot(QList<QString> inFileList);
    void onOpenFileTimer();
    void deferredDropEvent();
    // The local server's requests, by uri; on the GUI thread while the
    // server waits.
    void serverRequestSlot(const ZNQtServerMsg &inMsg);
    void serverConnectionAddedSlot(const ZNQtServerMsg &inMsg);

    void OnCloseButtonSlot();
    void OnSaveButtonSlot();
    void OnResetAllButtonSlot();
    void OnSyncAllButtonSlot();
    void OnUpdateSyncAllButtonSlot();

    void onComputerSleep();
    void onComputerWake();
    void onHorzSplitterMoved(int inPos, int inIndex);
    void onVertSplitterMoved(int inPos, int inIndex);
    void onDisplayProfileNameChanged(const QString &inDisplayProfileName);
    void warnUserOfMultipleSelections();
    void warnUserOfMaxMaskBugs();
    void onRightToggleArrowTriggered();
    void onLeftToggleArrowTriggered();
    void updateRightToggleArrow(bool expanded);
    void updateLeftToggleArrow(bool expanded);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

    // The steps of the early phase.
    virtual int initializeMenuBar();
    virtual int initializePrint();
    virtual int initializeSharing();
    virtual int initializeBumperArrows();
    virtual int initializeBumperHelpAndPrefs();
    virtual int setToolWellButtonLabelsVisible();
    // The steps of the late phase; each returns 0 or the code that ends
    // start-up.
    virtual int initialize();
    virtual int initializePreviewViewAndPanes();
    virtual int initializeServices();
    virtual int initializeFilmstrip();
    virtual int initializeBreadcrumbBar();
    virtual int initializePresetBrowser();
    virtual int initializeFiltersBrowser();
    virtual int initializePlugins();
    // The module manager's own start: initialise, build, start the modules.
    virtual int startModuleManager();
    virtual int initializeServer();
    // The folder the memory cache goes to when no configured one is usable;
    // empty when there is none.
    virtual QString defaultMemoryCacheRoot() const;
    // Whether this product runs the local request server.
    virtual bool offersLocalServer() const;

    // The browsers of the Presets and Filters tabs; null once destroyed.
    QPointer<VemoPresetBrowser> mPresetBrowser;
    QPointer<VemoFilterBrowser> mFilterBrowser;

private:
    // Whether the active module refuses what is dropped or opened.
    bool activeModuleIsModal() const;
    void onFocusPeakingClicked();
    void onStyleAdvisorContainerActivated(const ZNExploreKey &key);
    void showPreviewOf(const QString &path);
    // The memory-cache root, choosing the default (with the warning) when
    // the configured folder cannot take the cache.
    QString chooseMemoryCacheRoot();
    void connectRequestReceivers();
    void connectModuleWindow();
    void placeBrowser(VemoPresetBrowser *browser, ZNExploreKey (ELSettings::*lastCategory)() const,
                      void (ELSettings::*storeCategory)(const ZNExploreKey &));

    ELMainWindowUi *mUi;
    ELToolbox *mToolbox;
    ZNBackgroundTaskMgr *mBackgroundTaskMgr;
    VemoWidgetDisplayInfo *mDisplayInfo = nullptr;
    VemoMenuBar *mMenuBar = nullptr;
    QTimer mOpenFileTimer;
    QMutex mOpenFileMutex;
    QList<QString> mPendingOpenFiles;
    VemoScrollArea *mBrowseScrollArea = nullptr;
    VemoPanes *mBrowsePanes = nullptr;
    VemoPresetBrowserFacade *mPresetBrowserFacade = nullptr;
    VemoPresetBrowserFacade *mFilterBrowserFacade = nullptr;
    EXStylePreviewCtrlr *mStylePreviewCtrlr = nullptr;
    VemoFilmstrip *mFilmstripWidget = nullptr;
    ELFilmstrip *mFilmstrip = nullptr;
    ELBreadcrumbBar *mBreadcrumbBar = nullptr;
    VemoMaskPreviewWidget *mMaskPreviewWidget = nullptr;
    ELNavigatorCtrlr *mNavigatorCtrlr = nullptr;
    quint32 mViewMode = 0x6453696E; // 'dSin'
    bool mPreviewOn = true;
    bool mShowMask = false;
    bool mClippingEnabled = false;
    bool mFocusPeakingEnabled = false;
    VemoDoubleArrowButton *mLeftToggleArrow = nullptr;
    VemoDoubleArrowButton *mRightToggleArrow = nullptr;
    ELGettingStartedToolbox *mGettingStartedToolbox = nullptr;
    quint32 mSessionStats[6] = {};
    QElapsedTimer mSessionTimer;
    QStringList mDroppedFiles;
    QPoint mNormalPos;
    bool mFinishedLaunching = false;
    bool mClosing = false;
    bool mFirstShow = true;
    bool mMoveGeometrySaved = false;
    bool mMoveChangedScreen = false;
    QMap<QString, QWidget *> mEnvironmentPages;
    ELToolViewCtrlr *mToolViewCtrlrBrowse = nullptr;
    ELToolViewCtrlr *mToolViewCtrlrNDE = nullptr;
    ELToolViewCtrlr *mToolViewCtrlrResize = nullptr;
    int mSavedProgressFlag = 0;
    bool mToolsEnabledWithoutDocument = false;
    ELSettingsWrapper *mSettingsWrapper = nullptr;
    CBaseCore *mModuleObject = nullptr;
    ZNCoreViewController *mViewCtrlr = nullptr;
    ZNCoreViewControllerNav *mNavViewCtrlr = nullptr;
    ELFileOpServiceDelegateShared *mFileOpServiceDelegate = nullptr;
    ELServicesBridgeFileOpServiceDelegate *mServicesBridgeDelegate = nullptr;
    ELSoftProof *mSoftProof = nullptr;
    ELMainWindowVolumeChangeListener *mVolumeChangeListener = nullptr;
    ELCloudConnectControlCenter *mCloudControlCenter = nullptr;
    QScreen *mSavedScreen = nullptr;
    QScreen *mCurrentScreen = nullptr;
    std::unique_ptr<ZNStylesMgr> mStylesMgr;
    BRCommvoVuvevidoController *mCommvoVuvevidoController = nullptr;
    bool mMinimizedByApp = false;
    ELToolOptionsBarContainer *mToolOptionsBarContainer = nullptr;
    ELModuleOverflowControl *mModuleOverflowControl = nullptr;
    ZNNDModelAdapter *mNDModelAdapter = nullptr;
    ZNNDStylesModelAdapter *mNDStylesModelAdapter = nullptr;
    CBaseCore *mBackgroundProgress = nullptr;
    CBaseCore *mOverlayProgress = nullptr;

    // The shared server once it was started here; not owned.
    ZNQtServer *mServer = nullptr;
    qint64 mDetailViewCacheBytes = 0;
    QString mMemoryCacheRoot;
    QString mTileStoreFolder;
    QLabel *m_placeholder = nullptr;
    QStringList m_lastOpenRequest;
    QStringList m_openedPhotos;
    bool m_pluginsEnabled = true;
    bool m_shuttingDown = false;
    int mPhotosExported = 0;

    // Shows the mask, clipping and focus-peaking flags on their buttons.
    void showDisplayFlags();
    void foldSidePanel(QWidget *panel, bool expanded);

    // The image provider, in a holder of its own that outlives the window
    // for as long as a worker still reads it.
    struct ImageProviderSlot {
        std::shared_ptr<TYLImageProvider> provider;
    };
    std::shared_ptr<ImageProviderSlot> mImageProviderSlot = std::make_shared<ImageProviderSlot>();

    // Host state (TYLHost).
    int mModuleViewMode = -1;
    int mEditingMode = 0;
    QPointer<VemoMaskPreviewWidget> mModuleMaskPreviewWidget;
    // Shown over the preview while it shows the unedited photo; exists from
    // connectPreviewButtons to disconnectPreviewButtons.
    QPointer<QLabel> mPreviewOffOverlay;
    std::function<void(bool)> mSecondaryWindowCallback;
    bool mPreferencesOpen = false;
    // The navigator controller as the modules see it.
    std::unique_ptr<TYLNavigatorCtrlr> mNavigatorHost;
};

// The one main window while it exists; null before and after.
extern ELMainWindow *gMainWindow;
