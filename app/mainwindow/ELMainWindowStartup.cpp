// The main window's start-up: the early phase (initializeUI) and the late
// one (appDidFinishLaunching and the steps of initialize). Every step
// returns 0 or the code that ends start-up; a user's cancel (1007) ends it
// without a log entry.

#include "app/mainwindow/ELMainWindow.h"
#include "app/mainwindow/ELExportEnvironment.h"

#include "app/mainwindow/ELMainWindowUi.h"
#include "app/mainwindow/ELMainWindowVolumeChangeListener.h"
#include "app/modules/ELModuleOverflowControl.h"
#include "app/modules/ELPluginMgr.h"
#include "app/settings/ELPerCameraDefaultSettings.h"
#include "app/settings/ELSettings.h"
#include "app/shell/ELApplication.h"
#include "app/shell/ELHostConfig.h"
#include "app/shell/ELSoftProof.h"
#include "app/shell/ELUtils.h"
#include "app/startmodule/BLCtrlr.h"
#include "app/widgets/ELBreadcrumbBar.h"
#include "app/widgets/ELFilmstrip.h"
#include "browse/metadata/BRCommvoVuvevidoController.h"
#include "browse/plugin/BRPlugin.h"
#include "browse/services/ELBrowseServices.h"
#include "browse/utils/BRBrowserTheme.h"
#include "browse/utils/BRUtils.h"
#include "browse/views/BRDetailViewCache.h"
#include "edit/navigator/ELNavigatorCtrlr.h"
#include "edit/stylepreview/EXStylePreviewCtrlr.h"
#include "export/manager/ELExportMgr.h"
#include "files/emitter/ELEmitter.h"
#include "files/fileops/ELFileOpService.h"
#include "files/fileops/ELFileOpServiceDelegateShared.h"
#include "files/fileops/ELServicesBridgeFileOpServiceDelegate.h"
#include "files/sidecar/ELSidecarUpdateDialog.h"
#include "import/camera/ELCameraMgr.h"
#include "import/manager/BRImportMgr.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProduct.h"
#include "platform/core/ZNProcess.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/ZNNDModelAdapter.h"
#include "platform/qtcore/ZNNDStylesModelAdapter.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/ZNQtServer.h"
#include "platform/tyl/TYLPluginInfo.h"
#include "platform/tyl/ZNBookmark.h"
#include "platform/qtcore/services/ZNCloudConnect.h"
#include "platform/qtcore/services/ZNCoreStackAutoDevelop.h"
#include "platform/qtcore/services/ZNCoreStackBundlePortrait.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNExportCacheMgr.h"
#include "platform/core/ZNImageCache.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/ZNShortcutManager.h"
#include "platform/widgets/VemoDoubleArrowButton.h"
#include "platform/widgets/VemoFilmstrip.h"
#include "platform/widgets/VemoFilmstripController.h"
#include "platform/widgets/VemoFilterBrowser.h"
#include "platform/widgets/VemoMaskPreviewWidget.h"
#include "platform/widgets/VemoMenuBar.h"
#include "platform/widgets/VemoMessageBox.h"
#include "platform/widgets/VemoPresetBrowser.h"
#include "platform/widgets/VemoPresetBrowserController.h"
#include "platform/widgets/VemoPresetBrowserFacade.h"
#include "platform/widgets/VemoProgressMgr.h"
#include "platform/widgets/VemoToolButton.h"
#include "platform/widgets/ZNCoreViewController.h"
#include "platform/widgets/ZNCoreViewControllerNav.h"
#include "presets/converter/ZNPresetConverter.h"
#include "services/conduit/ELConduitMgr.h"
#include "services/migration/ELMigrationStackFactory.h"
#include "edit/hosting/ELProxyMgr.h"
#include "presets/packages/ELPresetPkgMgr.h"
#include <QtCore/QTimer>
#include "services/publish/BRPublishController.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QQueue>
#include <QtCore/QStorageInfo>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLayout>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QToolBar>

#include <algorithm>
#include <unistd.h>

