#include "edit/controller/PCController.h"

#include "edit/backup/PCBackupMgr.h"
#include "edit/module/PCDebugOptions.h"
#include "edit/save/ZNCoreStackDocSave.h"

#include "edit/emitter/PCEmitter.h"
#include "edit/menus/PCMenuController.h"
#include "edit/module/PCPlugin.h"
#include "edit/panes/ZNCoreStackPane.h"
#include "edit/panes/ZNCoreStackPaneCtrlr.h"
#include "edit/personas/PCPersona.h"
#include "edit/personas/PCSubView.h"
#include "edit/stack/PCStackProperties.h"
#include "edit/targeting/PCTargetCtrlr.h"
#include "edit/tools/PCToolController.h"
#include "edit/view/PCView.h"
#include "edit/view/PCViewLayers.h"
#include "edit/view/PCViewLayersContainer.h"

#include "platform/core/CBaseCore.h"
#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackCmd.h"
#include "platform/qtcore/services/ZNCoreStackLayer.h"
#include "platform/qtcore/services/stack/ZNCoreStackRefs.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNGPUDeviceMgr.h"
#include "platform/qtcore/services/ZNLensMgr.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/tyl/TYLFilmstrip.h"
#include "platform/tyl/TYLHost.h"
#include "platform/tyl/TYLPluginInfo.h"
#include "platform/tyl/TYLPluginPersonality.h"
#include "platform/tyl/TYLRunInfo.h"
#include "platform/tyl/TYLSettings.h"
#include "platform/tyl/TYLUndoStack.h"
#include "platform/widgets/VemoExportToolButton.h"
#include "platform/widgets/VemoProgressMgr.h"
#include "platform/widgets/ZNCoreView.h"
#include "platform/widgets/ZNCoreViewController.h"
#include "platform/widgets/ZNDropTargetEventFilter.h"

#include <QtGui/QKeySequence>
#include <QtGui/QShortcut>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>

namespace {

PCController *sInstance = nullptr;

constexpr int kErrMissing = 1026;
constexpr int kErrMalformed = 1005;
constexpr int kErrCancelled = 1007;

// The host's tool well area the Export button goes to.
constexpr int kExportButtonArea = TYLHost::kUtilityRightBottom;

// Shortcut ids of the controller's own shortcuts.
enum : int { kShortcutUndo = 1, kShortcutRedo = 2 };

} // namespace

PCController::PCController(TYLUndoStack *undoStack)
    : mUndoStack(undoStack)
    , mShortcuts(std::make_shared<std::map<int, QShortcut *>>())
{
    setObjectName(QStringLiteral("PCController"));
    mView = new PCView(ZNNDService::kZNTYLPluginIDDevelop);
    mToolController = new PCToolController;
    mEmitter = new PCEmitter;
    mTargetCtrlr = new PCTargetCtrlr(this);
    PCStackProperties::instance()->setModuleController(this);
    mView->setController(this);
    sInstance = this;
    registerForTexturePressure();
}

PCController::~PCController()
{
    mTargetCtrlr->setDocCtrlr(nullptr);
    delete mTargetCtrlr;
    mTargetCtrlr = nullptr;
    if (mGPUMemoryMgr)
        mGPUMemoryMgr->unregisterTexturePressureClient(this);
    if (mMenuController) {
        mMenuController->shutdown();
        mMenuController->Release();
        mMenuController = nullptr;
    }
    if (mSettings)
        mSettings->sync();
    if (mView)
        mView->shutdown(true);
    setStackCtrlr(nullptr);
    if (mDocCtrlr)
        PCDeferredJobMgr::sharedInstance()->removeListener(mDocCtrlr, this);
    endHoverPreviewDoc(false);
    if (mROIChangeStack)
        mROIChangeStack->Release();
    if (mReferenceSettings)
        CFRelease(mReferenceSettings);
    if (mBackupMgr)
        mBackupMgr->Release();
    if (mProgressProvider)
        mProgressProvider->Release();
    unregisterShortcuts();
    delete mDropFilter.data();
    delete mExportButton.data();
    delete mNoPhotoLabel.data();
    if (PCStackProperties::instance()->moduleController() == this)
        PCStackProperties::instance()->setModuleController(nullptr);
    for (auto &[id, persona] : mPersonas)
        persona->Release();
    // The view and the emitter outlive the controller as the editor's
    // relays; the view is a plain QObject without parent, so it goes here
    // only because nothing else holds it.
    delete mView;
    delete mEmitter;
    if (mToolController)
        mToolController->Release();
    if (sInstance == this)
        sInstance = nullptr;
}

