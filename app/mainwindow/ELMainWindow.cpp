// The main window: construction, the footer buttons, the small slots and
// the release order at the end.

#include "app/mainwindow/ELMainWindow.h"

#include "app/mainwindow/ELBackgroundMgrPreviewOverlayProgressWidget.h"
#include "app/mainwindow/ELMainWindowUi.h"
#include "app/mainwindow/ELMainWindowVolumeChangeListener.h"
#include "app/modules/ELPluginMgr.h"
#include "app/settings/ELSettings.h"
#include "app/settings/ELSettingsWrapper.h"
#include "app/shell/ELApplication.h"
#include "app/shell/ELGettingStartedToolbox.h"
#include "platform/widgets/VemoGettingStartedCtrlr.h"
#include "app/shell/ELHostConfig.h"
#include "app/shell/ELSoftProof.h"
#include "app/widgets/ELFilmstrip.h"
#include "app/widgets/ELToolOptionsBarContainer.h"
#include "browse/metadata/BRCommvoVuvevidoController.h"
#include "browse/sources/ELSourcesModel.h"
#include "browse/views/BRDetailViewCache.h"
#include "edit/navigator/ELNavigatorCtrlr.h"
#include "edit/stylepreview/EXStylePreviewCtrlr.h"
#include "edit/toolwell/ELToolViewCtrlr.h"
#include "export/share/ELShareImage.h"
#include "files/emitter/ELEmitter.h"
#include "files/fileops/ELFileOpService.h"
#include "files/fileops/ELFileOpServiceDelegateShared.h"
#include "files/fileops/ELServicesBridgeFileOpServiceDelegate.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/NaturalStringCompare.h"
#include "platform/qtcore/ZNNDModelAdapter.h"
#include "platform/qtcore/ZNNDStylesModelAdapter.h"
#include "platform/qtcore/ZNPresetManager.h"
#include "platform/qtcore/ZNQtServer.h"
#include "platform/qtcore/ZNQtSysInfo.h"
#include "platform/qtcore/services/ZNBackgroundTaskMgr.h"
#include "platform/qtcore/services/ZNCloudConnect.h"
#include "platform/qtcore/services/ZNShortcutManager.h"
#include "platform/tyl/TYLPluginInfo.h"
#include "platform/tyl/ZNBookmarkManager.h"
#include "platform/widgets/VemoFilmstrip.h"
#include "platform/widgets/VemoFilterBrowser.h"
#include "platform/widgets/VemoMessageBox.h"
#include "platform/widgets/VemoNavigatorLoupeControlsWidget.h"
#include "platform/widgets/VemoPanes.h"
#include "platform/widgets/VemoPresetBrowser.h"
#include "platform/widgets/VemoPresetBrowserController.h"
#include "platform/widgets/VemoPresetBrowserFacade.h"
#include "platform/widgets/VemoScrollArea.h"
#include "platform/widgets/VemoStyleTheme.h"
#include "platform/widgets/VemoTabbedWidget.h"
#include "platform/widgets/VemoToolButton.h"
#include "platform/widgets/VemoWidgetDisplayInfo.h"
#include "platform/widgets/VemoZoomSliderWidget.h"
#include "platform/widgets/ZNCoreViewController.h"
#include "platform/widgets/ZNCoreViewControllerNav.h"
#include "platform/widgets/ZNWidgetsLoadIcon.h"
#include "presets/styles/ZNStylesMgr.h"
#include "services/cloud/ELCloudConnectControlCenter.h"
#include "platform/widgets/VemoDoubleArrowButton.h"

#include <QtCore/QDir>
#include <QtGui/QKeySequence>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>

ELMainWindow *gMainWindow = nullptr;