namespace {

constexpr qint64 kMinCacheBytes = 2147483648LL; // 2 GiB
constexpr int kCancelled = 1007;
// The older effects product whose presets are converted at the first start.
constexpr int kLegacyEffectsProductID = 3;

void logStep(const char *step)
{
    ZNLogUTF8("ELMainWindow %s>\n", step);
}

// Logs a failing step's code (a cancel is not a failure) and hands it on.
int failed(int code, const char *file, int line)
{
    if (code != 0 && code != kCancelled)
        ZNLogEvent(code, file, line);
    return code;
}
#define EL_STEP_FAILED(code) failed((code), __FILE__, __LINE__)

// The level-1 line a failed phase leaves in the log.
void logPhaseFailure(int code, const char *phase)
{
    const QByteArray product = ZNCFStringToQString(ELHostConfig::sharedInstance()->productName()).toUtf8();
    ZNLogWithParams(1, product.constData(), code, "%s", phase);
}

qint64 physicalMemoryBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Early phase

int ELMainWindow::initializeUI()
{
    ELHostConfig *config = ELHostConfig::sharedInstance();
    setWindowTitle(config->title());
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        const QSize size = (available.size() * 0.9).expandedTo(minimumSize());
        setGeometry(QRect(available.center() - QPoint(size.width() / 2, size.height() / 2), size));
    }
    // The module area takes the height the filmstrip does not need.
    const int stripHeight = mFilmstripWidget->viewWidget()->maximumHeight();
    mUi->mVertSplitter->setSizes({std::max(height() - stripHeight, 1), std::min(stripHeight, height() / 4)});

    mSoftProof = new ELSoftProof(this);
    mSoftProof->setDisplayProfileName(displayProfileName());

    if (const int result = ELCameraMgr::sharedInstance()->initialize(this))
        return EL_STEP_FAILED(result);

    logStep("initializeMenuBar");
    if (const int result = initializeMenuBar())
        return EL_STEP_FAILED(result);

    if (ELSettings *settings = ELSettings::sharedInstance())
        mUi->mRightBumper->setVisible(settings->showRightBumper2026());

    if (config->offersPrint()) {
        logStep("initializePrint");
        if (const int result = initializePrint())
            return EL_STEP_FAILED(result);
    }
    if (config->hasShareMenu()) {
        logStep("initializeSharing");
        // Sharing is a convenience: its failure does not stop the program.
        EL_STEP_FAILED(initializeSharing());
    }
    logStep("initializeBumperArrows");
    if (const int result = initializeBumperArrows())
        return EL_STEP_FAILED(result);
    logStep("initializeBumperHelpAndPrefs");
    if (const int result = initializeBumperHelpAndPrefs())
        return EL_STEP_FAILED(result);
    logStep("setToolWellButtonLabelsVisible");
    if (const int result = setToolWellButtonLabelsVisible())
        return EL_STEP_FAILED(result);
    return 0;
}

int ELMainWindow::initializeMenuBar()
{
    mMenuBar = new VemoMenuBar(this);
    mMenuBar->setObjectName(QStringLiteral("mMenuBar"));
    setMenuBar(mMenuBar);
    return 0;
}

int ELMainWindow::initializePrint()
{
    // Printing arrives with the print module; the editions that offer it
    // get their button then.
    return 0;
}

int ELMainWindow::initializeSharing()
{
    // Sharing arrives with the export extras; the editions that offer it
    // get their button then.
    return 0;
}

int ELMainWindow::initializeBumperArrows()
{
    ELSettings *settings = ELSettings::sharedInstance();
    ELEmitter *emitter = ELEmitter::sharedInstance();
    mRightToggleArrow = new VemoDoubleArrowButton(this);
    mRightToggleArrow->setObjectName(QStringLiteral("mRightToggleArrow"));
    mRightToggleArrow->setToolTip(tr("Show/Hide Right Pane..."));
    mRightToggleArrow->setArrowState(!(settings ? settings->rightSidePanelExpanded() : true));
    connect(mRightToggleArrow, &VemoDoubleArrowButton::clicked, this, &ELMainWindow::onRightToggleArrowTriggered);
    connect(emitter, &ELEmitter::rightSidePanelExpanded, this, &ELMainWindow::updateRightToggleArrow);
    mUi->mRightFooterUtilityToolWell->addWidget(mRightToggleArrow);

    if (ELHostConfig::sharedInstance()->offersLeftPanelArrow()) {
        mLeftToggleArrow = new VemoDoubleArrowButton(this);
        mLeftToggleArrow->setObjectName(QStringLiteral("mLeftToggleArrow"));
        mLeftToggleArrow->setToolTip(tr("Show/Hide Left Pane..."));
        mLeftToggleArrow->setArrowState(settings ? settings->leftSidePanelExpanded() : true);
        connect(mLeftToggleArrow, &VemoDoubleArrowButton::clicked, this, &ELMainWindow::onLeftToggleArrowTriggered);
        connect(emitter, &ELEmitter::leftSidePanelExpanded, this, &ELMainWindow::updateLeftToggleArrow);
        mUi->mLeftFooterUtilityToolWell->addWidget(mLeftToggleArrow);
    }
    return 0;
}

