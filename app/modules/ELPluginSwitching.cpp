// The module manager's switching: from a module button or an id, with a
// request built elsewhere, the ask-deactivate-activate sequence, the Done
// and Cancel of an editing run, personality switches and opening photos in
// a module.

#include "app/modules/ELPluginMgr.h"

#include "app/modules/ELPlugin.h"
#include "app/settings/ELSettings.h"
#include "app/shell/ELHostConfig.h"
#include "app/shell/ELUtils.h"
#include "edit/hosting/ELProxyMgr.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProduct.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNPhotoLocationFactory.h"
#include "platform/qtcore/ZNPhotoLocationUtil.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/types/ZNExploreBaseItem.h"
#include "platform/tyl/ELPluginSwitchInfo.h"
#include "platform/tyl/IZNPlugin.h"
#include "platform/tyl/TYLDocContextMap.h"
#include "platform/tyl/TYLHost.h"
#include "platform/tyl/TYLPluginInterface.h"
#include "platform/tyl/TYLSettings.h"
#include "platform/widgets/VemoMessageBox.h"
#include "platform/widgets/ZNWidgetsActiveMainWindow.h"
#include "services/conduit/ELConduitMgr.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QWidget>

namespace {

constexpr int kErrObjectNotMade = 1003;
constexpr int kErrMissingObject = 1006;
constexpr int kErrCancelled = 1007;
constexpr int kErrNotOffered = 1025;
constexpr int kErrNoObjectGiven = 1026;
constexpr int kErrNoCatalog = 1036;
constexpr int kErrFileNotFound = 1059;
constexpr int kErrNoCatalogService = 1063;

// The close of a document that replaces it with another photo.
constexpr int kExitReplaceDocument = 2;

bool isID(const std::string &id, const char *known)
{
    return id == known;
}

// The settings store of the product that owns a module or personality id;
// null for an empty id or one no product owns. The caller owns it.
TYLSettings *settingsForPluginID(const std::string &id)
{
    if (id.empty())
        return nullptr;
    CFStringRef pluginID = ZNCFStringCreateFromQString(QString::fromStdString(id));
    ZNProductRef product = ZNProductGetProductWithTYLPluginID(pluginID);
    if (pluginID)
        CFRelease(pluginID);
    return product ? ELUtils::createProductSettings(ZNProductGetName(product)) : nullptr;
}

void replaceRunSettings(TYLRunInfo &run, TYLSettings *settings)
{
    delete run.settings;
    run.settings = settings;
}

} // namespace

// ---------------------------------------------------------------------------
// From a module button or an id

void ELPluginMgr::switchToPluginSlot(const QString &inPluginOrPersonalityID)
{
    ELPluginSwitchInfo request;
    if (auto it = mPersonalities.constFind(inPluginOrPersonalityID); it != mPersonalities.constEnd()) {
        request.mPluginID = it->first;
        request.mPersonalityID = it->second;
    } else {
        // Not a button's key: any module or personality id is still found
        // (switchToPlugin resolves it), so that a module without a button
        // can be switched to; an id that names nothing is refused there.
        request.mPluginID = inPluginOrPersonalityID.toStdString();
    }

    if (mActivePlugin && mActivePlugin->pluginID() == request.mPluginID) {
        if (request.mPersonalityID.empty() || request.mPersonalityID == mActivePersonalityID)
            return;
        bool allowed = false;
        if (mActivePlugin->pluginInterface()->canSwitchPersonality(request.mPersonalityID, allowed) != 0 || !allowed) {
            // The clicked button went checked; the running one is again.
            checkActiveModuleButton();
            return;
        }
        request.mSwitchPersonality = true;
    }

    if (!request.mSwitchPersonality && activePluginHasDocument() && mActivePlugin->pluginInfo().canReplaceDocument) {
        const int code = mActivePlugin->pluginInterface()->save();
        if (code == kErrCancelled) {
            checkActiveModuleButton();
            return;
        }
        logFailure(code, __FILE__, __LINE__);
    }
    // A failure to hand over photos is logged there; the switch goes on.
    collectSwitchPhotos(request);
    switchToPlugin(request);
}

