#pragma once

#include "platform/qtcore/services/IZNShortcutManagerListener.h"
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

#include <memory>

class BRCommvoVuvevidoController;
class CBaseCore;
class ELBreadcrumbBar;
class ELCloudConnectControlCenter;
class ELFileOpServiceDelegateShared;
class ELFilmstrip;
class ELGettingStartedToolbox;
class ELMainWindowVolumeChangeListener;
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

// The program's one top-level window and host of the modules: the module
// pages, the side panels with their tool wells, the preview with its
// footer, and the filmstrip.
class ELMainWindow : public VemoMainWindow, public IZNShortcutManagerListener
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
    ELFilmstrip *filmstrip() const { return mFilmstrip; }
    ZNQtServer *server() const { return mServer; }
    ELSoftProof *softProof() const { return mSoftProof; }
    ELNavigatorCtrlr *navigatorCtrlr() const { return mNavigatorCtrlr; }
    ELToolOptionsBarContainer *toolOptionsBarContainer() const { return mToolOptionsBarContainer; }
    ELModuleOverflowControl *moduleOverflowControl() const { return mModuleOverflowControl; }
    VemoPresetBrowser *presetBrowser() const { return mPresetBrowser; }
    VemoFilterBrowser *filterBrowser() const { return mFilterBrowser; }
    QWidget *environmentPage(const QString &environment) const { return mEnvironmentPages.value(environment); }
    VemoWidgetDisplayInfo *displayInfo() const { return mDisplayInfo; }
    QString displayProfileName() const;
    bool focusPeakingEnabled() const { return mFocusPeakingEnabled; }
    // Shows or hides the focus-peaking mask and keeps the button in step.
    void enableFocusPeakingMask(bool enabled);
    // Whether the current module enables its Sync All command.
    bool syncAllEnabled() const;
    // Makes the browse controller's metadata controls follow the selection.
    void connectMetadataController();
    // Shows or hides the narrow strip along the right edge, while the
    // setting allows it.
    void setRightBumperVisible(bool visible);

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

    // IZNShortcutManagerListener
    void shortcutChanged(const QKeySequence &oldSequence, const QKeySequence &newSequence) override;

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
};

// The one main window while it exists; null before and after.
extern ELMainWindow *gMainWindow;