int ELMainWindow::initializeBumperHelpAndPrefs()
{
    // The cloud-sync status button belongs to the photo suite only.
    return 0;
}

int ELMainWindow::setToolWellButtonLabelsVisible()
{
    // Labels under the tool-well buttons are off in this layout.
    for (QToolBar *well : {mUi->mToolWellBrowse, mUi->mToolWellNDE, mUi->mToolWellResize})
        well->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return 0;
}

// ---------------------------------------------------------------------------
// Late phase

int ELMainWindow::appDidFinishLaunching()
{
    ZNLogUTF8("ELMainWindow::appDidFinishLaunching>\n");
    ELSettings *settings = ELSettings::sharedInstance();
    ELHostConfig::sharedInstance();
    ZNLogUTF8("ELMainWindow::initialize>\n");
    const int result = initialize();
    if (result != 0) {
        EL_STEP_FAILED(result);
        mFinishedLaunching = true;
        logPhaseFailure(result, "ELMainWindow::appDidFinishLaunching() ");
        return result;
    }
    setAcceptDrops(true);

    if (ZNExploreService *catalog = ZNExploreService::sharedInstanceAddRef()) {
        if (catalog->wasDatabaseRestored())
            ZNLogUTF8("ELMainWindow: the catalog database was restored\n");
        catalog->Release();
    }

    if (settings && settings->productIsFirstLaunch()) {
        importLegacyEffectsPresets();
        settings->setProductIsFirstLaunch(false);
        settings->writeCachedGroup();
    }

    mFinishedLaunching = true;
    if (settings)
        settings->setApplicationLaunchCount(settings->applicationLaunchCount() + 1);
    // Requests that came in while starting up are opened from the loop.
    QMutexLocker lock(&mOpenFileMutex);
    if (!mPendingOpenFiles.isEmpty())
        mOpenFileTimer.start();
    return 0;
}

int ELMainWindow::initialize()
{
    const auto run = [](const char *name, auto step) {
        logStep(name);
        return EL_STEP_FAILED(step());
    };
    if (int result = run("initializePreviewViewAndPanes", [this] { return initializePreviewViewAndPanes(); }))
        return result;
    if (int result = run("initializeServices", [this] { return initializeServices(); }))
        return result;

    if (ELPerCameraDefaultSettings *perCamera = ELPerCameraDefaultSettings::sharedInstance())
        perCamera->load();

    logStep("initialize shortcut mgr");
    if (int result = EL_STEP_FAILED(ZNShortcutManager::instance()->initialize(
            ELSettings::sharedInstance(), nullptr, ELHostConfig::sharedInstance())))
        return result;
    mUi->mFocusPeakingToolButton->setToolTip(tr("Focus Mask"));

    if (int result = run("initializeFilmstrip", [this] { return initializeFilmstrip(); }))
        return result;
    if (int result = run("initializeBreadcrumbBar", [this] { return initializeBreadcrumbBar(); }))
        return result;
    if (int result = run("initializePresetBrowser", [this] { return initializePresetBrowser(); }))
        return result;
    if (int result = run("initializeFiltersBrowser", [this] { return initializeFiltersBrowser(); }))
        return result;
    if (int result = run("initializePlugins", [this] { return initializePlugins(); }))
        return result;

    if (!mModuleOverflowControl) {
        mUi->mPluginsWellLeft->addWidget(mUi->mOverflowButtonLeft);
        mUi->mOverflowButtonLeft->setLargeToolTip(
            tr("More"), QStringLiteral(":/ZNWidgets/ToolTips/MoreButton.gif"),
            tr("Access multi-image workflows like HDR, Pano, Time Lapse, Focus Stacking and Merge to Layers. Also "
               "access Resize, Restore, Export, Print, and more."),
            QString());
        mModuleOverflowControl = new ELModuleOverflowControl(mUi->mOverflowButtonLeft, this);
    }

    if (mNavigatorCtrlr) {
        if (ELHostConfig::sharedInstance()->isPhotoSuiteProduct()) {
            if (IBRController *browse = BRPlugin::sharedInstance()->browseController())
                mCommvoVuvevidoController = new BRCommvoVuvevidoController(browse);
        } else {
            mNavigatorCtrlr->hideUserMetadataWidgets();
        }
    }

    logStep("ELMigrationStackFactory::init");
    ELMigrationStackFactory::registerLogLevelCallback();

    if (offersLocalServer()) {
        logStep("initializeServer");
        if (const int result = initializeServer())
            return EL_STEP_FAILED(result);
    }
    ZNShortcutManager::instance()->registerListener(this);
    mSessionTimer.start();
    return 0;
}

