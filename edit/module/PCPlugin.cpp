#include "edit/module/PCPlugin.h"

#include "browse/views/BRDetailViewCache.h"
#include "edit/controller/PCController.h"
#include "edit/view/PCView.h"
#include "edit/emitter/PCEmitter.h"
#include "edit/loading/PCDocLoader.h"
#include "edit/module/PCDebugOptions.h"
#include "edit/module/PCPluginSupport.h"
#include "edit/personas/PCPersona.h"
#include "edit/tools/PCToolController.h"
#include "export/manager/ELExportMgr.h"
#include "export/quick/ELQuickExport.h"

#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNImage.h"
#include "platform/core/ZNLog.h"
#include "platform/document/ZNDoc.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/qtcore/IZNHostConfig.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNPhotoLocationFactory.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/ZNCorePixelCreator.h"
#include "platform/qtcore/services/ZNCoreStackConfig.h"
#include "platform/qtcore/services/ZNCoreStackCreateImageParams.h"
#include "platform/qtcore/services/ZNCoreStackDocBuilder.h"
#include "platform/qtcore/services/ZNCoreStackLayer.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/render/ZNCoreImage.h"
#include "platform/toolbox/ZNAnalyticsFeatures.h"
#include "platform/tyl/ELPluginDeactivateInfo.h"
#include "platform/tyl/ELPluginSwitchInfo.h"
#include "platform/tyl/TYLFilmstrip.h"
#include "platform/tyl/TYLHost.h"
#include "platform/tyl/TYLPluginInfo.h"
#include "platform/tyl/TYLRunInfo.h"
#include "platform/tyl/TYLRunInfoPhoto.h"
#include "platform/tyl/TYLSettings.h"
#include "platform/tyl/TYLStartupGreetingContext.h"
#include "platform/widgets/VemoMessageBox.h"
#include "platform/widgets/ZNCoreView.h"
#include "platform/widgets/ZNCoreViewController.h"
#include "platform/widgets/ZNCoreViewControllerNav.h"
#include "platform/widgets/ZNWidgetsNavigationKeys.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGestureEvent>
#include <QtWidgets/QSwipeGesture>
#include <QtWidgets/QWidget>

#include <algorithm>

namespace {

using namespace pcplugin;

// ELPluginDeactivateInfo exit modes that matter here: the application
// quits (no export, no save), and a module left for no other (its save
// failure keeps the module).
constexpr int kExitLeaveToNone = 3;
constexpr int kExitApplicationQuits = 4;

std::function<QWidget *()> &browseButtonProvider()
{
    static std::function<QWidget *()> provider;
    return provider;
}

} // namespace

PCPlugin::PCPlugin(const IZNHostConfig *hostConfig, QObject *parent)
    : IZNPlugin(Vemo::kGroupButtonLayers, parent)
    , mHostConfig(hostConfig)
{
    setObjectName(QStringLiteral("PCPlugin"));
    installDebugOptions();

    mPCController = new PCController(&mUndoStack);
    mPCController->setPlugin(this);
    mPCController->setHostConfig(hostConfig);
    mPCController->createPersonas(personaIDs(hostConfig));

    mUpdatePresetsTimer.setObjectName(QStringLiteral("mUpdatePresetsTimer"));
    mOpenDocTimer.setObjectName(QStringLiteral("mOpenDocTimer"));
    // One wake-up when the delay is over, restarted by each selection that
    // is not a photo (never a timer that fires on every pass of the loop).
    mOpenDocTimer.setSingleShot(true);
    mOpenDocTimer.setInterval(kOpenDocCloseDelay);
    connect(&mUpdatePresetsTimer, &QTimer::timeout, this, &PCPlugin::onLastUpdateTimeout);
    connect(&mOpenDocTimer, &QTimer::timeout, this, &PCPlugin::onOpenDocTimeout);

    mDocMgr = new PCDocMgr(this);
    ZNLogWithParams(3, "PCPlugin", 0, "edit module made with its controller (%d personas)",
                    int(mPCController->personaIDs().size()));
}