PCController *PCController::sharedInstance()
{
    return sInstance;
}

int PCController::fail(int code, int line) const
{
    if (code != 0 && code != kErrCancelled)
        ZNLogEvent(code, kLogSource, line);
    return code;
}

void PCController::registerForTexturePressure()
{
    if (mGPUMemoryMgr)
        return;
    if (ZNGPUMemoryMgr *manager = ZNGPUMemoryMgr::forDevice(ZNGPUDeviceMgr::defaultDevice())) {
        manager->registerTexturePressureClient(this);
        mGPUMemoryMgr = manager;
    }
}

// ---------------------------------------------------------------------------
// The module-controller interface

QUndoStack *PCController::activeUndoStack() const
{
    if (mOverrideUndoStack)
        return mOverrideUndoStack;
    return mUndoStack;
}

void PCController::setOverrideUndoStack(QUndoStack *stack)
{
    if (mMenuController)
        mMenuController->disconnectUndoStack();
    mOverrideUndoStack = stack;
    if (mMenuController)
        mMenuController->connectUndoStack(activeUndoStack());
}

ZNCoreStackDocCtrlr *PCController::docCtrlr() const
{
    return mDocCtrlr;
}

ZNCoreViewController *PCController::viewController() const
{
    return mPlugin ? mPlugin->coreViewController() : nullptr;
}

float PCController::zoomScale() const
{
    ZNCoreViewController *view = viewController();
    if (!view)
        return 0.0f;
    const double scale = view->viewMag();
    return float(scale == 0.0 ? view->calcFitMag() : scale);
}

void PCController::docChanged(int)
{
    if (mDocCtrlr)
        mDocCtrlr->invalidateCache();
}

void PCController::bundleChanged(ZNCoreStackBundle *bundle)
{
    if (mDocCtrlr)
        mDocCtrlr->bundleChanged(bundle);
}

TYLAssetMgr *PCController::assetMgr() const
{
    return mHost ? mHost->assetManager() : nullptr;
}

void PCController::targetNode(ZNCoreStackNode *node)
{
    auto *bundle = dynamic_cast<ZNCoreStackBundle *>(node);
    ZNCoreStackCtrlr *ctrlr = bundle ? bundle->stackCtrlr() : nullptr;
    if (ctrlr)
        ZN_LOG_FAILURE(ctrlr->setTargetBundle(bundle));
}

void PCController::trackFeature(CFStringRef feature)
{
    if (mHost && feature)
        mHost->trackFeature(ZNCFStringToQString(feature));
}

void PCController::beginDownSampleMode()
{
    if (ZNCoreViewController *view = viewController())
        view->beginDownSampleMode();
}

void PCController::endDownSampleMode()
{
    if (ZNCoreViewController *view = viewController())
        view->endDownSampleMode();
}

// ---------------------------------------------------------------------------
// Personas

int PCController::createPersonas(const QStringList &personaIDs)
{
    for (const QString &id : personaIDs) {
        PCPersona *persona = PCPersona::create(id.toStdString());
        if (!persona)
            return fail(kErrMissing, __LINE__);
        persona->setView(mView);
        persona->setController(this);
        persona->setToolController(mToolController);
        addPersona(persona);
        if (PCSubView *subView = persona->createSubView()) {
            mView->addSubView(subView);
            subView->Release();
        }
        persona->Release();
    }
    return 0;
}

void PCController::addPersona(PCPersona *inPersona)
{
    if (!inPersona || mPersonas.count(inPersona->personaID()))
        return;
    inPersona->AddRef();
    mPersonas[inPersona->personaID()] = inPersona;
}

PCPersona *PCController::personaWithID(const std::string &inPersonaID) const
{
    const auto it = mPersonas.find(inPersonaID);
    return it == mPersonas.end() ? nullptr : it->second;
}

PCPersona *PCController::currentPersona() const
{
    return personaWithID(mPersonaID);
}

std::vector<std::string> PCController::personaIDs() const
{
    std::vector<std::string> ids;
    for (const auto &[id, persona] : mPersonas)
        ids.push_back(id);
    return ids;
}

int PCController::switchPersonality(const std::string &personaID, bool force)
{
    std::string id = personaID;
    if (id.empty() || !mPersonas.count(id))
        id = mPersonas.empty() ? std::string() : mPersonas.begin()->first;
    if (id.empty())
        return 0;   // an edition without personas shows the plain editor
    PCPersona *previous = currentPersona();
    // The persona on show again: only a forced switch shows it anew. A
    // persona that was never activated (the first showing) counts as new.
    const bool same = id == mPersonaID && previous && previous->isActive();
    if (same && !force)
        return 0;
    if (int result = mView->switchToPersona(id); result != 0)
        return fail(result, __LINE__);
    // The persona that was on show leaves; the id may already name the new
    // one when an activation set it from its run information.
    if (!same) {
        for (const auto &[otherID, other] : mPersonas) {
            if (otherID != id && other->isActive())
                other->deactivate();
        }
    }
    mPersonaID = id;
    PCPersona *persona = currentPersona();
    persona->setHost(mHost);
    persona->applyEditionFlag();
    persona->activate();
    return 0;
}