namespace {

constexpr quint32 kMaskToggleRedBlack = 0x636D5242;   // 'cmRB'
constexpr quint32 kMaskToggleSolidOverlay = 0x636D534F; // 'cmSO'

// Every Qt message goes to the product log. The text is passed as the
// argument of "%s", never as the format, so a "%" in it stays one "%".
void qtMessageToLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    const QByteArray text = message.toLocal8Bit();
    ZNLogWithParams(3, ZNQtSysInfo::isReleaseBuild() ? "Corvel*" : "Debug", 0, "%s", text.constData());
}

QString productDisplayName()
{
    return ELHostConfig::sharedInstance()->title();
}

} // namespace

ELMainWindow::ELMainWindow(ZNBackgroundTaskMgr *backgroundTaskMgr, ELToolbox *toolbox, QWidget *parent)
    : VemoMainWindow(parent)
    , mUi(new ELMainWindowUi)
    , mToolbox(toolbox)
    , mBackgroundTaskMgr(backgroundTaskMgr)
{
    setObjectName(QStringLiteral("ELMainWindow"));
    ELSettings *settings = ELSettings::sharedInstance();
    mDisplayInfo = new VemoWidgetDisplayInfo(this);
    mGettingStartedToolbox = new ELGettingStartedToolbox(this);
    // Modules below the application ask the one-time module-tips question
    // through the tips controller; this window is where it is asked.
    VemoGettingStartedCtrlr::setAskHook(
        [toolbox = QPointer<ELGettingStartedToolbox>(mGettingStartedToolbox)](const QString &moduleName) {
            return toolbox && !toolbox->isQuitting() && toolbox->askShowModuleTips(moduleName);
        });
    mSettingsWrapper = new ELSettingsWrapper;
    mStylesMgr = std::make_unique<ZNStylesMgr>();

    mUi->setupUi(this);

    // Footer buttons.
    mUi->mButtonSyncAll->setIcon(ZNWidgetsLoadIcon(QStringLiteral(":/ZNWidgets/ToolButtons/ModuleSyncAll.png")));
    mUi->mButtonSyncAll->setToolTip(tr("Sync All Settings"));
    mUi->mButtonResetAll->setToolTip(tr("Reset All Settings"));

    VemoToolButton *focusPeaking = mUi->mFocusPeakingToolButton;
    focusPeaking->setIconSize(QSize(13, 15));
    focusPeaking->setIconTintingFlags(0xFF00);
    focusPeaking->setIconPunchOut(false);
    focusPeaking->setBackgroundStyle(1);
    focusPeaking->setChecked(mFocusPeakingEnabled);
    connect(focusPeaking, &QAbstractButton::toggled, focusPeaking,
            [focusPeaking](bool checked) { focusPeaking->setBackgroundStyle(checked ? 2 : 1); });
    connect(focusPeaking, &QAbstractButton::clicked, this, &ELMainWindow::onFocusPeakingClicked);

    VemoToolButton::setShowLargeToolTipPref([] {
        const ELSettings *store = ELSettings::sharedInstance();
        return store ? store->showLargeToolTips() : true;
    });

    QSizePolicy progressPolicy = mUi->mBackgroundProgressControls->sizePolicy();
    progressPolicy.setRetainSizeWhenHidden(true);
    mUi->mBackgroundProgressControls->setSizePolicy(progressPolicy);

    qInstallMessageHandler(qtMessageToLog);

    // The left panel's tabs exist from the start, hidden; each module shows
    // the ones it needs.
    VemoTabbedWidget *tabs = mUi->mLeftTabbedWidgetBrowseAndNDE;
    tabs->setTabAlignment(1);
    mBrowsePanes = new VemoPanes(this);
    mBrowsePanes->setObjectName(QStringLiteral("mBrowsePanes"));
    if (settings)
        mBrowsePanes->setPreferences(settings);
    mBrowseScrollArea = new VemoScrollArea(this);
    mBrowseScrollArea->setObjectName(QStringLiteral("mBrowseScrollArea"));
    mBrowseScrollArea->setWidget(mBrowsePanes);
    tabs->addTab(QStringLiteral("My Catalogs"), tr("My Catalogs"), mBrowseScrollArea, false, QKeySequence(), true);
    tabs->setTabVisible(QStringLiteral("My Catalogs"), false);
    tabs->addTab(QStringLiteral("Browse"), tr("Browse"), mBrowseScrollArea, true, QKeySequence(), true);
    tabs->setTabVisible(QStringLiteral("Browse"), false);
    mPresetBrowser = new VemoPresetBrowser(this);
    mPresetBrowser->setObjectName(QStringLiteral("mPresetBrowser"));
    tabs->addTab(QStringLiteral("Presets"), tr("Presets"), mPresetBrowser, false, QKeySequence(), true);
    tabs->setTabVisible(QStringLiteral("Presets"), false);
    mFilterBrowser = new VemoFilterBrowser(this, {}, false);
    mFilterBrowser->setObjectName(QStringLiteral("mFilterBrowser"));
    tabs->addTab(QStringLiteral("Filters"), tr("Filters"), mFilterBrowser, false, QKeySequence(), true);
    tabs->setTabVisible(QStringLiteral("Filters"), false);

    if (settings)
        tabs->setPreferences(settings, tabs->objectName());
    connect(tabs, &VemoTabbedWidget::tabCollapseDidChange, this, [tabs](bool collapsed) {
        if (tabs->selectedKey() == QLatin1String("Presets"))
            if (ELSettings *store = ELSettings::sharedInstance())
                store->setPresetsPanelCollapsed(collapsed);
    });

    mFilmstripWidget = new VemoFilmstrip(this);
    mUi->mVertSplitter->insertWidget(-1, mFilmstripWidget->viewWidget());
    mUi->mVertSplitter->setStretchFactor(0, 1);
    mUi->mVertSplitter->setStretchFactor(1, 0);

    ELSourcesModel::sharedInstance();
    ELSourcesModel::checkoutPersistedBookmarks();

    if (auto *app = qobject_cast<ELApplication *>(QCoreApplication::instance())) {
        connect(app, &ELApplication::computerWillSleep, this, &ELMainWindow::onComputerSleep);
        connect(app, &ELApplication::computerDidWake, this, &ELMainWindow::onComputerWake);
    }

    // The options bar goes over the preview; the tool wells' stacks are its
    // pages.
    mToolOptionsBarContainer = new ELToolOptionsBarContainer;
    mToolOptionsBarContainer->attachToCoreView(mUi->mPreviewNew);
    using Page = ELToolOptionsBarContainer::Page;
    const auto toolViewCtrlr = [this](QToolBar *well, Page page) {
        return new ELToolViewCtrlr(this, well, mToolOptionsBarContainer->nestedToolsStack(page),
                                   mToolOptionsBarContainer->toolOptionsStack(page));
    };
    mToolViewCtrlrBrowse = toolViewCtrlr(mUi->mToolWellBrowse, Page::kBrowsePage);
    mToolViewCtrlrNDE = toolViewCtrlr(mUi->mToolWellNDE, Page::kEditPage);
    mToolViewCtrlrResize = toolViewCtrlr(mUi->mToolWellResize, Page::kResizePage);

    connect(mUi->mHorzSplitter, &QSplitter::splitterMoved, this, &ELMainWindow::onHorzSplitterMoved);
    connect(mUi->mVertSplitter, &QSplitter::splitterMoved, this, &ELMainWindow::onVertSplitterMoved);

    // Only the products with view-mode buttons switch views from the footer.
    mUi->mViewModeWidgetWithPopup->hide();

    // From here on the application's file-open requests come to this
    // window; the ones it held back arrive now and wait for start-up.
    if (VemoApplication *app = VemoApplication::vemoInstance()) {
        connect(app, &VemoApplication::fileOpen, this, &ELMainWindow::fileOpenSlot, Qt::UniqueConnection);
        app->setFileOpenReceiverReady(true);
    }

    ELEmitter *emitter = ELEmitter::sharedInstance();
    connect(emitter, &ELEmitter::warnOfMultipleSelections, this, &ELMainWindow::warnUserOfMultipleSelections);
    connect(emitter, &ELEmitter::warnOfMaxMaskBugs, this, &ELMainWindow::warnUserOfMaxMaskBugs);
    connect(emitter, &ELEmitter::browseSelectionChanged, this, &ELMainWindow::OnUpdateSyncAllButtonSlot);
    connect(emitter, &ELEmitter::documentReadyForEditing, this, &ELMainWindow::OnUpdateSyncAllButtonSlot);

    connect(mUi->mButtonSave, &QAbstractButton::clicked, this, &ELMainWindow::OnSaveButtonSlot);
    connect(mUi->mButtonClose, &QAbstractButton::clicked, this, &ELMainWindow::OnCloseButtonSlot);
    mUi->mCloseSaveButtonsWidget->hide();
    connect(mUi->mButtonResetAll, &QAbstractButton::clicked, this, &ELMainWindow::OnResetAllButtonSlot);
    connect(mUi->mButtonSyncAll, &QAbstractButton::clicked, this, &ELMainWindow::OnSyncAllButtonSlot);
    // Save sits left of Close on Windows.
    if (ZNQtSysInfo::isWinPlatform())
        mUi->mCloseSaveButtonsWidget->setLayoutDirection(Qt::RightToLeft);

    mViewMode = 0x6453696E; // 'dSin'
    gMainWindow = this;

    if (QWidget *layers = mUi->mPluginStack->findChild<QWidget *>(QStringLiteral("mLayersPage")))
        mEnvironmentPages.insert(environmentKey(kTYLPluginEnvironmentLayers), layers);

    // Preset names read the way people count ("Look 2" before "Look 10"),
    // and upper and lower case stay apart.
    ZNPresetManager::setPresetSortCallback([](const QStringList &names) {
        QStringList sorted = names;
        NaturalStringSort(sorted);
        return sorted;
    });

    mViewCtrlr = new ZNCoreViewController;
    connect(emitter, &ELEmitter::previewBackgroundColorChanged, mViewCtrlr, &ZNCoreViewController::setBackgroundColor);
    mViewCtrlr->setView(mUi->mPreviewNew);
    mViewCtrlr->setMaskToggleMode(maskToggleModeForSetting(settings ? settings->maskToggleMode() : 0));
    const QColor background = settings ? settings->previewBackgroundColor() : QColor();
    mViewCtrlr->setBackgroundColor(background.isValid() ? background : VemoStyleTheme::previewBackgroundColorDarkGray());
    mViewCtrlr->setDynamicQualityEnabled(true);
    mViewCtrlr->setVideoCardStrength(ELSettings::videoCardStrength());
    mViewCtrlr->setViewOption(ELSettings::viewControllerOption());
    mViewCtrlr->setPreviewQuality(settings ? settings->previewQuality() : 1);
    mViewCtrlr->enableGestures();

    mNavViewCtrlr = new ZNCoreViewControllerNav;
    mNavViewCtrlr->setObjectName(QStringLiteral("nav_ctrlr"));
    mNavViewCtrlr->setViewMag(0.0);
    mNavViewCtrlr->setBackgroundColor(VemoStyleTheme::instance().paneBackgroundColor(QPalette::Active));
    mNavViewCtrlr->setVideoCardStrength(0.0);
    // The navigator shows the main view's region; moving it pans the view.
    connect(mViewCtrlr, &ZNCoreViewController::roiChangedRI, mNavViewCtrlr, &ZNCoreViewControllerNav::onROIChangedRI);
    connect(mNavViewCtrlr, &ZNCoreViewControllerNav::viewCenterChangedRI, mViewCtrlr, &ZNCoreViewController::panToRI);

    if (settings)
        mUi->mSmoothZoomSlider->setZoomStopShortcut(settings->zoomStopShortcutViewMode());
    connect(mUi->mSmoothZoomSlider, &VemoZoomSliderWidget::zoomStopShortcutChanged, this, [](ZNCoreViewMode stop) {
        if (ELSettings *store = ELSettings::sharedInstance())
            store->setZoomStopShortcutMag(stop);
    });

    mOpenFileTimer.setSingleShot(true);
    mOpenFileTimer.setObjectName(QStringLiteral("mOpenFileTimer"));
    mOpenFileTimer.setInterval(50);
    connect(&mOpenFileTimer, &QTimer::timeout, this, &ELMainWindow::onOpenFileTimer);

    mUi->mDualModeToolButton->hide();

    connect(mDisplayInfo, &VemoWidgetDisplayInfo::displayProfileNameChanged, this,
            &ELMainWindow::onDisplayProfileNameChanged);

    if (ZNCloudConnect *cloud = ZNCloudConnect::sharedInstance()) {
        mCloudControlCenter = new ELCloudConnectControlCenter;
        cloud->setControlCenter(mCloudControlCenter);
    }

    // The manager keeps its own reference on each display.
    if (mBackgroundTaskMgr) {
        auto *progress = new ELBackgroundMgrProgressWidget(mUi->mBackgroundProgressControls);
        mBackgroundTaskMgr->setProggressWidget(progress);
        progress->Release();
        auto *overlay = new ELBackgroundMgrPreviewOverlayProgressWidget(mUi->mPreviewOverlayProgressWidget);
        mBackgroundTaskMgr->setOverlayWidget(overlay);
        overlay->Release();
    }

    // An opened photo is named in the right panel until the edit module
    // takes over that panel.
    m_placeholder = new QLabel(mUi->mRightWidgetNDE);
    m_placeholder->setObjectName(QStringLiteral("mOpenedPhotosLabel"));
    m_placeholder->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_placeholder->setWordWrap(true);
    m_placeholder->setText(productDisplayName());
    if (QLayout *layout = mUi->mRightWidgetNDE->layout())
        layout->addWidget(m_placeholder);
    mUi->mRightPanelStackedWidget->setCurrentWidget(mUi->mRightWidgetNDE);
}