PCPlugin::~PCPlugin()
{
    removeEventFilter();
    if (mInterimCtrlr) {
        mInterimCtrlr->Release();
        mInterimCtrlr = nullptr;
    }
    setDocCtrlr(nullptr);
    if (mPCController) {
        mPCController->Release();
        mPCController = nullptr;
    }
}

void PCPlugin::setBrowseModuleButtonProvider(std::function<QWidget *()> provider)
{
    browseButtonProvider() = std::move(provider);
}

QStringList PCPlugin::personaIDs(const IZNHostConfig *config)
{
    QStringList ids;
    if (!config)
        return ids;
    const bool suite = config->productIsPhotoSuite();
    const bool hdr = config->productIsHDR();
    const bool effects = config->productIsEffects();
    const bool portrait = config->productIsPortrait();
    const bool sky = config->productIsSkyReplacement();
    if (suite || hdr)
        ids.append(QString::fromLatin1(ZNNDService::kZNTYLPluginIDDevelop));
    if (suite || effects || hdr || portrait || sky)
        ids.append(QString::fromLatin1(ZNNDService::kZNTYLPluginIDLocalAdjustments));
    if (suite || portrait)
        ids.append(QString::fromLatin1(ZNNDService::kZNTYLPluginIDExactoPortrait));
    if (suite || effects || hdr)
        ids.append(QString::fromLatin1(ZNNDService::kZNTYLPluginIDExactoEffects));
    if (config->productIsHushline())
        ids.append(QString::fromLatin1(ZNNDService::kZNTYLPluginIDHushline));
    if (suite || sky)
        ids.append(QString::fromLatin1(ZNNDService::kZNTYLPluginIDReplaceSky));
    return ids;
}

// ---------------------------------------------------------------------------
// What the host is asked for

QWidget *PCPlugin::viewWidget() const
{
    if (mViewWidget)
        return mViewWidget;
    ZNCoreViewController *view = coreViewController();
    return view ? view->view() : nullptr;
}

ZNCoreViewController *PCPlugin::coreViewController() const
{
    TYLHost *h = host();
    return h ? h->activeViewController() : nullptr;
}

ZNCoreViewController *PCPlugin::navigatorViewController() const
{
    TYLHost *h = host();
    return h ? h->navigatorViewController() : nullptr;
}

ZNCoreStackDocCtrlr *PCPlugin::docCtrlr() const
{
    return mDocCtrlr;
}

PCStackCtrlr *PCPlugin::deferredJobStackCtrlr()
{
    auto *doc = dynamic_cast<PCStackDocCtrlr *>(mDocCtrlr);
    return doc ? doc->targetStackCtrlr() : nullptr;
}

void PCPlugin::jobCompleted(PCDeferredJob *) {}

void PCPlugin::notOfferedYet(const char *operation) const
{
    ZNLogWithParams(2, "PCPlugin", 0, "%s is not offered yet", operation);
}

// ---------------------------------------------------------------------------
// Description, start-up, shut-down

int PCPlugin::describe(TYLPluginInfo &info)
{
    describeEditingModule(info);
    info.setPluginID(ZNNDService::kZNTYLPluginIDProcess);
    info.displayName = tr("Edit");
    info.presetExtension = productPresetExtension(kZNProductExactoEffects);
    if (mHostConfig) {
        const IZNHostConfig &c = *mHostConfig;
        // The editor products may have their open document saved, closed or
        // replaced by the manager.
        info.canReplaceDocument = c.productIsPhotoSuite() || c.productIsEffects() || c.productIsHDR()
                                  || c.productIsPortrait() || c.productIsHushline() || c.productIsSkyReplacement();
    }
    // One personality per persona, in persona-id order.
    mPCController->fillPluginInfo(&info);
    return 0;
}

int PCPlugin::startup(TYLHost *h, TYLSettings *settings)
{
    const int result = IZNPlugin::startup(h, settings);
    // The editor's part of the right panel is built once, before the first
    // activation.
    if (result == 0 && mPCController && mPCController->view())
        logFailure(mPCController->view()->buildRightPanel(h), __LINE__);
    return logFailure(result, __LINE__);
}