int ELPluginMgr::collectSwitchPhotos(ELPluginSwitchInfo &request)
{
    ELPlugin *from = mActivePlugin;
    const std::string fromID = from ? from->pluginID() : std::string();
    const std::string &to = request.mPluginID;
    if (fromID == to)
        return 0;
    TYLPluginInterface *module = from ? from->pluginInterface() : nullptr;
    const bool fromBrowseOrHome = isID(fromID, ZNNDService::kZNTYLPluginIDBrowse)
                                  || isID(fromID, ZNNDService::kZNTYLPluginIDHome);
    const bool toLayers = isID(to, ZNNDService::kZNTYLPluginIDExactoLayers);
    const bool toEditing = isID(to, ZNNDService::kZNTYLPluginIDProcess) || isID(to, ZNNDService::kZNTYLPluginIDResize);
    const bool toBrowse = isID(to, ZNNDService::kZNTYLPluginIDBrowse);
    if (!toLayers && !toEditing && !toBrowse)
        return 0;

    QList<ZNExploreKey> keys;
    TYLDocContextMap *contexts = nullptr;
    // The browse and home modules hand over their chosen photos, and every
    // module leaving for browse its document contexts.
    if (module && (toBrowse || fromBrowseOrHome)) {
        const int code = module->filesToOpenOnSwitch(keys, contexts);
        if (code != 0) {
            if (contexts)
                contexts->Release();
            logFailure(code, __FILE__, __LINE__);
            return code;
        }
    }

    int code = 0;
    if (toLayers) {
        if (!fromBrowseOrHome)
            keys.clear();
        code = request.addPhotosFromKeys(keys);
        if (code == 0)
            request.mReturnPluginID = fromID;
    } else if (toEditing && fromBrowseOrHome) {
        // The editing modules edit one photo: the last one chosen.
        if (keys.size() > 1)
            keys = {keys.last()};
        code = request.addPhotosFromKeys(keys);
        if (code == 0)
            request.mReturnPluginID = fromID;
    } else if (toEditing && module) {
        // Another editing module passes its open photo on, and where its
        // run returns to.
        const std::optional<TYLDocumentInfo> document = module->currentDocumentInfo();
        if (document && document->key.isValid()) {
            code = request.addPhotosFromKeys({document->key});
            if (code == 0)
                request.mReturnPluginID = mActiveContext.returnPluginID;
        }
    }
    if (code == 0 && contexts)
        request.setDocContextMap(contexts);
    if (contexts)
        contexts->Release();
    return code;
}

// ---------------------------------------------------------------------------
// With a request

int ELPluginMgr::switchToPlugin(ELPluginSwitchInfo &request)
{
    ELPlugin *target = pluginWithID(request.mPluginID);
    if (!request.mPluginID.empty() && (!target || target->startupFailed())) {
        ZNLogWithParams(1, ELHostConfig::sharedInstance()->productName(), kErrMissingObject,
                        target ? "ELPluginMgr::switchToPlugin(): module %s did not start"
                               : "ELPluginMgr::switchToPlugin(): no module %s",
                        request.mPluginID.c_str());
        return kErrMissingObject;
    }
    // A request that names a personality runs that personality.
    if (target && request.mPersonalityID.empty() && target->pluginID() != request.mPluginID)
        request.mPersonalityID = request.mPluginID;

    if (!request.mPhotos.isEmpty()) {
        QList<TYLRunInfoPhoto> kept;
        for (const TYLRunInfoPhoto &photo : std::as_const(request.mPhotos)) {
            if (photo.location() && QFileInfo(photo.location()->path().path()).isFile())
                kept.append(photo);
        }
        if (kept.size() != request.mPhotos.size()) {
            VemoMessageBox::warning(ZNWidgetsActiveMainWindow(), tr("Warning: Subdirectories Not Processed"),
                                    tr("Your selection contains a folder. The folder and its contents will not be "
                                       "used. If you would like to use the contents of a folder, open the folder "
                                       "and select the photos inside."),
                                    QMessageBox::Ok);
        }
        request.mPhotos = kept;
        if (kept.isEmpty())
            return kErrFileNotFound;
    }
    request.mPlugin = target;
    logFailure(performSwitch(request, 0, kExitNone, true), __FILE__, __LINE__);
    return 0;
}