int ELMainWindow::initializePreviewViewAndPanes()
{
    mNavigatorCtrlr = new ELNavigatorCtrlr(this);
    mNavigatorCtrlr->setObjectName(QStringLiteral("mNavigatorCtrlr"));
    if (const int result = mNavigatorCtrlr->initialize(mUi->mNavigatorPanes, mViewCtrlr, mNavViewCtrlr))
        return EL_STEP_FAILED(result);

    logStep("initializeMaskingOptionsWidget");
    mMaskPreviewWidget = new VemoMaskPreviewWidget;
    mMaskPreviewWidget->setObjectName(QStringLiteral("mMaskPreviewWidget"));
    const ELSettings *settings = ELSettings::sharedInstance();
    mShowMask = settings && settings->showMaskView();
    mMaskPreviewWidget->setMaskVisible(mShowMask);
    if (QLayout *layout = mUi->mMaskingOptionsHolder->layout())
        layout->addWidget(mMaskPreviewWidget);
    else
        mMaskPreviewWidget->setParent(mUi->mMaskingOptionsHolder);
    // Without a document there is no mask to preview.
    mMaskPreviewWidget->hide();
    mUi->mSoftProofButton->hide();
    return 0;
}

int ELMainWindow::initializeServices()
{
    logStep("ELSidecarUpdateDialog initialize");
    ELSidecarUpdateDialog::initialize(this);

    mServicesBridgeDelegate = new ELServicesBridgeFileOpServiceDelegate;
    mFileOpServiceDelegate = new ELFileOpServiceDelegateShared;
    ELFileOpService::addDelegate(mServicesBridgeDelegate);
    ELFileOpService::addDelegate(mFileOpServiceDelegate);

    const ELSettings *settings = ELSettings::sharedInstance();
    mDetailViewCacheBytes =
        detailViewCacheBytes(physicalMemoryBytes(), settings ? settings->zNImageCacheMemoryPercent() : 80.0);
    BRDetailViewCache::sharedInstance()->setMemoryLimit(mDetailViewCacheBytes);

    if (const int result = BRImportMgr::create(mBackgroundTaskMgr))
        return EL_STEP_FAILED(result);
    ELInstallExportEnvironment(this, ELSettings::sharedInstance());
    if (const int result = ELExportMgr::sharedInstance()->setup(mBackgroundTaskMgr))
        return EL_STEP_FAILED(result);
    BRPublishController::init();

    mVolumeChangeListener = new ELMainWindowVolumeChangeListener;
    connectRequestReceivers();

    const QString product = ZNCFStringToQString(ELHostConfig::sharedInstance()->productName());
    if (const int result = ZNExportCacheMgr::sharedInstance()->initialize(product, settings ? settings->exportCacheSize() : 500))
        return EL_STEP_FAILED(result);
    if (ELHostConfig::sharedInstance()->hasPortraitModule())
        ZNCoreStackBundlePortrait::loadDefaultStyleMap();
    if (const int result = ZNCoreStackAutoDevelop::registerModel(ELHostConfig::sharedInstance()))
        return EL_STEP_FAILED(result);
    return 0;
}

// What the receivers of outside requests (the host plug-in, a catalog
// application, preset packages) need to know of the window and the modules.
void ELMainWindow::connectRequestReceivers()
{
    const auto hasDocument = [] { return ELPluginMgr::sharedInstance()->anyModuleHasDocument(); };
    const auto launched = [this] { return mFinishedLaunching; };
    ELProxyMgr::sharedInstance()->setHostQueries({hasDocument, launched});
    ELConduitMgr::sharedInstance()->setHost({
        launched,
        hasDocument,
        [] {
            const ELSettings *settings = ELSettings::sharedInstance();
            return settings ? settings->docEditOptions().fileFormat : 4;
        },
        [] {
            const ELSettings *settings = ELSettings::sharedInstance();
            if (!settings || !settings->value("LeaveOpenAfterConduitCompletes", false).toBool())
                QTimer::singleShot(250, qApp, &QCoreApplication::quit);
        },
    });
    ELPresetPkgMgr *packages = ELPresetPkgMgr::sharedInstance();
    packages->setProductName(ZNCFStringToQString(ELHostConfig::sharedInstance()->productName()));
    packages->setPluginExtensionsProvider([] { return ELPluginMgr::sharedInstance()->pluginDocumentExtensions(); });
}