int PCPlugin::shutdown()
{
    removeEventFilter();
    if (mPCController)
        mPCController->shutdown();
    return 0;
}

void PCPlugin::removeEventFilter()
{
    if (mFilterInstalled && qApp)
        qApp->removeEventFilter(this);
    mFilterInstalled = false;
}

void PCPlugin::stopTimers()
{
    mUpdatePresetsTimer.stop();
    mOpenDocTimer.stop();
    mFullRefreshPending = false;
    mPresetRefreshPending = false;
}

// ---------------------------------------------------------------------------
// Activation

int PCPlugin::activate(TYLRunInfo &runInfo)
{
    TYLHost *h = host();
    mDocMgr->initialize(h);
    connect(mDocMgr, &PCDocMgr::docReady, this, &PCPlugin::onDocReady, Qt::UniqueConnection);

    int result = IZNPlugin::activate(runInfo);
    if (result != 0)
        return logFailure(result, __LINE__);
    if (h)
        h->showGreeting(1, TYLStartupGreetingContext(), false);

    mDeactivated = false;
    mDisplayUI = true;
    mRunInfo = &runInfo;
    mRunSettings = runInfo.settings;
    mSuiteRun = runInfo.photoSuite;
    mRunMode = runInfo.runMode;
    mViewWidget = viewWidget();
    mPCController->setEditSingleImage(runInfo.editSingleImage);
    mPCController->setSaveIntermediateFiles(runInfo.saveIntermediateFiles);

    // A single photo to edit is the filmstrip's current one.
    TYLFilmstrip *filmstrip = h ? h->filmstrip() : nullptr;
    if (runInfo.editSingleImage && filmstrip && !runInfo.photos.isEmpty() && runInfo.photos.first().location()) {
        const ZNExploreKey key = runInfo.photos.first().location()->exploreKey();
        if (key.isValid() && !(key == filmstrip->mostSelectedKey()))
            filmstrip->selectItem(key);
    }

    if (h) {
        h->connectLeftTabSelected(this, SLOT(leftTabSelected(QString)));
        h->setDisplayMode(kDisplayMode, true);
    }
    mPCController->setMultiplePhotos(runInfo.photoCount() > 1);
    if (ZNCoreViewController *view = coreViewController())
        view->activate();
    if (ZNCoreViewController *nav = navigatorViewController())
        nav->activate();

    if (runInfo.nativeDocPhoto || runInfo.photos.isEmpty())
        result = openDocument(runInfo);
    else
        result = openPhotos(runInfo);

    if (result != 0) {
        logFailure(result, __LINE__);
        const QByteArray path = mDocPath.toUtf8();
        const char *preset = runInfo.preset() ? ", preset" : "";
        const char *conduit = runInfo.runMode == 2 ? ", conduit" : "";
        ZNLogWithParams(0, "PCPlugin", result, "activate failed '%s' (%s%s%s)", path.constData(),
                        runInfo.personalityID.c_str(), preset, conduit);
    } else if (!runInfo.quiet && qApp) {
        qApp->installEventFilter(this);
        mFilterInstalled = true;
    }

    if (mDocCtrlr) {
        if (ZNCoreViewController *view = coreViewController())
            view->activate();
        if (ZNCoreViewController *nav = navigatorViewController())
            nav->activate();
    }
    if (filmstrip)
        filmstrip->setContext(QStringLiteral("nde"));
    return result;
}

// The host asks before it hands the module another photo: the document on
// show stays until the new one is ready (the switch saves and closes it).
// Only a document left without layers needs the user's word, which this
// edition never makes.
int PCPlugin::closeDoc2(TYLRunInfo &, int)
{
    if (mDocCtrlr && mDocCtrlr->numLayers() == 0)
        notOfferedYet("closing a document without layers");
    return 0;
}