int ELPluginMgr::activatePlugin(const std::string &id, const std::string &personalityID)
{
    ELPlugin *target = pluginWithID(id);
    if (!target || target->startupFailed()) {
        ZNLogWithParams(1, ELHostConfig::sharedInstance()->productName(), kErrMissingObject,
                        target ? "ELPluginMgr::activatePlugin(): module %s did not start"
                               : "ELPluginMgr::activatePlugin(): no module %s",
                        id.c_str());
        return kErrMissingObject;
    }
    ELPluginSwitchInfo request(id);
    request.mPersonalityID = personalityID;
    if (request.mPersonalityID.empty() && target->pluginID() != id)
        request.mPersonalityID = id;
    if (mActivePlugin == target && !target->isBrowseOrBrowseLightPlugin()) {
        if (request.mPersonalityID.empty() || request.mPersonalityID == mActivePersonalityID)
            return 0;
        request.mSwitchPersonality = true;
    }
    request.mPlugin = target;
    mLastActivationCode = 0;
    const int code = performSwitch(request, 0, kExitNone, true);
    if (code != 0)
        return code;
    if (mActivePlugin != target)
        return kErrCancelled;
    return mLastActivationCode;
}

int ELPluginMgr::prepareRunInfo(ELPluginSwitchInfo &request, ELPlugin *target)
{
    if (!target)
        return 0;
    const TYLPluginInfo &targetInfo = target->pluginInfo();
    TYLRunInfo &run = target->runInfo();
    if (mHost && !(mActivePlugin && mActivePlugin->isProcessPlugin()))
        mHost->setPreviewMode(true);

    // The photo open in an editing module may carry its settings over as
    // the target's preset.
    auto *photoModule = mActivePlugin ? dynamic_cast<IZNPlugin *>(mActivePlugin->pluginInterface()) : nullptr;
    if (activePluginHasDocument() && photoModule && !photoModule->currentPhotoGuid().isEmpty()
        && targetInfo.canReplaceDocument) {
        ZNExploreService *catalog = mCatalog ? mCatalog : ZNExploreService::sharedInstance();
        if (!catalog || catalog->isShutdown()) {
            ZNLogEvent(kErrNoCatalogService, __FILE__, __LINE__);
            return kErrNoCatalogService;
        }
        // The settings service keeps no per-module copy of a photo's
        // settings yet, so the request's preset is used as for any photo.
    }
    run.setPreset(request.preset());

    run.firstFlag = request.mRunFlagF;
    run.photos.clear();
    if (targetInfo.takesPhotos || target->isHdrPlugin()) {
        for (const TYLRunInfoPhoto &photo : std::as_const(request.mPhotos))
            run.addPhoto(photo);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The sequence

int ELPluginMgr::performSwitch(ELPluginSwitchInfo &request, int action, int exitMode, bool activate)
{
    int code = prepareRunInfo(request, request.mPlugin);
    if (code != 0) {
        logFailure(code, __FILE__, __LINE__);
        return code;
    }
    if (ELPlugin *leaving = mActivePlugin) {
        // The same module stays and at most changes personality; the browse
        // and start modules are left and entered again.
        if (request.mPlugin == leaving && !leaving->isBrowseOrBrowseLightPlugin()) {
            if (request.mSwitchPersonality)
                code = switchPersonality(request);
            return code;
        }
        ELPluginDeactivateInfo info;
        info.setAction(action != 0 ? action : int(ELPluginDeactivateInfo::kActionDone));
        info.setExitMode(exitMode);
        info.setPluginID(leaving->pluginID());
        info.setPersonalityID(leaving->runInfo().personalityID);
        if (!leaving->pluginInterface()->shouldDeactivate(leaving->runInfo(), info, request)) {
            checkActiveModuleButton();
            return code;
        }
        if (request.mRetarget) {
            ELPlugin *target = pluginWithID(request.mPluginID);
            if (!target || !target->pluginInfo().takesPhotos) {
                ZNLogEvent(kErrObjectNotMade, __FILE__, __LINE__);
                return kErrObjectNotMade;
            }
            request.mPlugin = target;
            code = prepareRunInfo(request, target);
            if (code != 0) {
                logFailure(code, __FILE__, __LINE__);
                return code;
            }
        }
        // A module that fails to go, or (in the noise-reduction product)
        // keeps its run, does not hold the target back.
        deactivatePlugin(request.mPluginID, info);
    }
    if (activate) {
        const int environment = request.mPlugin ? request.mPlugin->pluginInfo().pluginEnvironmentType
                                                : int(kTYLPluginEnvironmentLayers);
        if (mWindow.currentEnvironment && mWindow.showEnvironmentPage
            && mWindow.currentEnvironment() != environment)
            mWindow.showEnvironmentPage(environment);
        completeSwitch(request);
    }
    return code;
}

int ELPluginMgr::deactivatePlugin(const std::string &nextPluginID, ELPluginDeactivateInfo &info)
{
    ELPlugin *leaving = mActivePlugin;
    if (!leaving)
        return 0;
    mPreviousPlugin = leaving;
    if (mHost)
        mHost->setFinishButtonsEnabled(false);
    TYLRunInfo &run = leaving->runInfo();
    run.setNextPluginID(nextPluginID);
    const int code = leaving->pluginInterface()->deactivate(run, info);
    if (code == kErrCancelled && ELHostConfig::sharedInstance()->isHushlineProduct()) {
        // The user chose to stay: the run is kept as it is.
        if (mHost)
            mHost->setFinishButtonsEnabled(true);
        return code;
    }
    logFailure(code, __FILE__, __LINE__);
    run.nextPluginID.clear();
    run.setEditSingleImage(false);
    run.setSaveIntermediateFiles(false);
    if (code != 0)
        info.setAction(ELPluginDeactivateInfo::kActionCancel);
    if (mWindow.verifyUnregisteredAboutToTriggerShortcuts)
        mWindow.verifyUnregisteredAboutToTriggerShortcuts();

    replaceRunSettings(run, nullptr);
    emit pluginAboutToSwitch(leaving);
    run.setPreset(nullptr);
    if (!mPendingContext.editSingleImage && !mPendingContext.saveIntermediateFiles)
        mPendingContext.takeFlags(mActiveContext);
    mActiveContext.clear();
    mActivePlugin = nullptr;
    mActivePersonalityID.clear();

    updateModuleButtons(mModuleSwitchAllowed, -1);
    emit pluginDeactivated(info);
    if (code != 0)
        ZNLogWithParams(1, ELHostConfig::sharedInstance()->productName(), code, "ELPluginMgr::deactivatePlugin() ");
    return code;
}

void ELPluginMgr::deactivatePlugin()
{
    if (!mActivePlugin)
        return;
    ELPluginDeactivateInfo info;
    info.setAction(ELPluginDeactivateInfo::kActionDone);
    info.setPluginID(mActivePlugin->pluginID());
    info.setPersonalityID(mActivePlugin->runInfo().personalityID);
    deactivatePlugin(std::string(), info);
}

void ELPluginMgr::completeSwitch(ELPluginSwitchInfo &request)
{
    if (windowIsClosing())
        return;
    mActivePlugin = request.mPlugin;
    mActivePersonalityID = request.mPersonalityID;
    if (mActivePersonalityID.empty() && mActivePlugin)
        mActivePersonalityID = mActivePlugin->runInfo().personalityID;
    if (mActivePlugin) {
        mActiveContext.set(mActivePlugin);
        mActiveContext.takeFlags(mPendingContext);
    } else {
        mActiveContext.clear();
    }
    emit pluginSwitched(mActivePlugin);
    checkActiveModuleButton();
    if (mHost)
        mHost->setDisplayMode(TYLHost::kDisplayModeSingle, false);
    if (mActivePlugin) {
        if (mHost)
            mHost->setFinishButtonsEnabled(true);
        activateCurrentPlugin(request);
    }
}

void ELPluginMgr::activateCurrentPlugin(ELPluginSwitchInfo &request)
{
    ELPlugin *active = mActivePlugin;
    const TYLPluginInfo &info = active->pluginInfo();
    TYLRunInfo &run = active->runInfo();
    const ELPluginFinishTexts texts = prepareFinishTexts(request);
    updateModuleButtons(mModuleSwitchAllowed, -1);

    if (mWindow.setResetAllButtonVisible)
        mWindow.setResetAllButtonVisible(info.showsResetAll);
    if (mWindow.setSyncAllButtonVisible)
        mWindow.setSyncAllButtonVisible(info.showsSyncAll);
    if (mWindow.setCloseSaveToolTips)
        mWindow.setCloseSaveToolTips(texts.cancelToolTip, texts.doneToolTip);
    if (mWindow.setCloseSaveButtonsVisible)
        mWindow.setCloseSaveButtonsVisible(info.showsFinishButtons);
    if (mHost)
        mHost->setFinishButtonsEnabled(info.showsFinishButtons);
    run.finishButtons = false;

    // A round trip, and the single-tool editors, always finish with Done
    // or Cancel in a module with personalities.
    const ELHostConfig *config = ELHostConfig::sharedInstance();
    const bool finishingProduct = config->isEffectsProduct() || config->isPortraitProduct()
                                  || config->isHushlineProduct() || config->isSkyReplacementProduct();
    if ((texts.finishMode == 2 || finishingProduct) && active->hasPersonalities()) {
        if (mWindow.setCloseSaveButtonsVisible)
            mWindow.setCloseSaveButtonsVisible(true);
        if (mHost)
            mHost->setFinishButtonsEnabled(true);
        run.finishButtons = true;
    }

    if (mWindow.updateModuleButtonsEnabled)
        mWindow.updateModuleButtonsEnabled();
    if (QWidget *window = mHost ? mHost->mainWindow() : nullptr)
        window->update();
    updateModuleViewMode(request);

    mLastActivationCode = active->pluginInterface()->activate(run);
    logFailure(mLastActivationCode, __FILE__, __LINE__);
    // A module that opened its photo while activating has a document now:
    // the controls that act on one follow.
    if (mWindow.updateModuleButtonsEnabled)
        mWindow.updateModuleButtonsEnabled();
    if (mWindow.setRightBumperShown)
        mWindow.setRightBumperShown(active->builtInFlag());
}

ELPluginFinishTexts ELPluginMgr::prepareFinishTexts(ELPluginSwitchInfo &request)
{
    ELPluginFinishTexts texts;
    texts.finishMode = request.mFinishMode;
    texts.returnPluginID = request.mReturnPluginID;
    if (texts.returnPluginID.empty() && request.mReturnToStartModule)
        texts.returnPluginID = startModuleID();

    static const TYLPluginInfo kNoInfo;
    const TYLPluginInfo &info = mActivePlugin ? mActivePlugin->pluginInfo() : kNoInfo;
    const auto overrideText = [](const std::optional<QString> &text, QString &slot) {
        if (text && !text->isEmpty())
            slot = *text;
    };
    texts.doneText = info.doneText.value_or(QString());
    texts.cancelText = info.cancelText.value_or(QString());
    texts.doneToolTip = info.doneToolTip.value_or(QString());
    texts.cancelToolTip = info.cancelToolTip.value_or(QString());

    if (info.isEditingModule) {
        const ELPlugin *back = texts.returnPluginID.empty() ? nullptr : pluginWithID(texts.returnPluginID);
        texts.doneText = texts.doneMenuText = tr("Done");
        texts.cancelText = texts.cancelMenuText = tr("Cancel");
        if (back && back->isBrowseOrBrowseLightPlugin()) {
            texts.doneToolTip = tr("Applies your settings, saves and closes the photo.");
            texts.cancelToolTip = tr("Cancel and close the photo");
        } else {
            // Editing for a host catalog returns to the host.
            const ELConduitMgr *conduit = ELConduitMgr::sharedInstance();
            // The conduit does not tell a catalog migration apart yet; a
            // Capture One session counts as a round trip.
            if (conduit->isHostLightroom() || conduit->isCaptureOneSession())
                texts.finishMode = 2;
            if (mActivePlugin->isProcessPlugin() && texts.finishMode == 1) {
                texts.doneToolTip = tr("Saves all edits performed and leaves Edit.");
                texts.cancelToolTip = tr("Reverts any edits performed in this editing session.");
            } else {
                texts.doneToolTip = tr("Applies your settings and returns to the host.");
                texts.cancelToolTip = tr("Cancel and return to the host");
            }
        }
        overrideText(info.doneText, texts.doneText);
        overrideText(info.cancelText, texts.cancelText);
        overrideText(info.doneToolTip, texts.doneToolTip);
        overrideText(info.cancelToolTip, texts.cancelToolTip);
    }

    mActiveContext.returnPluginID = texts.returnPluginID;
    mFinishTexts = texts;
    if (mActivePlugin)
        fillActiveRunInfo(request, texts);
    return texts;
}

void ELPluginMgr::fillActiveRunInfo(ELPluginSwitchInfo &request, const ELPluginFinishTexts &texts)
{
    ELPlugin *active = mActivePlugin;
    TYLRunInfo &run = active->runInfo();
    const ELHostConfig *config = ELHostConfig::sharedInstance();
    run.finishMode = texts.finishMode;
    run.photoSuite = config->isPhotoSuiteProduct();
    run.photoSuiteSecondFlag = false;
    run.setMenuTexts(texts.doneMenuText, texts.cancelMenuText);
    const ELSettings *settings = ELSettings::sharedInstance();
    run.applyLensCorrectionToRaw = settings && settings->applyLensCorrectionToRaw();
    run.stackPath = request.mStackPath;
    run.setEditSingleImage(mActiveContext.editSingleImage);
    run.setSaveIntermediateFiles(mActiveContext.saveIntermediateFiles);
    // A host's round trip brings its own preset, whatever the photo had.
    if (ELProxyMgr::sharedInstance()->hasCurrentRun() || ELConduitMgr::sharedInstance()->requestState() != 0)
        run.setPreset(request.preset());

    if (active->pluginInfo().hasNoSettingsStore) {
        replaceRunSettings(run, nullptr);
    } else {
        std::string owner = request.mPersonalityID;
        for (const std::string &candidate : {request.mPluginID, run.personalityID, active->pluginID()}) {
            if (owner.empty())
                owner = candidate;
        }
        if (!owner.empty())
            replaceRunSettings(run, settingsForPluginID(owner));
    }

    const bool afterLayers = mPreviousPlugin && mPreviousPlugin->isExactoLayersPlugin();
    run.allowCropAndTransform = request.mAllowCropAndTransform && !(afterLayers && !active->isResizePlugin());
    run.hostKind = request.mHostKind;
    run.allowExport = request.mAllowExport;
    run.runFlagC = request.mRunFlagC;
    run.notAfterLayeredEditor = !afterLayers;
    run.allowTextTool = request.mAllowTextTool;
    run.runFlagE = request.mRunFlagE;
}

void ELPluginMgr::updateModuleViewMode(ELPluginSwitchInfo &request)
{
    ELPlugin *active = mActivePlugin;
    if (!active)
        return;
    TYLRunInfo &run = active->runInfo();
    if (!request.mPersonalityID.empty())
        run.personalityID = request.mPersonalityID;
    const ELHostConfig *config = ELHostConfig::sharedInstance();
    const ELPlugin *previous = mPreviousPlugin;

    int mode = TYLHost::kModuleViewGrid;
    bool flag = false;
    if (active->hasPersonalities()) {
        flag = true;
        mode = TYLHost::kModuleViewEdit;
        if (active->isResizePlugin()) {
            mode = TYLHost::kModuleViewResize;
            if (run.personalityID.empty())
                run.personalityID = request.mPluginID;
        }
        if (previous && previous->isExactoLayersPlugin()) {
            flag = false;
        } else if (previous && previous->isBrowsePlugin() && previous->runInfo().viewMode == TYLHost::kModuleViewCompare) {
            if (mWindow.setFilmstripExpanded)
                mWindow.setFilmstripExpanded(false);
        }
        if (run.finishMode == 2 || config->isEffectsProduct() || mActiveContext.editSingleImage)
            flag = false;
    } else if (active->isBrowsePlugin()) {
        flag = true;
        mode = run.viewMode;
        if (mode != TYLHost::kModuleViewMap) {
            if (mode == -1)
                mode = TYLHost::kModuleViewGrid;
            if (previous) {
                const ELSettings *settings = ELSettings::sharedInstance();
                const bool filmstrip = settings && settings->filmstripExpanded();
                if ((previous->hasPersonalities() && filmstrip)
                    || (mode == TYLHost::kModuleViewCompare
                        && (previous->isExactoLayersPlugin() || previous->isResizePlugin())))
                    mode = TYLHost::kModuleViewDetail;
            }
            run.viewMode = mode;
        }
    } else if (active->isHomePlugin()) {
        mode = TYLHost::kModuleViewHome;
    } else {
        flag = !(config->isEffectsProduct() || config->isHushlineProduct() || config->isResizeProduct());
    }
    mViewModeFlag = flag;
    if (mHost)
        mHost->setModuleViewMode(mode, flag);
}

int ELPluginMgr::switchPersonality(ELPluginSwitchInfo &request)
{
    if (windowIsClosing())
        return 0;
    TYLRunInfo &run = mActivePlugin->runInfo();
    const std::string &owner = request.mPersonalityID.empty() ? request.mPluginID : request.mPersonalityID;
    replaceRunSettings(run, settingsForPluginID(owner));
    run.personalityID = request.mPersonalityID;
    run.stackPath = request.mStackPath;
    const int code = mActivePlugin->pluginInterface()->switchPersonality(run);
    logFailure(code, __FILE__, __LINE__);
    mActivePersonalityID = run.personalityID;
    checkActiveModuleButton();
    if (code == 0 && mHost)
        mHost->updateWindowTitle();
    mLastActivationCode = code;
    return code;
}

void ELPluginMgr::checkActiveModuleButton()
{
    if (!mActivePlugin)
        return;
    const QList<ELPlugin::ModuleButton> buttons = mActivePlugin->moduleButtons();
    QAbstractButton *match = nullptr;
    for (const ELPlugin::ModuleButton &entry : buttons) {
        if (!mActivePlugin->hasPersonalities() || entry.personalityID == mActivePersonalityID) {
            match = entry.button;
            break;
        }
    }
    if (match && mButtonGroup->checkedButton() != match && mButtonGroup->buttons().contains(match))
        match->setChecked(true);
}

std::string ELPluginMgr::startModuleID()
{
    if (const ELSettings *settings = ELSettings::sharedInstance()) {
        const std::string id = settings->hostPluginId();
        if (!id.empty())
            return id;
    }
    return ELHostConfig::sharedInstance()->firstModuleID().toStdString();
}

int ELPluginMgr::switchToStartModule()
{
    ELPluginSwitchInfo request(startModuleID());
    switchToPlugin(request);
    return 0;
}

// ---------------------------------------------------------------------------
// Done and Cancel

ELPluginMgr::FinishEditingOutcome ELPluginMgr::finishEditing(int action)
{
    FinishEditingRequest request;
    request.action = action;
    return finishEditing(request);
}

ELPluginMgr::FinishEditingOutcome ELPluginMgr::finishEditing(const FinishEditingRequest &finishing)
{
    FinishEditingOutcome outcome;
    ELPlugin *before = mActivePlugin;
    if (!before)
        return outcome;

    if (finishing.ask && finishing.action == kFinishCancel && before->pluginInfo().asksBeforeCancel) {
        const QMessageBox::StandardButton answer = VemoMessageBox::question(
            ZNWidgetsActiveMainWindow(), ELHostConfig::sharedInstance()->title(),
            tr("Are you sure you want to cancel editing?\n\nAny work will be lost."),
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer != QMessageBox::Ok) {
            outcome.keptEditing = true;
            return outcome;
        }
    }

    ELPluginSwitchInfo request;
    if (finishing.exitMode == kExitQuit) {
        outcome.code = performSwitch(request, finishing.action, kExitQuit, false);
    } else if (ELConduitMgr::sharedInstance()->isSessionActive()) {
        // The host catalog takes the photo back; no module follows.
        outcome.code = performSwitch(request, finishing.action, finishing.exitMode, true);
    } else {
        const std::string returnPluginID = mActiveContext.returnPluginID;
        if (ELPlugin *back = returnPluginID.empty() ? nullptr : pluginWithID(returnPluginID)) {
            request.mPluginID = back->pluginID();
            request.mPlugin = back;
            request.mReturnPluginID = returnPluginID;
        }
        outcome.code = performSwitch(request, finishing.action, finishing.exitMode, true);
    }
    logFailure(outcome.code, __FILE__, __LINE__);
    outcome.changed = mActivePlugin != before;
    return outcome;
}

void ELPluginMgr::finishPlugin(int result)
{
    finishEditing(result);
}

// ---------------------------------------------------------------------------
// Opening photos

int ELPluginMgr::openPhotoInModule(ZNPhotoLocation *location, const std::string &personalityID,
                                   bool saveIntermediateFiles)
{
    const bool resizeProduct = ELHostConfig::sharedInstance()->isResizeProduct();
    ZNExploreService *catalog = ZNExploreService::sharedInstance();
    if (!catalog) {
        ZNLogEvent(kErrNoCatalog, __FILE__, __LINE__);
        return kErrNoCatalog;
    }
    if (!location) {
        ZNLogEvent(kErrNoObjectGiven, __FILE__, __LINE__);
        return kErrNoObjectGiven;
    }
    ZNExploreBaseItem *item = nullptr;
    int code = catalog->discoverPhoto(location->path(), item);
    ZNExploreKey key;
    if (code == 0)
        code = catalog->keyFromPath(location->path(), key);
    if (item)
        item->Release();
    else if (code == 0)
        code = kErrNoObjectGiven;
    ZNPhotoLocation *found = nullptr;
    if (code == 0)
        code = ZNPhotoLocationFactory::initialize(key, found);
    ZNPhotoLocationUtil::Release(found);
    if (code != 0) {
        logFailure(code, __FILE__, __LINE__);
        return code;
    }

    ELPluginSwitchInfo request(resizeProduct ? ZNNDService::kZNTYLPluginIDResize : ZNNDService::kZNTYLPluginIDProcess);
    request.mPersonalityID = !personalityID.empty() ? personalityID
                             : resizeProduct        ? std::string(ZNNDService::kZNTYLPluginIDResize)
                                                    : std::string(ZNNDService::kZNTYLPluginIDDevelop);
    request.addPhoto(location, true, false);
    mPendingContext.editSingleImage = true;
    mPendingContext.saveIntermediateFiles = saveIntermediateFiles;
    switchToPlugin(request);
    return 0;
}

int ELPluginMgr::openPhotoInActivePlugin(const ZNExploreKey &key)
{
    if (!mActivePlugin || !mActivePlugin->pluginInfo().takesPhotos)
        return 0;
    ZNPhotoLocation *location = nullptr;
    if (key.isValid()) {
        const int code = ZNPhotoLocationFactory::initialize(key, location);
        if (code != 0) {
            ZNPhotoLocationUtil::Release(location);
            logFailure(code, __FILE__, __LINE__);
            return code;
        }
    }
    const int code = openPhotoLocationInActivePlugin(location);
    ZNPhotoLocationUtil::Release(location);
    return code;
}

int ELPluginMgr::openPhotoLocationInActivePlugin(ZNPhotoLocation *location)
{
    ELPlugin *active = mActivePlugin;
    if (!active)
        return kErrObjectNotMade;
    TYLPluginInterface *module = active->pluginInterface();
    TYLRunInfo &run = active->runInfo();
    if (activePluginHasDocument()) {
        if (!active->pluginInfo().canReplaceDocument && !active->isResizePlugin()) {
            ZNLogEvent(kErrNotOffered, __FILE__, __LINE__);
            return kErrNotOffered;
        }
        int code = module->closeDoc2(run, kExitReplaceDocument);
        if (code == kErrFileNotFound)
            code = 0;
        if (code != 0) {
            logFailure(code, __FILE__, __LINE__);
            return code;
        }
    }
    const int code = module->openDoc2(location, run);
    logFailure(code, __FILE__, __LINE__);
    if (mWindow.updateModuleButtonsEnabled)
        mWindow.updateModuleButtonsEnabled();
    return code;
}