void PCController::switchToPlugin(CFStringRef pluginID)
{
    if (mSwitchingPlugin || !pluginID || !mHost)
        return;
    // The persona on show is where the switch would go: the module manager
    // would only leave the module and come back to it.
    if (ZNCFStringToQString(pluginID).toStdString() == mPersonaID)
        return;
    mSwitchingPlugin = true;
    mHost->switchToPluginSlot(ZNCFStringToQString(pluginID));
    mSwitchingPlugin = false;
}

ZNCoreStackCtrlr *PCController::currentStackCtrlr() const
{
    return mStackCtrlr;
}

QString PCController::productName() const
{
    PCPersona *persona = currentPersona();
    return persona ? persona->productName() : QString();
}

CFStringRef PCController::productID() const
{
    PCPersona *persona = currentPersona();
    return persona ? persona->productID() : nullptr;
}

void PCController::fillPluginInfo(TYLPluginInfo *info)
{
    if (!info)
        return;
    for (const auto &[id, persona] : mPersonas) {
        TYLPluginPersonality personality;
        persona->describePersonality(info, &personality);
        info->addPersonality(personality);
    }
}

int PCController::finalConfiguration(TYLRunInfo *runInfo)
{
    (void)runInfo;
    for (const auto &[id, persona] : mPersonas) {
        const int result = persona->finalConfiguration();
        if (result != 0) {
            fail(result, __LINE__);
            break;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Lifecycle

int PCController::createMenuController()
{
    if (!mMenuController)
        mMenuController = new PCMenuController(this);
    if (!mMenuController)
        return fail(kErrMissing, __LINE__);
    return 0;
}

int PCController::initialize(TYLHost *host, TYLSettings *settings, PCStackDocCtrlr *docCtrlr, bool editorFlag)
{
    registerForTexturePressure();
    mSettings = settings;
    mEditorFlag = editorFlag;
    mHost = host;
    mDocKey = ZNExploreKey();
    // Background work runs on the host's task manager; it joins with the
    // commands that queue work.
    if (mDocCtrlr && mDocCtrlr != docCtrlr) {
        mDocCtrlr->removeListener(this);
        PCDeferredJobMgr::sharedInstance()->removeListener(mDocCtrlr, this);
    }
    mDocCtrlr = docCtrlr;
    mLayerCountSeen = mDocCtrlr ? mDocCtrlr->numLayers() : -1;
    if (mDocCtrlr) {
        mDocCtrlr->addListener(this);
        // The document's deferred stack jobs report to the controller.
        PCDeferredJobMgr::sharedInstance()->addListener(mDocCtrlr, this);
    }
    mTargetCtrlr->setDocCtrlr(mDocCtrlr);

    // Compared while the old stack is still held, so a new one at the same
    // address cannot pass for it.
    PCStackCtrlr *stack = mDocCtrlr ? mDocCtrlr->targetStackCtrlr() : nullptr;
    const bool stackChanged = stack != mStackCtrlr;
    setStackCtrlr(stack);

    for (const auto &[id, persona] : mPersonas)
        persona->setHost(host);
    if (int result = mView->attachController(this, nullptr); result != 0)
        return fail(result, __LINE__);
    // Panes bound to the last document's bundles move to the new one's.
    if (stackChanged)
        mView->rebindPanels(mStackCtrlr);
    mToolController->setModuleController(this);
    return 0;
}

int PCController::activate(TYLHost *host, TYLRunInfo *runInfo, bool editorFlag, PCStackDocCtrlr *docCtrlr,
                           bool documentSwitch)
{
    if (!docCtrlr || !runInfo)
        return fail(kErrMissing, __LINE__);

    // A document without layers gets an empty one to edit.
    if (docCtrlr->numLayers() < 1) {
        ZNCoreStackLayer *layer = nullptr;
        int result = docCtrlr->createLayer(QString(), &layer);
        if (result == 0) {
            result = docCtrlr->insertLayer(layer, 0);
            layer->Release();
        }
        if (result != 0)
            return fail(result, __LINE__);
        docCtrlr->setTargetLayer(0);
    }

    if (createMenuController() != 0 || !mMenuController)
        return fail(kErrMissing, __LINE__);
    if (int result = initialize(host, runInfo->settings, docCtrlr, editorFlag); result != 0)
        return fail(result, __LINE__);

    mNotDocumentSwitch = !documentSwitch;

    // The "no photo" label over the view, hidden while a document shows.
    if (!mNoPhotoLabel && host && host->mainPanel()) {
        auto *label = new QLabel(host->mainPanel());
        label->setObjectName(QStringLiteral("mNoPhotoLabel"));
        label->setScaledContents(true);
        label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
        label->setAlignment(Qt::AlignCenter);
        QFont font = label->font();
        font.setPointSizeF(font.pointSizeF() * 2.0);
        label->setFont(font);
        mNoPhotoLabel = label;
    }
    if (mNoPhotoLabel)
        mNoPhotoLabel->hide();
    if (mNoPhotoLayout)
        mNoPhotoLayout->setEnabled(true);

    if (host) {
        const bool suite = mHostConfig && mHostConfig->productIsPhotoSuite();
        host->setBreadcrumbBarVisible(suite && !runInfo->editSingleImage);
    }

    mRunFlag2 = runInfo->runFlagE;
    mApplyText = runInfo->menuApplyText();
    mCancelText = runInfo->menuCancelText();
    mRunMode = runInfo->runMode;
    mRunFlag = runInfo->firstFlag;
    mHostMode = runInfo->hostKind;
    mHostEditFlag = mRunMode != 2 && runInfo->photoSuiteSecondFlag;
    mPersonaID = runInfo->personalityID;

    mViewWidget = mPlugin ? mPlugin->viewWidget() : nullptr;
    if (TYLFilmstrip *filmstrip = host ? host->filmstrip() : nullptr) {
        if (!mProgressProvider)
            mProgressProvider = new PCNDProgressProvider(this);
        filmstrip->setClient(mPlugin, mUndoStack, mProgressProvider);
    }

    if (int result = mMenuController->activate(); result != 0)
        return fail(result, __LINE__);
    if (documentSwitch) {
        makeSnapShotPreset();
    } else if (int result = mMenuController->setup(); result != 0) {
        return fail(result, __LINE__);
    }
    mMenuController->connectUndoStack(activeUndoStack());
    mZnphotoLayerChanges = 0;
    mPastedMaskCount = 0;

    // A button left by an activation that was not undone goes first.
    if (mExportButton) {
        if (host)
            host->removeUtilityToolItem(mExportButton, kExportButtonArea);
        delete mExportButton.data();
    }
    auto *exportButton = new VemoExportToolButton;
    exportButton->setToolTip(tr("Export..."));
    connect(exportButton, &QToolButton::clicked, this, &PCController::onExport);
    mExportButton = exportButton;
    if (host)
        host->addUtilityToolButton(exportButton, kExportButtonArea);
    exportButton->setVisible(!mHideExport);

    if (int result = registerShortcuts(); result != 0)
        return fail(result, __LINE__);
    if (int result = mView->activate(mPersonaID); result != 0)
        return fail(result, __LINE__);
    if (!documentSwitch) {
        if (!runInfo->quiet)
            mToolController->activateDefaultTool();
        addTools();
    }

    // Preset browsing joins with the presets.
    mActive = true;

    if (int result = mView->createPanels(); result != 0)
        return fail(result, __LINE__);
    finalConfiguration(runInfo);
    mView->setSoloMode(mSettings && mSettings->value(QStringLiteral("SoloMode"), false).toBool());
    switchPersonality(runInfo->personalityID, !documentSwitch);
    if (int result = mView->showPanels(host); result != 0)
        return fail(result, __LINE__);
    mTargetCtrlr->refresh();
    mTargetCtrlr->setEnabled(true);

    // A native document never keeps the empty layer added above: that layer
    // goes again as an undoable delete, and the clear below drops it.
    ZNCoreStackLayer *target = docCtrlr->targetLayer();
    if (ZNQtPath(docCtrlr->docPath()).isZNPhoto() && target && target->name().isEmpty()) {
        auto *remove = new ZNCoreStackUndoCmdLayerDelete(docCtrlr, docCtrlr->targetLayerIndex());
        remove->setText(tr("Delete Layer"));
        mUndoStack->push(remove);
        if (host)
            host->trackFeature(QStringLiteral("EditDeleteLayer"));
        --mZnphotoLayerChanges;
    } else if (mEditorMode != 3) {
        setEditorMode(0, false);
    }

    mUndoStack->clear();
    if (host) {
        host->setResetButtonMode(docCtrlr->numLayers() == 1);
        host->setResetButtonEnabled(true);
    }
    mDocSaved = false;
    mLayerCountAtLoad = docCtrlr->numLayers();
    mToolController->updateTargets(docCtrlr);
    mOrientationAtLoad = 1;

    if (!mDropFilter && mViewWidget) {
        auto *filter = new ZNDropTargetEventFilter(mViewWidget, ZNDropTargetEventFilter::kDropBoth);
        connect(filter, &ZNDropTargetEventFilter::keysDropped, this, &PCController::onDropKeys);
        connect(filter, &ZNDropTargetEventFilter::urlsDropped, this, &PCController::onDropUrls);
        mDropFilter = filter;
    }

    connect(mToolController, &PCToolController::toolAboutToChange, this, &PCController::onToolAboutToChange,
            Qt::UniqueConnection);
    connect(mToolController, &PCToolController::toolChanged, this, &PCController::onToolChanged,
            Qt::UniqueConnection);
    if (host)
        host->setModuleOverflowContext(this);
    return 0;
}

int PCController::deactivate(bool documentSwitch)
{
    if (documentSwitch) {
        if (mReferenceSettings) {
            CFRelease(mReferenceSettings);
            mReferenceSettings = nullptr;
        }
    } else {
        if (mMenuController)
            mMenuController->deactivate();
        PCStackProperties::instance()->reset();
        if (mNoPhotoLabel)
            mNoPhotoLabel->hide();
        if (mNoPhotoLayout)
            mNoPhotoLayout->setEnabled(true);
    }

    disconnect(mToolController, &PCToolController::toolAboutToChange, this, &PCController::onToolAboutToChange);
    disconnect(mToolController, &PCToolController::toolChanged, this, &PCController::onToolChanged);
    mTargetCtrlr->setEnabled(false);
    mTargetCtrlr->setDocCtrlr(nullptr);

    if (mActive) {
        mToolController->endCurrentEdit();
        mUndoStack->clear();
        PCDeferredJobMgr::sharedInstance()->shutdown();
        mView->hidePanels(mHost);
        mView->removePanels();
        mView->deactivate();
        if (mExportButton) {
            if (mHost)
                mHost->removeUtilityToolItem(mExportButton, kExportButtonArea);
            delete mExportButton.data();
        }
        mActive = false;
        if (int result = mView->deactivationResult(); result != 0)
            return fail(result, __LINE__);
        unregisterShortcuts();
        if (mDocCtrlr) {
            mDocCtrlr->removeListener(this);
            PCDeferredJobMgr::sharedInstance()->removeListener(mDocCtrlr, this);
        }
        setStackCtrlr(nullptr);
        mDocCtrlr = nullptr;
        // Left documents were saved: their edit backups go.
        if (mBackupMgr) {
            mBackupMgr->removeBackup();
            mBackupMgr->Release();
            mBackupMgr = nullptr;
        }
        mViewWidget = nullptr;
        if (mMenuController)
            mMenuController->disconnectUndoStack();
        if (mHost)
            mHost->setModuleOverflowContext(nullptr);
        if (documentSwitch) {
            mEditSingleImage = false;
        } else {
            if (PCPersona *persona = currentPersona())
                persona->deactivate();
            if (mHost)
                mHost->setTabVisible(QStringLiteral("Filters"), false);
            mToolController->deactivateTools();
        }
        prepareForQuit(mEditorFlag);
    }

    delete mDropFilter.data();

    return fail(ZNLensMgr::sharedInstance()->reconcileOverrides(), __LINE__);
}

int PCController::reload(bool migrated)
{
    if (int result = mView->reloadPanels(migrated); result != 0)
        return fail(result, __LINE__);
    mTargetCtrlr->refresh();
    makeSnapShotPreset();
    mOrientationAtLoad = 1;
    return 0;
}

void PCController::prepareForQuit(bool)
{
    if (mSettings)
        mSettings->sync();
    mView->shutdown(true);
}

void PCController::shutdown()
{
    if (!mToolController)
        return;
    mToolController->Release();
    mToolController = nullptr;
}

void PCController::makeSnapShotPreset()
{
    if (mReferenceSettings) {
        CFRelease(mReferenceSettings);
        mReferenceSettings = nullptr;
    }
    if (mDocCtrlr && mDocCtrlr->createArchiveForComparison(mReferenceSettings) != 0)
        mReferenceSettings = nullptr;
}

bool PCController::settingsChanged() const
{
    if (!mDocCtrlr)
        return false;
    CFDataRef now = nullptr;
    if (const int result = mDocCtrlr->createArchiveForComparison(now); result != 0 || !now) {
        fail(result, __LINE__);
        return false;
    }
    const bool changed = mReferenceSettings && !CFEqual(now, mReferenceSettings);
    CFRelease(now);
    // The noise-reduction product stores the settings at every save.
    return changed || (mHostConfig && mHostConfig->productIsHushline());
}

void PCController::addTools()
{
    if (mToolsAdded || !mHost || !mToolController)
        return;
    for (const PCToolController::ToolGroup &group : mToolController->toolGroups())
        mHost->addToolWellButtons(group.buttons, group.label);
    mToolsAdded = true;
}

int PCController::registerShortcuts()
{
    unregisterShortcuts();
    QWidget *parent = mHost ? mHost->mainWindow() : nullptr;
    if (!parent)
        return 0;
    auto add = [&](int id, const QKeySequence &keys, auto slot) {
        auto *shortcut = new QShortcut(keys, parent);
        shortcut->setObjectName(QStringLiteral("PCControllerShortcut%1").arg(id));
        connect(shortcut, &QShortcut::activated, this, slot);
        (*mShortcuts)[id] = shortcut;
    };
    add(kShortcutUndo, QKeySequence::Undo, [this] {
        if (QUndoStack *stack = activeUndoStack(); stack && !mDocLoading)
            stack->undo();
    });
    add(kShortcutRedo, QKeySequence::Redo, [this] {
        if (QUndoStack *stack = activeUndoStack(); stack && !mDocLoading)
            stack->redo();
    });
    return 0;
}

void PCController::unregisterShortcuts()
{
    if (!mShortcuts)
        return;
    for (auto &[id, shortcut] : *mShortcuts)
        delete shortcut;
    mShortcuts->clear();
}

// ---------------------------------------------------------------------------
// Events blocked

void PCController::blockEventsSlot(bool inBlockEvents)
{
    std::unique_lock<std::mutex> lock(mBlockMutex);
    const std::thread::id self = std::this_thread::get_id();
    if (inBlockEvents) {
        // Another thread's block is waited out; the own one is kept.
        mBlockCondition.wait(lock, [&] { return !mEventsBlocked || mBlockingThread == self; });
        mEventsBlocked = true;
        mBlockingThread = self;
    } else {
        mEventsBlocked = false;
        mBlockingThread = std::thread::id();
        mBlockCondition.notify_all();
    }
}

bool PCController::eventsBlocked() const
{
    std::unique_lock<std::mutex> lock(mBlockMutex);
    if (!mEventsBlocked)
        return false;
    if (mBlockingThread == std::this_thread::get_id())
        return true;
    mBlockCondition.wait(lock, [&] { return !mEventsBlocked; });
    return mEventsBlocked;
}

// ---------------------------------------------------------------------------
// Editor mode

void PCController::setEditorMode(int mode, bool force)
{
    if (mode == mEditorMode && !force)
        return;
    mEditorMode = mode;
    setLayerCommandsEnabled(!(mode == 1 || (mode >= 3 && mode <= 7)));
    mView->setEditorMode(mode);
    if (mExportButton) {
        // Only a standalone run or one for the catalog host exports.
        const bool exports = mHostMode == 7 || mHostMode == 2;
        mExportButton->setVisible(exports && !mHideExport);
        mExportButton->setEnabled(exports && mode == 0);
    }
    PCStackProperties::instance()->setEditorModeActive(mode != 0);
}

void PCController::setLayerCommandsEnabled(bool enabled)
{
    if (!mMenuController)
        return;
    mLayerCommandsEnabled = enabled;
    mMenuController->setLayerCommandsEnabled(enabled);
}

bool PCController::isRatingOrFlagKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers != Qt::NoModifier && modifiers != Qt::KeypadModifier)
        return false;
    switch (key) {
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_3:
    case Qt::Key_4:
    case Qt::Key_5:
    case Qt::Key_P:
    case Qt::Key_U:
    case Qt::Key_X:
    case Qt::Key_Left:
    case Qt::Key_Right:
        return true;
    default:
        return false;
    }
}

int PCController::saveForClose(bool allowAsync)
{
    if (mEditSingleImage && !mSaveIntermediateFiles)
        return 0;
    if (!mDocCtrlr)
        return fail(kErrMissing, __LINE__);
    waitBackgroundJobs();
    if (mDocSaved)
        return 0;
    // Until the whole-document route joins, leaving stores the settings
    // alone, and only when they differ from what was stored. The stores
    // run in the foreground: the background task manager's save job is
    // not here yet.
    Q_UNUSED(allowAsync);
    if (settingsChanged()) {
        ZNCoreStackDocSave saver;
        if (const int result = saver.saveNDE(mHost, mDocCtrlr, true))
            return fail(result, __LINE__);
    }
    mZnphotoLayerChanges = 0;
    mPastedMaskCount = 0;
    mLayerCountAtLoad = mDocCtrlr->numLayers();
    makeSnapShotPreset();
    mDocSaved = true;
    return 0;
}

int PCController::saveBackup()
{
    if (!pcDebugOptions().saveBackup || !mDocCtrlr)
        return 0;
    if (!mBackupMgr)
        mBackupMgr = new PCBackupMgr;
    // Settings alone restore every edit this editor makes until layers can
    // change: no document backup yet.
    if (const int result = mBackupMgr->backup(mHost, mDocCtrlr, documentGuid(), false))
        return fail(result, __LINE__);
    return 0;
}

QString PCController::documentGuid() const
{
    QString guid;
    ZNExploreService *catalog = ZNExploreService::sharedInstance();
    if (!catalog || !mDocCtrlr)
        return guid;
    if (mDocKey.isValid())
        catalog->guidForKey(mDocKey, guid);
    if (guid.isEmpty())
        catalog->guidFromPath(ZNQtPath(mDocCtrlr->docPath()), guid);
    return guid;
}

void PCController::onExport()
{
    emit exportRequested();
}

// ---------------------------------------------------------------------------
// Small interfaces

void PCController::validateCommands(CommandStates &) {}

void PCController::runCommand(int) {}

void PCController::onDropKeys(const QList<ZNExploreKey> &keys)
{
    ZNLogWithParams(3, "PCController", 0, "%d catalog photos dropped; adding them as layers is not offered",
                    int(keys.size()));
}

void PCController::onDropUrls(const QList<QUrl> &urls)
{
    ZNLogWithParams(3, "PCController", 0, "%d files dropped; adding them as layers is not offered", int(urls.size()));
}

void PCController::onToolAboutToChange() {}

void PCController::onToolChanged(int) {}

// ---------------------------------------------------------------------------

ZNProgressRef PCNDProgressProvider::beginProgress(const QString &title, bool cancellable)
{
    VemoProgressMgr *progress = VemoProgressMgr::sharedInstance();
    progress->setTitle(title);
    QWidget *parent = mController ? mController->viewWidget() : nullptr;
    if (!parent && mController && mController->host())
        parent = mController->host()->mainWindow();
    progress->beginProgress(parent, 0);
    progress->setCancelEnabled(cancellable);
    // The worker reports its stages to the display's record.
    return progress->progressRecord();
}

int PCNDProgressProvider::runProgress()
{
    return VemoProgressMgr::sharedInstance()->runProgress();
}

void PCNDProgressProvider::endProgress()
{
    VemoProgressMgr::sharedInstance()->endProgress();
}

// ---- Opening and switching documents.

void PCController::setDocumentLoading(bool loading)
{
    mDocLoading = loading;
    if (loading)
        setLayerCommandsEnabled(false);
    else if (mActive)
        setEditorMode(mEditorMode, true);
    else
        setLayerCommandsEnabled(true);
}

void PCController::resetToolMode()
{
    if (mToolController)
        mToolController->setToolMode(PCToolController::kToolModeRest, false);
}

void PCController::showNoPhotoLabel(const ZNExploreKey &key)
{
    if (key.isValid()) {
        hideNoPhotoLabel();
        return;
    }
    if (!mNoPhotoLabel)
        return;
    QWidget *central = mNoPhotoLabel->parentWidget();
    if (!mNoPhotoLayout && central)
        mNoPhotoLayout = central->layout();
    if (mNoPhotoLayout)
        mNoPhotoLayout->setEnabled(false);
    if (central) {
        mNoPhotoLabel->setMinimumSize(central->size());
        mNoPhotoLabel->setGeometry(central->rect());
    }
    mNoPhotoLabel->setText(tr("No Photo Selected"));
    mNoPhotoLabel->show();
    mNoPhotoLabel->raise();
    mNoPhotoLabel->update();
}

void PCController::hideNoPhotoLabel()
{
    if (mNoPhotoLabel)
        mNoPhotoLabel->hide();
    if (mNoPhotoLayout)
        mNoPhotoLayout->setEnabled(true);
}

bool PCController::isNoPhotoLabelShown() const
{
    return mNoPhotoLabel && !mNoPhotoLabel->isHidden();
}

void PCController::setSelectionToCurrent()
{
    if (!mDocCtrlr || !mHost)
        return;
    const ZNExploreKey key = mDocCtrlr->docKey();
    if (!key.isValid())
        return;
    if (TYLFilmstrip *filmstrip = mHost->filmstrip()) {
        filmstrip->clearSelection();
        filmstrip->selectItem(key);
    }
}

void PCController::onDocReady(const ZNCoreStackPath &path)
{
    Q_UNUSED(path);   // no tool or pane opens by path in this edition yet
    mDocFullyLoaded = true;
    if (!mDocCtrlr)
        return;
    PCStackProperties::instance()->reset();
    mNotDocumentSwitch = false;
    mView->onDocLoaded();
}

int PCController::insertLayersFromDocument(ZNCoreStackDocCtrlr *other, const QString &name)
{
    if (!other || !mDocCtrlr)
        return fail(kErrMalformed, __LINE__);
    int index = mDocCtrlr->targetLayerIndex() + 1;
    // All layers or none: the copies are made first, then inserted.
    std::vector<ZNRef<ZNCoreStackLayer>> copies;
    for (int i = 0; i < other->numLayers(); ++i) {
        ZNCoreStackLayer *copy = nullptr;
        if (const int result = other->layerAtIndex(i)->createCopy(&copy)) {
            if (result != kErrCancelled)
                fail(result, __LINE__);
            return result;
        }
        if (!name.isEmpty())
            copy->setName(name);
        copies.emplace_back(copy);
    }
    for (const ZNRef<ZNCoreStackLayer> &copy : copies) {
        if (const int result = mDocCtrlr->insertLayer(copy.get(), index))
            return fail(result, __LINE__);
        ++index;
    }
    return 0;
}

void PCController::refreshAfterOpen()
{
    if (mHost)
        mHost->updateWindowTitle();
    if (ZNCoreViewController *view = viewController())
        view->setNeedsImage();
}

// ---------------------------------------------------------------------------
// What the view asks

bool PCController::isDocLoaded() const
{
    return mDocCtrlr && mDocCtrlr->imageLoaded();
}

void PCController::ensurePaneTarget(ZNCoreStackPaneCtrlr *paneCtrlr)
{
    if (!paneCtrlr || !mStackCtrlr)
        return;
    ZNCoreStackPane *pane = paneCtrlr->selectedPane();
    if (!pane && paneCtrlr->paneCount() > 0)
        pane = paneCtrlr->paneAt(0);
    ZNCoreStackBundle *bundle = pane ? pane->bundle() : nullptr;
    if (bundle && bundle != mStackCtrlr->targetBundle())
        targetNode(bundle);
}

void PCController::refreshPaneTargeting()
{
    mTargetCtrlr->refresh();
    if (mView)
        mView->presentPaneTarget(mStackCtrlr ? mStackCtrlr->targetBundle() : nullptr);
}

void PCController::beginDenoiseROIChange()
{
    // A burst of pans is one change: the stack nests its changes, and only
    // the outermost end renders the new region.
    if (mROIChangeStack || !mStackCtrlr)
        return;
    ZNReplaceReference(mROIChangeStack, mStackCtrlr);
    mROIChangeStack->beginDenoiseROIChange();
}

void PCController::endDenoiseROIChange()
{
    if (!mROIChangeStack)
        return;
    PCStackCtrlr *stack = mROIChangeStack;
    mROIChangeStack = nullptr;
    // Tiles queued for the new region are shown when they arrive; the
    // region changed, so the view shows what there is meanwhile.
    const bool changed = stack->endDenoiseROIChange();
    stack->Release();
    if (changed)
        stackDidChange(false);
}

bool PCController::applyRequestedPaneTarget(int kind, ZNCoreStackNode *node)
{
    auto *bundle = dynamic_cast<ZNCoreStackBundle *>(node);
    if (kind == 0 || !bundle || bundle->stackCtrlr() != mStackCtrlr || !mStackCtrlr)
        return false;
    targetNode(bundle);
    return mStackCtrlr->targetBundle() == bundle;
}

void PCController::docModelDidChange(ZNCoreStackDocCtrlr *doc)
{
    if (!doc || doc != mDocCtrlr)
        return;
    // The document tells of a change without saying which: a change of the
    // layer count is a layer added or removed, anything else a change of
    // a layer's content.
    PCDocModelChangeMsg msg;
    PCDocModelChange change;
    const int layers = doc->numLayers();
    change.kind = layers > mLayerCountSeen && mLayerCountSeen >= 0   ? 2
                  : layers < mLayerCountSeen                          ? 1
                                                                      : 7;
    change.layer = doc->targetLayer();
    change.index = doc->targetLayerIndex();
    mLayerCountSeen = layers;
    msg.changes.push_back(change);
    docModelDidChange(msg);
}