ELMainWindow::~ELMainWindow()
{
    VemoGettingStartedCtrlr::setAskHook({});
    // The modules must not outlive the host they were started against.
    ELPluginMgr::sharedInstance()->clear();
    if (mBackgroundTaskMgr) {
        mBackgroundTaskMgr->setProggressWidget(nullptr);
        mBackgroundTaskMgr->setOverlayWidget(nullptr);
    }
    if (ZNCloudConnect *cloud = ZNCloudConnect::sharedInstance()) {
        cloud->setControlCenter(nullptr);
        if (mCloudControlCenter)
            mCloudControlCenter->Release();
        mCloudControlCenter = nullptr;
    }
    VemoNavigatorLoupeControlsWidget::shutdownAppQuit();
    if (auto *app = qobject_cast<ELApplication *>(QCoreApplication::instance())) {
        disconnect(app, &ELApplication::computerWillSleep, this, &ELMainWindow::onComputerSleep);
        disconnect(app, &ELApplication::computerDidWake, this, &ELMainWindow::onComputerWake);
    }
    if (gMainWindow == this)
        gMainWindow = nullptr;

    const auto release = [](auto *&object) {
        if (object)
            object->Release();
        object = nullptr;
    };
    release(mViewCtrlr);
    release(mNavViewCtrlr);
    release(mPresetBrowserFacade);
    release(mFilterBrowserFacade);
    release(mFilmstrip);
    delete mStylePreviewCtrlr;
    mStylePreviewCtrlr = nullptr;
    release(mModuleObject);

    if (ZNQtServer *server = ZNQtServer::sharedInstance())
        server->shutdown();
    mServer = nullptr;

    const ZNQtPath shareFolder = ELShareImage::shareTempFolder();
    if (!shareFolder.isEmpty() && QFileInfo(shareFolder.path()).isDir())
        QDir(shareFolder.path()).removeRecursively();

    delete mUi;
    ZNBookmarkManager::deleteInstance();
    delete mSettingsWrapper;
    if (mNDModelAdapter)
        mNDModelAdapter->setPhotoData(nullptr);
    if (mNDStylesModelAdapter)
        mNDStylesModelAdapter->setPhotoData(nullptr);
    if (BRDetailViewCache *cache = BRDetailViewCache::sharedInstance())
        cache->clear();
    if (mFileOpServiceDelegate)
        ELFileOpService::removeDelegate(mFileOpServiceDelegate);
    if (mServicesBridgeDelegate)
        ELFileOpService::removeDelegate(mServicesBridgeDelegate);
    delete mVolumeChangeListener;
}