std::optional<TYLDocumentInfo> PCPlugin::currentDocumentInfo()
{
    ZNCoreStackDocCtrlr *doc = mInterimCtrlr ? mInterimCtrlr : mDocCtrlr;
    if (!doc && mDocPath.isEmpty())
        return std::nullopt;
    QString name = mDocName;
    if (name.isEmpty())
        name = QFileInfo(mDocPath).fileName();
    return TYLDocumentInfo{mDocKey, mDocPath, name};
}

QString PCPlugin::currentPhotoGuid() const
{
    if (!mDocKey.isValid())
        return QString();
    return QString::fromUtf8(mDocKey.value());
}

// ---------------------------------------------------------------------------
// Leaving

bool PCPlugin::canUseGPU() const
{
    return ZNCorePixelCreator::sharedInstance()->canUseGPU();
}

int PCPlugin::quickExportDocOnShow(ELPluginSwitchInfo *request)
{
    if (!mPCController)
        return 0;
    const int result = quickExportWithRequest(tr("Quick Export"), request);
    return logFailure(result, __LINE__);
}

int PCPlugin::quickExportWithRequest(const QString &title, ELPluginSwitchInfo *request)
{
    TYLHost *h = host();
    if (h)
        h->trackFeature(feature(kZNAnalyticsQuickExport));
    auto *doc = dynamic_cast<PCStackDocCtrlr *>(mDocCtrlr);
    if (!doc)
        return 0;
    ELQuickExport exporter(title);
    // The pending AI noise reduction goes into the exported pixels.
    ZNCoreStackConfig config;
    int result = doc->applyDenoiseAI(&config);
    // Without a switch in progress the after-saving choice has nowhere to go.
    ELPluginSwitchInfo unused;
    if (result == 0)
        result = exporter.save(h, doc, request ? *request : unused);
    return logFailure(result, __LINE__);
}

int PCPlugin::quickExport(const QString &title)
{
    ELPluginSwitchInfo request;
    const int result = quickExportWithRequest(title, &request);
    if (result == 0 && !request.mPluginID.empty() && host()) {
        const std::string &target = request.mPersonalityID.empty() ? request.mPluginID : request.mPersonalityID;
        host()->switchToPluginSlot(QString::fromStdString(target));
    }
    return result;
}

int PCPlugin::exportPhotosOnLeave()
{
    TYLFilmstrip *filmstrip = host() ? host()->filmstrip() : nullptr;
    QList<ZNExploreKey> keys;
    ZNExploreKey current;
    if (filmstrip) {
        std::vector<ZNExploreKey> selected;
        filmstrip->selectionKeys(current, selected);
        if (current.isValid())
            keys.append(current);
        for (const ZNExploreKey &key : selected) {
            if (key.isValid() && !keys.contains(key))
                keys.append(key);
        }
    }
    if (keys.isEmpty())
        return 0;
    if (keys.size() == 1)
        return quickExportDocOnShow(nullptr);
    return exportDialog(current, keys);
}

int PCPlugin::exportDialog(const ZNExploreKey &current, const QList<ZNExploreKey> &keys)
{
    QList<ZNPhotoLocation *> locations;
    int result = ZNPhotoLocationFactory::initialize(keys, locations);
    if (result == 0)
        result = ELExportMgr::sharedInstance()->exportWithDialog(current, locations,
                                                                 host() ? host()->mainWindow() : nullptr, 1);
    for (ZNPhotoLocation *location : std::as_const(locations))
        location->release();
    return result;
}

int PCPlugin::saveForLeaving(bool allowAsync)
{
    return mPCController->saveForClose(allowAsync);
}

bool PCPlugin::confirmLeaveAfterFailedSave(int code)
{
    QWidget *parent = host() ? host()->mainWindow() : nullptr;
    const int answer = VemoMessageBox::warning(
        parent, tr("Save Failed"),
        tr("The edits of this photo could not be saved (error %1). Leave without saving them?").arg(code),
        VemoMessageBox::Yes | VemoMessageBox::No, VemoMessageBox::No);
    return answer == VemoMessageBox::Yes;
}