int ELMainWindow::initializeFilmstrip()
{
    const QString profile = displayProfileName();
    const int result = ELHostConfig::sharedInstance()->isResizeOrHushlineProduct()
                           ? mFilmstripWidget->initController(BLCtrlr::createStandaloneFilmstripController())
                           : mFilmstripWidget->initDefaultController();
    if (result != 0)
        return EL_STEP_FAILED(result);

    mFilmstrip = new ELFilmstrip(mFilmstripWidget);
    // Modules keep their reference beyond the window's life at worst: the
    // handlers then do nothing.
    QPointer<ELMainWindow> window(this);
    mFilmstrip->setExpandHandlers(
        [window](bool expanded) {
            if (window)
                window->setFilmstripExpanded(expanded);
        },
        [window] { return window && window->isFilmstripExpanded(); });
    mFilmstrip->setDisplayProfile(profile);
    BRBrowserTheme *theme = nullptr;
    if (const int themeResult = BRUtils::browserThemeCopy(theme))
        return EL_STEP_FAILED(themeResult);
    mFilmstrip->setBrowserTheme(theme->cellTheme());
    theme->Release();

    connect(mFilmstripWidget->controller(), &VemoFilmstripController::browseItemSelectionChanged, this,
            [] { emit ELEmitter::sharedInstance()->browseSelectionChanged(); });
    connect(mFilmstripWidget, &VemoFilmstrip::currentPhotoChanged, this, &ELMainWindow::showPreviewOf);
    return 0;
}

int ELMainWindow::initializeBreadcrumbBar()
{
    mBreadcrumbBar = new ELBreadcrumbBar(this);
    QLayout *holder = mUi->breadcrumbHolder->layout();
    if (QWidget *bar = mBreadcrumbBar->optionsBar()) {
        if (holder)
            holder->addWidget(bar);
        mUi->breadcrumbHolder->show();
    } else {
        if (holder && holder->count() > 0)
            delete holder->takeAt(0);
        mUi->breadcrumbHolder->hide();
    }
    return 0;
}

// The preset and filter browsers are placed alike: the stored grid and view
// mode, and the category shown last, which is kept as it changes.
void ELMainWindow::placeBrowser(VemoPresetBrowser *browser, ZNExploreKey (ELSettings::*lastCategory)() const,
                                void (ELSettings::*storeCategory)(const ZNExploreKey &))
{
    if (ELSettings *settings = ELSettings::sharedInstance()) {
        browser->setGridSetting(settings->lastQVBGridSetting());
        // Other stored values leave the browser's own default.
        const int viewMode = settings->presetBrowserViewMode();
        if (viewMode == 0 || viewMode == 1)
            browser->setViewMode(viewMode);
        const ZNExploreKey last = (settings->*lastCategory)();
        if (last.isValid())
            browser->enterCategory(last);
    }
    connect(browser, &VemoPresetBrowser::categoryChanged, this, [storeCategory](const ZNExploreKey &key) {
        if (ELSettings *store = ELSettings::sharedInstance())
            (store->*storeCategory)(key);
    });
}

int ELMainWindow::initializePresetBrowser()
{
    if (!mPresetBrowser)
        return EL_STEP_FAILED(1026);
    ELHostConfig *config = ELHostConfig::sharedInstance();
    ELSettings *settings = ELSettings::sharedInstance();
    mNDModelAdapter = new ZNNDModelAdapter(config, this);
    mNDModelAdapter->reload();
    const int columnMode = settings ? settings->lastBrowserColumnMode() : 2;
    auto *controller = new VemoPresetBrowserController(columnMode, mPresetBrowser, mNDModelAdapter,
                                                       config->isPhotoSuiteProduct(), mPresetBrowser);
    controller->setPluginID(QString::fromLatin1(config->productPluginID));
    controller->setObjectName(QStringLiteral("PresetBrowser"));
    if (const int result = controller->addModel(ZNNDModelAdapter::kModelKindPresets))
        return EL_STEP_FAILED(result);
    if (config->hasRecommendedPresets())
        connect(controller, &VemoPresetBrowserController::activateContainerSignal, this,
                &ELMainWindow::onStyleAdvisorContainerActivated);
    placeBrowser(mPresetBrowser, &ELSettings::presetBrowserLastCategoryV2, &ELSettings::setPresetBrowserLastCategoryV2);
    mPresetBrowserFacade = new VemoPresetBrowserFacade(mPresetBrowser, this);
    mPresetBrowserFacade->setDisplayProfile(displayProfileName());
    return 0;
}