QString ELMainWindow::displayProfileName() const
{
    return mDisplayInfo ? mDisplayInfo->displayProfileName() : QString();
}

int ELMainWindow::maskToggleModeForSetting(quint32 setting)
{
    if (setting == kMaskToggleRedBlack)
        return 2;
    if (setting == kMaskToggleSolidOverlay)
        return 1;
    return 0;
}

void ELMainWindow::updatePluginsFeature()
{
    m_pluginsEnabled = ELHostConfig::sharedInstance()->pluginsEnabled;
}

void ELMainWindow::onLogoutAndQuitApp()
{
    close();
}

void ELMainWindow::shortcutChanged(const QKeySequence &, const QKeySequence &)
{
    // The focus-peaking tool tip names its shortcut.
    mUi->mFocusPeakingToolButton->setToolTip(tr("Focus Mask"));
}

// ---- Footer buttons. They act on the current module; without one they do
// nothing.

void ELMainWindow::OnCloseButtonSlot()
{
    ELPluginMgr *modules = ELPluginMgr::sharedInstance();
    if (modules->activePluginID().empty())
        return;
    modules->finishPlugin(ELPluginMgr::kFinishCancel);
}

void ELMainWindow::OnSaveButtonSlot()
{
    ELPluginMgr *modules = ELPluginMgr::sharedInstance();
    if (modules->activePluginID().empty())
        return;
    modules->finishPlugin(ELPluginMgr::kFinishDone);
}