bool PCPlugin::shouldDeactivate(TYLRunInfo &, ELPluginDeactivateInfo &info, ELPluginSwitchInfo &request)
{
    if (mPCController->eventsBlocked())
        return false;
    mPCController->waitBackgroundJobs();

    const bool quitting = info.exitMode() == kExitApplicationQuits;
    const bool skipExport = request.mSkipExport;
    const bool hushline = mHostConfig && mHostConfig->productIsHushline();
    const bool singleImage = mPCController->isEditSingleImage();
    if (!quitting && !skipExport) {
        if (singleImage) {
            if (quickExportDocOnShow(&request) != 0)
                return false;
        } else if (hushline) {
            if (exportPhotosOnLeave() != 0)
                return false;
        }
    }
    if (mPCController->currentPersona() && mDocCtrlr && mPCController->toolController())
        mPCController->toolController()->setToolMode(PCToolController::kToolModeRest, false);
    info.setDocCtrlr(mDocCtrlr);
    if (!mDocCtrlr || mRunMode != 1)
        return true;
    if (auto *doc = dynamic_cast<PCStackDocCtrlr *>(mDocCtrlr)) {
        ZNCoreStackConfig config;
        doc->flushRetouchCache(&config);
    }
    if (quitting)
        return true;
    if (singleImage && !mPCController->saveIntermediateFiles()) {
        if (hushline && mDocCtrlr->numLayers() > 1)
            return true;
        return true;
    }
    // A save that fails must not lose the edits unseen: leaving for no
    // other module keeps the module; otherwise the user decides.
    const bool suite = mHostConfig && mHostConfig->productIsPhotoSuite();
    const int result = saveForLeaving(suite && info.exitMode() != kExitLeaveToNone);
    if (result == 0 || result == kErrCancelled)
        return result == 0;
    logFailure(result, __LINE__);
    if (info.exitMode() == kExitLeaveToNone)
        return false;
    return confirmLeaveAfterFailedSave(result);
}

int PCPlugin::deactivate(TYLRunInfo &runInfo, ELPluginDeactivateInfo &info)
{
    TYLHost *h = host();
    const int base = IZNPlugin::deactivate(runInfo, info);
    mDeactivated = true;
    mRunInfo = nullptr;

    disconnect(mDocMgr, &PCDocMgr::docReady, this, &PCPlugin::onDocReady);
    if (h) {
        h->disconnectLeftTabSelected(this, SLOT(leftTabSelected(QString)));
        h->setSoftProofEnabled(false);
    }
    stopTimers();

    info.setDocCtrlr(mDocCtrlr);

    // The document kept for a quick switch back may go when memory runs
    // short once the editor no longer shows it.
    if (mDocKey.isValid())
        BRDetailViewCache::sharedInstance()->storePurgeable(mDocKey, true);
    mDocKey = ZNExploreKey();
    mCurrentKey = ZNExploreKey();
    mUndoStack.clear();
    const int result = logFailure(mPCController->deactivate(false), __LINE__);

    TYLFilmstrip *filmstrip = h ? h->filmstrip() : nullptr;
    const bool hushline = mHostConfig && mHostConfig->productIsHushline();

    const std::string &next = runInfo.nextPluginID;
    if (next.empty() || next == ZNNDService::kZNTYLPluginIDBrowseLight) {
        for (ZNCoreViewController *view : {coreViewController(), navigatorViewController()}) {
            if (view)
                view->clearDataProvider();
        }
    }
    Q_UNUSED(hushline);

    setDocCtrlr(nullptr);
    mDocPath.clear();
    mDocName.clear();
    mDocMgr->shutdown();

    if (h && !h->previewMode())
        h->setPreviewMode(true);
    mPCController->setDocumentLoading(false);
    if (filmstrip) {
        filmstrip->setContext(QString());
        filmstrip->setVisibilityCallback(nullptr);
    }
    if (h) {
        h->setSecondaryWindowCallback(nullptr);
        h->setResetButtonMode(true);
    }

    if (mInterimCtrlr) {
        mInterimCtrlr->Release();
        mInterimCtrlr = nullptr;
    }

    if (next != ZNNDService::kZNTYLPluginIDBrowse) {
        for (ZNCoreViewController *view : {coreViewController(), navigatorViewController()}) {
            if (view)
                view->deactivate();
        }
    }
    removeEventFilter();
    return base != 0 ? base : result;
}