int ELMainWindow::initializeFiltersBrowser()
{
    if (!mFilterBrowser)
        return EL_STEP_FAILED(1026);
    ELHostConfig *config = ELHostConfig::sharedInstance();
    ELSettings *settings = ELSettings::sharedInstance();
    mNDStylesModelAdapter = new ZNNDStylesModelAdapter(config, this);
    mNDStylesModelAdapter->setPluginID(QString::fromLatin1(ZNNDService::kZNTYLPluginIDExactoEffects));
    mNDStylesModelAdapter->reload();
    const int columnMode = settings ? settings->lastBrowserColumnMode() : 2;
    auto *controller = new VemoPresetBrowserController(columnMode, mFilterBrowser, mNDStylesModelAdapter,
                                                       config->isPhotoSuiteProduct(), mFilterBrowser);
    if (const int result = controller->addModel(ZNNDModelAdapter::kModelKindStyles))
        return EL_STEP_FAILED(result);
    mStylePreviewCtrlr = new EXStylePreviewCtrlr(mFilterBrowser, mFilterBrowser->minimumHeight());
    EL_STEP_FAILED(mStylePreviewCtrlr->initialize());
    placeBrowser(mFilterBrowser, &ELSettings::filterBrowserLastCategoryV2, &ELSettings::setFilterBrowserLastCategoryV2);
    mFilterBrowserFacade = new VemoPresetBrowserFacade(mFilterBrowser, this);
    mFilterBrowserFacade->setDisplayProfile(displayProfileName());
    return 0;
}

QString ELMainWindow::defaultMemoryCacheRoot() const
{
    CFURLRef folder = nullptr;
    if (ELUtils::productAppDataFolder(folder) != 0 || !folder)
        return QString();
    return ZNQtPath::fromUrl(folder).path();
}

QString ELMainWindow::chooseMemoryCacheRoot()
{
    ELSettings *settings = ELSettings::sharedInstance();
    QString configured;
    if (settings && settings->memoryCacheBookmark())
        configured = settings->memoryCacheBookmark()->path();
    if (!configured.isEmpty()) {
        const QFileInfo info(configured);
        const QStorageInfo storage(configured);
        if (acceptsMemoryCacheRoot(info.exists() && info.isDir(), ELUtils::canWriteToPath(configured),
                                   storage.isValid() ? storage.bytesAvailable() : 0))
            return info.absoluteFilePath();
        if (settings->memoryCacheShowPathNotExistWarning()) {
            VemoMessageBox box(tr("Memory Cache Location"),
                               tr("The memory cache location %1 doesn't exist.  The default location is going to be "
                                  "used.")
                                   .arg(QDir::toNativeSeparators(configured)),
                               QMessageBox::Ok, this, true);
            if (box.exec() == QMessageBox::Ok && box.isDontShowMeThisAgainChecked())
                settings->setMemoryCacheShowPathNotExistWarning(false);
        }
    }
    return defaultMemoryCacheRoot();
}