void ELMainWindow::OnResetAllButtonSlot()
{
    ELPluginMgr::sharedInstance()->resetAll();
}

void ELMainWindow::OnSyncAllButtonSlot()
{
    if (syncAllEnabled())
        ELPluginMgr::sharedInstance()->syncAllPhotoSettings();
}

void ELMainWindow::OnUpdateSyncAllButtonSlot()
{
    mUi->mButtonSyncAll->setEnabled(syncAllEnabled());
}

bool ELMainWindow::syncAllEnabled() const
{
    return ELPluginMgr::sharedInstance()->menuItemEnabled(ELPluginMgr::kMenuItemSyncAll);
}

void ELMainWindow::connectMetadataController()
{
    if (mCommvoVuvevidoController)
        mCommvoVuvevidoController->ensureConnected();
}

void ELMainWindow::onFocusPeakingClicked()
{
    setFocusPeakingEnabled(!mFocusPeakingEnabled);
}

// A module asks for the mask; it only applies to an open document.
void ELMainWindow::enableFocusPeakingMask(bool enabled)
{
    if (ELPluginMgr::sharedInstance()->activePluginHasDocument())
        setFocusPeakingEnabled(enabled);
}

void ELMainWindow::setRightBumperVisible(bool visible)
{
    ELSettings *settings = ELSettings::sharedInstance();
    if (!settings || settings->showRightBumper2026() == visible)
        return;
    settings->setShowRightBumper2026(visible);
    mUi->mRightBumper->setVisible(visible);
}