// ---------------------------------------------------------------------------
// Input while the module is active

void PCPlugin::stepFilmstrip(bool next)
{
    TYLFilmstrip *filmstrip = host() ? host()->filmstrip() : nullptr;
    if (!filmstrip)
        return;
    if (next)
        filmstrip->selectNextItem();
    else
        filmstrip->selectPreviousItem();
}

bool PCPlugin::eventFilter(QObject *watched, QEvent *event)
{
    TYLHost *h = host();
    QWidget *mainWidget = h ? h->mainWindow() : nullptr;
    if (!mainWidget)
        return IZNPlugin::eventFilter(watched, event);
    PCToolController *tools = mPCController->toolController();
    const QEvent::Type type = event->type();

    if (type == QEvent::KeyRelease && mPresetModifier)
        mPresetModifier = false;

    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && mainWidget->isActiveWindow()
        && !(tools && tools->toolTakesKeys())) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && key->key() == ZNKeySequence::kPreviewShowToggle) {
            if (!key->isAutoRepeat()) {
                // Held down, the photo shows without its edits.
                const bool showEdited = type == QEvent::KeyRelease;
                if (h->previewMode() != showEdited)
                    h->setPreviewMode(showEdited);
            }
        } else if ((key->key() == Qt::Key_Left || key->key() == Qt::Key_Right)
                   && !ZNWidgetsWidgetConsumesNavigationKeys(QApplication::focusWidget())) {
            if (type == QEvent::KeyPress)
                stepFilmstrip(key->key() == Qt::Key_Right);
            return true;
        }
    }

    if (mPendingLoads != 0 || mLoadState != 0) {
        auto *widget = qobject_cast<QWidget *>(watched);
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            if (widget && h->isInMainArea(widget)) {
                QWidget *browseButton = browseButtonProvider() ? browseButtonProvider()() : nullptr;
                if (mLoadState != 0 && browseButton && (widget == browseButton || browseButton->isAncestorOf(widget)))
                    break;
                ++mBeeps;
                QApplication::beep();
                return true;
            }
            break;
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut: {
            bool allowed = false;
            if (type != QEvent::Shortcut) {
                auto *key = static_cast<QKeyEvent *>(event);
                allowed = PCController::isRatingOrFlagKey(key->key(), key->modifiers());
            }
            if (!allowed) {
                ++mBeeps;
                QApplication::beep();
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return IZNPlugin::eventFilter(watched, event);
}

void PCPlugin::onGesture(QGestureEvent *inEvent)
{
    if (!inEvent)
        return;
    auto *swipe = static_cast<QSwipeGesture *>(inEvent->gesture(Qt::SwipeGesture));
    if (!swipe || swipe->state() != Qt::GestureStarted)
        return;
    PCToolController *tools = mPCController->toolController();
    if (tools && tools->toolTakesGestures())
        return;
    if (swipe->horizontalDirection() == QSwipeGesture::Left)
        onSwipe(QPoint(1, 0));
    else if (swipe->horizontalDirection() == QSwipeGesture::Right)
        onSwipe(QPoint(-1, 0));
}

void PCPlugin::onSwipe(QPoint inPt)
{
    // Zoomed in, a swipe pans the photo instead.
    ZNCoreViewController *view = coreViewController();
    if (!view || view->viewMag() != 0.0 || inPt.x() == 0)
        return;
    stepFilmstrip(inPt.x() < 0);
}

// ---------------------------------------------------------------------------
// Composite for the host

double PCPlugin::compositeScale(bool preview, bool gpu, int width, int height)
{
    if (!preview || !gpu || width <= 0 || height <= 0)
        return 1.0;
    return std::min({800.0 / width, 800.0 / height, 1.0});
}

int PCPlugin::createCompositeImage(bool preview, ZNImage **outImage, ZNColorProfile **outProfile, QSize *outSize,
                                   __ZNProgress *progress)
{
    auto *doc = dynamic_cast<PCStackDocCtrlr *>(mDocCtrlr);
    if (!doc || !outImage)
        return logFailure(kErrMissing, __LINE__);
    ZNCoreStackCreateImageParams params(QStringLiteral("createCompositeImage"));
    const ZNRect canvas = doc->canvasRect100();
    params.setScaleFactor(compositeScale(preview, canUseGPU(), canvas.width, canvas.height));
    mLastCompositeScale = params.scaleFactor();

    // The render works on a copy, so that the document may change meanwhile.
    PCStackDocCtrlr *copy = nullptr;
    int result = doc->createCopyPC(&copy);
    if (result != 0)
        return logFailure(result, __LINE__);
    ZNCoreImage *image = nullptr;
    result = copy->createImage(params, &image);
    if (result == 0)
        result = ZNCorePixelCreator::sharedInstance()->createRenderedImageSync(image, 0, 0, nullptr, progress,
                                                                              outImage, canUseGPU());
    if (image)
        image->Release();
    if (result == 0 && outSize) {
        const ZNRect rect = copy->filteredImageRectAt100();
        *outSize = QSize(rect.width, rect.height);
    }
    copy->Release();
    if (result != 0)
        return logFailure(result, __LINE__);
    ZNColorProfileRef profile = ZNColorProfileCreateStandard(0x70703232);
    if (!profile)
        return logFailure(kErrNoProfile, __LINE__);
    if (outProfile)
        *outProfile = profile;
    else
        ZNColorProfileRelease(profile);
    return 0;
}

// ---------------------------------------------------------------------------
// Forwards and small operations

int PCPlugin::canSwitchPersonality(const std::string &, bool &allowed)
{
    allowed = true;
    return 0;
}

int PCPlugin::switchPersonality(TYLRunInfo &runInfo)
{
    IZNPlugin::switchPersonality(runInfo);
    if (mDocCtrlr)
        mPCController->switchPersonality(runInfo.personalityID, false);
    return 0;
}

int PCPlugin::filesToOpenOnSwitch(QList<ZNExploreKey> &keys)
{
    keys.clear();
    TYLFilmstrip *filmstrip = host() ? host()->filmstrip() : nullptr;
    if (!filmstrip)
        return 0;
    for (const ZNExploreKey &key : filmstrip->sortedSelectionKeys())
        keys.append(key);
    const ZNExploreKey current = filmstrip->mostSelectedKey();
    if (current.isValid())
        keys.append(current);
    return 0;
}

int PCPlugin::save()
{
    mPCController->waitBackgroundJobs();
    stopTimers();
    if (!mDocCtrlr || mPCController->isEditSingleImage())
        return 0;
    return logFailure(mPCController->saveForClose(true), __LINE__);
}

void PCPlugin::importPresets(const QStringList &paths)
{
    if (!paths.isEmpty())
        notOfferedYet("importing presets");
}

void PCPlugin::resetAll()
{
    notOfferedYet("resetting all settings");
}

void PCPlugin::syncAllPhotoSettings()
{
    notOfferedYet("syncing settings to all photos");
}

bool PCPlugin::menuItemEnabledState(int)
{
    return false;
}

int PCPlugin::rotate(const std::vector<ZNExploreKey> &keys, bool)
{
    for (const ZNExploreKey &key : keys) {
        if (mDocMgr->isLoading(key))
            return 0;
    }
    notOfferedYet("rotating photos");
    return 0;
}

void PCPlugin::assetsChangedSlot()
{
    mPCController->emitter()->emitPresetFolderChanged(QString(), QString());
}

void PCPlugin::setToolModeSlot(int inToolMode)
{
    if (PCToolController *tools = mPCController->toolController())
        tools->setToolMode(inToolMode, true);
}

void PCPlugin::leftTabSelected(const QString &) {}

void PCPlugin::onLastUpdateTimeout()
{
    mUpdatePresetsTimer.stop();
    mPresetRefreshPending = false;
}