int ELMainWindow::initializePlugins()
{
    ELSettings *settings = ELSettings::sharedInstance();
    ELHostConfig *config = ELHostConfig::sharedInstance();
    int result = 0;

    mMemoryCacheRoot = chooseMemoryCacheRoot();
    if (mMemoryCacheRoot.isEmpty())
        result = EL_STEP_FAILED(1002);

    if (result == 0) {
        mTileStoreFolder = QDir(mMemoryCacheRoot).filePath(config->title() + QStringLiteral(" Cache"));
        if (QFileInfo(mTileStoreFolder).isDir()) {
            EL_STEP_FAILED(cleanupTileStore(mTileStoreFolder));
        } else if (!QDir().mkpath(mTileStoreFolder)) {
            result = EL_STEP_FAILED(1002);
        }
    }

    if (result == 0) {
        int tileStoreType = settings ? settings->tileStoreType() : 0;
        if (settings && tileStoreType != effectiveTileStoreType(tileStoreType)) {
            tileStoreType = effectiveTileStoreType(tileStoreType);
            settings->setTileStoreType(tileStoreType);
        }
        if (settings && (!config->isProductInEditorGroup() || config->isStoreBuild()))
            settings->setWriteNonDestructiveSidecars(false);
        ZNImageSetTileStoreType(tileStoreType);
        ZNImageSetCacheFolderPath(mTileStoreFolder);
        const double absolute = settings ? settings->zNImageCachMemoryAbsolute() : 0.0;
        if (usesAbsoluteCacheMemory(absolute))
            ZNImageSetCacheMemAbsolute(absolute);
        else
            ZNImageSetCacheMemPercent(settings ? settings->zNImageCacheMemoryPercent() : 80.0);
        result = startModuleManager();
    }

    if (result == 0) {
        // Without module buttons the module well moves behind the tool wells.
        if (mUi->mPluginsWellLeft->actions().isEmpty()) {
            QBoxLayout *layout = mUi->mLeftBumperLayout;
            const int from = layout->indexOf(mUi->mPluginsWellLeftWidget);
            const int stack = layout->indexOf(mUi->mToolWellStackedWidget);
            if (from >= 0 && stack >= 0) {
                QLayoutItem *item = layout->takeAt(from);
                layout->insertItem(layout->indexOf(mUi->mToolWellStackedWidget) + 1, item);
            }
        }
        auto *browseServices = new ELBrowseServices;
        if (mModuleObject)
            mModuleObject->Release();
        mModuleObject = browseServices;
    }

    if (result != 0) {
        EL_STEP_FAILED(result);
        logPhaseFailure(result, "ELMainWindow::initializePlugins() ");
        VemoMessageBox::critical(this, config->title(),
                                 tr("Failed to initialize required components.  Please reinstall and try again."),
                                 QMessageBox::Ok);
    }
    return result;
}

// What module switching does to the window beyond the host interface:
// the module's page, the footer's finish buttons, the right strip and the
// filmstrip.
void ELMainWindow::connectModuleWindow()
{
    ELPluginMgr::ModuleWindow window;
    window.isClosing = [this] { return mClosing; };
    window.currentEnvironment = [this] {
        const QString current = currentEnvironment();
        for (int environment : {kTYLPluginEnvironmentLayers, kTYLPluginEnvironmentBrowse,
                                kTYLPluginEnvironmentBrowseLight, kTYLPluginEnvironmentHome}) {
            if (environmentKey(environment) == current)
                return environment;
        }
        return -1;
    };
    window.showEnvironmentPage = [this](int environment) {
        if (QWidget *page = mEnvironmentPages.value(environmentKey(environment)))
            mUi->mPluginStack->setCurrentWidget(page);
    };
    window.setResetAllButtonVisible = [this](bool visible) { mUi->mButtonResetAll->setVisible(visible); };
    window.setSyncAllButtonVisible = [this](bool visible) { mUi->mButtonSyncAll->setVisible(visible); };
    window.setCloseSaveToolTips = [this](const QString &closeTip, const QString &saveTip) {
        mUi->mButtonClose->setToolTip(closeTip);
        mUi->mButtonSave->setToolTip(saveTip);
    };
    window.setCloseSaveButtonsVisible = [this](bool visible) { mUi->mCloseSaveButtonsWidget->setVisible(visible); };
    window.updateModuleButtonsEnabled = [this] { updateModuleButtonsEnabled(); };
    window.setRightBumperShown = [this](bool shown) { setRightBumperShown(shown); };
    // Shortcuts are registered with the shortcut manager's buttons, which
    // come with the menus; nothing can be left behind yet.
    window.verifyUnregisteredAboutToTriggerShortcuts = [] {};
    window.setFilmstripExpanded = [this](bool expanded) { setFilmstripExpanded(expanded); };
    ELPluginMgr::sharedInstance()->setModuleWindow(window);
}

int ELMainWindow::startModuleManager()
{
    ELPluginMgr *modules = ELPluginMgr::sharedInstance();
    connectModuleWindow();
    int result = modules->initialize();
    if (result == 0)
        result = modules->createBuiltInPlugins();
    if (result == 0)
        result = modules->startupPlugins(this, mUi->mPluginsWellLeft);
    return result;
}