void ELMainWindow::setRightBumperShown(bool shown)
{
    if (ELSettings *settings = ELSettings::sharedInstance(); settings && settings->showRightBumper2026())
        mUi->mRightBumper->setVisible(shown);
}

// The style advisor greets the user the first time its category is opened.
void ELMainWindow::onStyleAdvisorContainerActivated(const ZNExploreKey &key)
{
    ELSettings *settings = ELSettings::sharedInstance();
    if (!settings || settings->aiStyleAdvisorFirstRun() || !mNDModelAdapter)
        return;
    if (mNDModelAdapter->label(key, 3) != tr("AI Style Advisor"))
        return;
    VemoMessageBox box(
        QString(), tr("Welcome to the AI Style Advisor"),
        tr("The AI Style Advisor recommends Effects filters that look good on your photos. There are two categories:  "
           "Corvel Team has been trained by photographers on the Corvel staff. My Style learns from your Effects "
           "history. The more you use Effects, the more it learns your style. It needs to see at least 200 edits "
           "before it can make recommendations."),
        QMessageBox::Ok, this);
    box.exec();
    settings->setAiStyleAdvisorFirstRun(true);
}

// ---- Small slots of the window.

void ELMainWindow::onComputerSleep()
{
    if (mViewCtrlr)
        mViewCtrlr->onComputerSleep();
    if (mNavViewCtrlr)
        mNavViewCtrlr->onComputerSleep();
}

void ELMainWindow::onComputerWake()
{
    if (mViewCtrlr)
        mViewCtrlr->onComputerWake();
    if (mNavViewCtrlr)
        mNavViewCtrlr->onComputerWake();
}

void ELMainWindow::onHorzSplitterMoved(int, int)
{
    saveHorizontalSplitterSizes();
}

void ELMainWindow::onVertSplitterMoved(int, int)
{
    if (ELSettings *settings = ELSettings::sharedInstance())
        settings->setFilmstripSplitterSizes(mUi->mVertSplitter->sizes());
}

void ELMainWindow::onDisplayProfileNameChanged(const QString &inDisplayProfileName)
{
    if (mSoftProof)
        mSoftProof->setDisplayProfileName(inDisplayProfileName);
    if (mFilmstrip)
        mFilmstrip->setDisplayProfile(inDisplayProfileName);
    if (mPresetBrowserFacade)
        mPresetBrowserFacade->setDisplayProfile(inDisplayProfileName);
    if (mFilterBrowserFacade)
        mFilterBrowserFacade->setDisplayProfile(inDisplayProfileName);
}

void ELMainWindow::warnUserOfMultipleSelections()
{
    VemoMessageBox::warning(
        this, productDisplayName(),
        tr("The selected tool functions on single layers only.  Make sure you have only one layer selected and try again."),
        QMessageBox::Ok);
}

void ELMainWindow::warnUserOfMaxMaskBugs()
{
    VemoMessageBox box(productDisplayName(), tr("The maximum number of masking gradients has been reached."),
                       tr("You can use a maximum of six masking gradients per layer. Try editing your existing "
                          "masking gradients or use the Masking Brush instead."),
                       QMessageBox::Ok, this);
    box.exec();
}

void ELMainWindow::onRightToggleArrowTriggered()
{
    if (ELSettings *settings = ELSettings::sharedInstance())
        settings->setRightSidePanelExpanded(!settings->rightSidePanelExpanded());
}

void ELMainWindow::onLeftToggleArrowTriggered()
{
    if (ELSettings *settings = ELSettings::sharedInstance())
        settings->setLeftSidePanelExpanded(!settings->leftSidePanelExpanded());
}

void ELMainWindow::updateRightToggleArrow(bool expanded)
{
    mUi->mRightPanel->setVisible(expanded);
    if (mRightToggleArrow)
        mRightToggleArrow->setArrowState(!expanded);
}

void ELMainWindow::updateLeftToggleArrow(bool expanded)
{
    mUi->mLeftPanel->setVisible(expanded);
    if (mLeftToggleArrow)
        mLeftToggleArrow->setArrowState(expanded);
}