bool ELMainWindow::offersLocalServer() const
{
    return ELHostConfig::sharedInstance()->usesLocalServer();
}

int ELMainWindow::initializeServer()
{
    ZNQtServer *server = ZNQtServer::sharedInstance();
    mServer = server;
    // The server's signals come from its own threads; the server waits for
    // each slot to return before it answers.
    connect(server, &ZNQtServer::serverRequest, this, &ELMainWindow::serverRequestSlot,
            Qt::ConnectionType(Qt::BlockingQueuedConnection | Qt::UniqueConnection));
    connect(server, &ZNQtServer::serverConnectionAdded, this, &ELMainWindow::serverConnectionAddedSlot,
            Qt::ConnectionType(Qt::BlockingQueuedConnection | Qt::UniqueConnection));
    const QString product = ZNCFStringToQString(ELHostConfig::sharedInstance()->productName());
    int result = server->initialize(product);
    if (result == 0)
        result = server->startListening();
    // Publishing announces nothing on the network; the call stays for the
    // products that look for it.
    if (result == 0)
        result = server->publish(QStringLiteral("local"), ELHostConfig::sharedInstance()->title(),
                                 QStringLiteral("_vemo._tcp."), true);
    if (result != 0) {
        EL_STEP_FAILED(result);
        logPhaseFailure(result, "ELMainWindow::initializeServer() ");
    }
    return result;
}

// ---------------------------------------------------------------------------
// Rules and helpers of start-up

int ELMainWindow::cleanupTileStore(const QString &folder, int *removedFiles)
{
    int removed = 0;
    QStringList subFolders;
    QQueue<QString> queue;
    queue.enqueue(folder);
    while (!queue.isEmpty()) {
        const QDir dir(queue.dequeue());
        const QFileInfoList entries =
            dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QFileInfo &entry : entries) {
            // A link is removed itself; what it points to is never touched.
            if (entry.isSymLink() || !entry.isDir()) {
                if (QFile::remove(entry.filePath()))
                    ++removed;
            } else {
                subFolders.append(entry.filePath());
                queue.enqueue(entry.filePath());
            }
        }
    }
    // Deepest first, so that every folder is empty when its turn comes.
    for (auto it = subFolders.crbegin(); it != subFolders.crend(); ++it)
        QDir().rmdir(*it);
    ZNLogUTF8("Cleanup: Removed %d tile store files.\n", removed);
    if (removedFiles)
        *removedFiles = removed;
    return 0;
}

qint64 ELMainWindow::detailViewCacheBytes(qint64 physicalMemory, double imageCacheMemoryPercent)
{
    const double budget = double(physicalMemory) * (imageCacheMemoryPercent * 0.25 / 100.0);
    return std::max<qint64>(qint64(budget), kMinCacheBytes);
}

bool ELMainWindow::acceptsMemoryCacheRoot(bool exists, bool writable, qint64 bytesFree)
{
    return exists && writable && bytesFree >= kMinCacheBytes;
}

int ELMainWindow::effectiveTileStoreType(int storedType)
{
    return storedType == 1 ? 0 : storedType;
}

bool ELMainWindow::usesAbsoluteCacheMemory(double absoluteLimit)
{
    return absoluteLimit != 0.0;
}

void ELMainWindow::importLegacyEffectsPresets()
{
    ZNLogUTF8("Importing legacy effects presets.\n");
    ZNProductRef legacy = ZNProductGetProductByID(kLegacyEffectsProductID);
    if (!legacy) {
        ZNLogEvent(1005, __FILE__, __LINE__);
        return;
    }
    CFURLRef support = nullptr;
    const int result = ZNProductGetSupportURLCopy(legacy, 1, kZNProductSupportPresets, nullptr, false, &support);
    if (result != 0 || !support) {
        EL_STEP_FAILED(result);
        return;
    }
    const QString folder = ZNQtPath::fromUrl(support).path();
    CFRelease(support);
    if (!QFileInfo(folder).isDir())
        return;

    VemoProgressMgr *progress = VemoProgressMgr::sharedInstance();
    const bool showProgress = !QApplication::activeModalWidget();
    if (showProgress) {
        progress->setCancelEnabled(false);
        progress->setCancelVisible(false);
        progress->beginProgress(this);
        progress->runProgressIndeterminate(tr("Converting Legacy Presets"));
    }
    ZNPresetConverter::convertFolderOnWorkerThread(folder, [] {});
    if (showProgress)
        progress->endProgress();
}
