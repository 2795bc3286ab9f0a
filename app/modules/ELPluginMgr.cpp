#include "app/modules/ELPluginMgr.h"

#include "app/modules/ELModuleButtonRules.h"
#include "app/modules/ELPlugin.h"
#include "app/modules/ELPluginSwitchInfo.h"
#include "app/settings/ELSettings.h"
#include "app/shell/ELHostConfig.h"
#include "app/shell/ELUtils.h"
#include "app/startmodule/BLCtrlr.h"
#include "app/startmodule/BLPlugin.h"
#include "batch/hdr/BRHDRPlugin.h"
#include "browse/plugin/BRPlugin.h"
#include "edit/hosting/ELProxyMgr.h"
#include "edit/module/PCPlugin.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProduct.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNPhotoLocationFactory.h"
#include "platform/qtcore/ZNPhotoLocationUtil.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/types/ZNExploreBaseItem.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/tyl/TYLHost.h"
#include "platform/tyl/TYLPluginInterface.h"
#include "platform/tyl/TYLSettings.h"
#include "platform/widgets/VemoMessageBox.h"
#include "platform/widgets/VemoToolbar.h"
#include "resize/module/RZPlugin.h"
#include "services/home/HomePlugin.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSignalMapper>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QToolButton>

#include <algorithm>

namespace {

constexpr int kErrObjectNotMade = 1003;
constexpr int kErrMissingObject = 1006;
constexpr int kErrCancelled = 1007;
constexpr int kErrRequiredObjectMissing = 1016;
constexpr int kErrNoObjectGiven = 1026;
constexpr int kErrNoCatalog = 1036;
constexpr int kErrFileNotFound = 1059;

void logFailure(int code, const char *file, int line)
{
    if (code != 0 && code != kErrCancelled)
        ZNLogEvent(code, file, line);
}

CFStringRef productName()
{
    return ELHostConfig::sharedInstance()->productName();
}

// A module given by a plain description: it describes itself from the
// record and runs the record's actions.
class DescribedModule : public TYLPluginInterface
{
public:
    explicit DescribedModule(const ELPluginMgr::PluginInfo &record)
        : mRecord(record)
    {
    }

    int describe(TYLPluginInfo &info) override
    {
        info.setPluginID(mRecord.id);
        info.displayName = mRecord.displayName;
        info.presetExtension = mRecord.documentExtension;
        for (const ELPluginMgr::Personality &personality : std::as_const(mRecord.personalities)) {
            TYLPluginPersonality described;
            described.setPluginID(mRecord.id);
            described.setPersonalityID(personality.id);
            described.displayName = personality.displayName;
            info.addPersonality(described);
        }
        return 0;
    }
    int startup(TYLHost *, TYLSettings *) override { return 0; }
    int activate(TYLRunInfo &) override { return 0; }
    int deactivate(TYLRunInfo &, ELPluginDeactivateInfo &info) override
    {
        if (mRecord.actions.finish)
            mRecord.actions.finish(info.action());
        return 0;
    }
    void resetAll() override
    {
        if (mRecord.actions.resetAll)
            mRecord.actions.resetAll();
    }
    void syncAllPhotoSettings() override
    {
        if (mRecord.actions.syncAllPhotoSettings)
            mRecord.actions.syncAllPhotoSettings();
    }
    bool menuItemEnabledState(int menuItem) override
    {
        return mRecord.actions.menuItemEnabled && mRecord.actions.menuItemEnabled(menuItem);
    }

private:
    const ELPluginMgr::PluginInfo mRecord;
};

ELModuleButtonRules::ModuleKind kindOf(const ELPlugin *plugin)
{
    using Kind = ELModuleButtonRules::ModuleKind;
    if (!plugin)
        return Kind::Other;
    if (plugin->isBrowsePlugin())
        return Kind::Browse;
    if (plugin->isBrowseLightPlugin())
        return Kind::Start;
    if (plugin->isHomePlugin())
        return Kind::Home;
    if (plugin->isExactoLayersPlugin())
        return Kind::Layers;
    if (plugin->isResizePlugin())
        return Kind::Resize;
    return Kind::Other;
}

QString buttonKey(const std::string &pluginID, const std::string &personalityID)
{
    return QString::fromStdString(personalityID.empty() ? pluginID : personalityID);
}

} // namespace

ELPluginMgr *ELPluginMgr::sharedInstance()
{
    static ELPluginMgr *manager = new ELPluginMgr;
    return manager;
}

ELPluginMgr::ELPluginMgr()
    : mButtonGroup(new QButtonGroup(this))
{
    qRegisterMetaType<ELPluginDeactivateInfo>();
    mButtonGroup->setExclusive(true);
}

ELPluginMgr::~ELPluginMgr()
{
    clear();
    if (mCatalog)
        mCatalog->Release();
}

// ---------------------------------------------------------------------------
// Start-up

int ELPluginMgr::initialize()
{
    // The reference keeps the catalog alive as long as the manager.
    if (!mCatalog)
        mCatalog = ZNExploreService::sharedInstanceAddRef();
    mInitialized = true;
    return 0;
}

int ELPluginMgr::createBuiltInPlugins()
{
    if (!mInitialized) {
        ZNLogEvent(kErrRequiredObjectMissing, __FILE__, __LINE__);
        return kErrRequiredObjectMissing;
    }
    if (!mPlugins.isEmpty())
        return 0;
    const ELHostConfig *config = ELHostConfig::sharedInstance();
    if (config->hasBrowseModule) {
        // One browse object serves the whole run; the manager only wraps it.
        BRPlugin *browse = BRPlugin::sharedInstance();
        browse->setHostConfig(config);
        addBuiltInPlugin(browse, false);
    }
    if (!config->isResizeProduct() && !config->isKeywordProduct())
        addBuiltInPlugin(new PCPlugin(config));
    if (!config->isKeywordProduct())
        addBuiltInPlugin(new RZPlugin(config));
    if (config->firstModuleID() == ZNNDService::kZNTYLPluginIDBrowseLight)
        addBuiltInPlugin(new BLPlugin);
    if (config->isHdrProduct()) {
        auto *hdr = new BRHDRPlugin;
        hdr->setPhotoHandler([](const QStringList &paths) { BLCtrlr::sharedInstance()->openFiles(paths); });
        addBuiltInPlugin(hdr);
    }
    if (config->productIsPhotoSuite())
        addBuiltInPlugin(new HomePlugin);
    if (config->pluginsEnabled)
        loadPluginBundles(pluginsFolder());
    return 0;
}

ELPlugin *ELPluginMgr::addBuiltInPlugin(TYLPluginInterface *module, bool owned)
{
    auto *plugin = new ELPlugin;
    plugin->setInterface(module, owned);
    plugin->initBuiltIn();
    appendPlugin(plugin);
    return plugin;
}

void ELPluginMgr::appendPlugin(ELPlugin *plugin)
{
    mPlugins.append(plugin);
}

QString ELPluginMgr::pluginsFolder()
{
    CFURLRef url = nullptr;
    if (ZNProductGetSupportURLCopy(ELHostConfig::sharedInstance()->product(), 1, kZNProductSupportPlugins, nullptr,
                                   false, &url)
            != 0
        || !url)
        return QString();
    CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    CFRelease(url);
    const QString folder = ZNCFStringToQString(path);
    if (path)
        CFRelease(path);
    return folder;
}

int ELPluginMgr::loadPluginBundles(const QString &folder)
{
    if (folder.isEmpty())
        return 0;
    const QDir dir(folder);
    const QFileInfoList bundles = dir.entryInfoList({QStringLiteral("*.") + QLatin1String(kTYLPluginBundleSuffix)},
                                                    QDir::Files | QDir::Readable, QDir::Name);
    int added = 0;
    for (const QFileInfo &bundle : bundles) {
        auto *plugin = new ELPlugin;
        QString reason;
        if (plugin->load(bundle.absoluteFilePath(), reason) != 0) {
            ZNLogWithParams(1, "ELPluginMgr", 0, "module bundle refused: %s", reason.toUtf8().constData());
            plugin->Release();
            continue;
        }
        // A bundle never replaces a module that is already there.
        if (hasPlugin(plugin->pluginID())) {
            ZNLogWithParams(1, "ELPluginMgr", 0, "module bundle refused: %s names the module %s, which is already loaded",
                            bundle.absoluteFilePath().toUtf8().constData(), plugin->pluginID().c_str());
            plugin->Release();
            continue;
        }
        appendPlugin(plugin);
        ++added;
    }
    return added;
}

int ELPluginMgr::startupPlugins(TYLHost *host, VemoToolbar *moduleToolbar)
{
    if (!mInitialized) {
        ZNLogEvent(kErrRequiredObjectMissing, __FILE__, __LINE__);
        return kErrRequiredObjectMissing;
    }
    // Modules start once; a second start-up (another main window) starts a
    // fresh set of them against the new host.
    if (mStarted) {
        clear();
        createBuiltInPlugins();
    }
    mHost = host;
    mModuleToolbar = moduleToolbar;
    if (moduleToolbar)
        moduleToolbar->setButtonGroupEnabled(false);
    delete mSignalMapper;
    mSignalMapper = new QSignalMapper(this);
    mPersonalities.clear();
    for (ELPlugin *plugin : std::as_const(mStartedPlugins))
        plugin->Release();
    mStartedPlugins.clear();

    // Every module is started even after one fails; the first real failure
    // is what start-up reports, so a failed module is not hidden behind the
    // success of the ones after it.
    int result = 0;
    QList<ELPlugin *> started;
    for (ELPlugin *plugin : std::as_const(mPlugins)) {
        CFStringRef name = ZNCFStringCreateFromQString(plugin->displayName());
        plugin->setSettings(ELUtils::createProductSettings(name));
        if (name)
            CFRelease(name);
        TYLPluginInterface *module = plugin->pluginInterface();
        const int code = module ? module->startup(host, plugin->settings()) : kErrMissingObject;
        if (code == 0) {
            if (plugin->hasModuleButtons()) {
                plugin->AddRef();
                mStartedPlugins.append(plugin);
                started.append(plugin);
            }
        } else {
            logFailure(code, __FILE__, __LINE__);
            if (result == 0 && code != kErrCancelled)
                result = code;
        }
    }

    const ELHostConfig *config = ELHostConfig::sharedInstance();
    auto startedWithID = [&started](const char *id) -> ELPlugin * {
        for (ELPlugin *plugin : std::as_const(started)) {
            if (plugin->pluginID() == id)
                return plugin;
        }
        return nullptr;
    };
    if (ELPlugin *home = startedWithID(ZNNDService::kZNTYLPluginIDHome)) {
        for (const ELPlugin::ModuleButton &entry : home->moduleButtons())
            addModuleButton(entry.button, entry.pluginID, entry.personalityID);
    }
    if (ELPlugin *browse = startedWithID(ZNNDService::kZNTYLPluginIDBrowse)) {
        for (const ELPlugin::ModuleButton &entry : browse->moduleButtons())
            addModuleButton(entry.button, entry.pluginID, entry.personalityID);
    }
    // The products with the Edit button show the edit module's personality
    // buttons in the module toolbar; the nested button that gathers them
    // comes with the widget library's nested tool button.
    if (config->hasNestedEditButton()) {
        if (ELPlugin *edit = startedWithID(ZNNDService::kZNTYLPluginIDProcess)) {
            for (const ELPlugin::ModuleButton &entry : edit->moduleButtons())
                addModuleButton(entry.button, entry.pluginID, entry.personalityID);
        }
    }
    if (config->isSuiteOrResizeProduct()) {
        if (ELPlugin *resize = startedWithID(ZNNDService::kZNTYLPluginIDResize)) {
            int index = 0;
            for (const ELPlugin::ModuleButton &entry : resize->moduleButtons()) {
                if (entry.button)
                    addUtilityModuleButton(entry.button, entry.pluginID, entry.personalityID, index++);
            }
        }
    }

    updateModuleButtons(true, -1);
    if (host)
        host->setToolButtonTextShown(host->showsToolButtonText());

    std::stable_sort(mStartedPlugins.begin(), mStartedPlugins.end(), [](const ELPlugin *a, const ELPlugin *b) {
        return ELPlugin::compareDisplayNames(a, b) < 0;
    });
    connect(mSignalMapper, &QSignalMapper::mappedString, this, &ELPluginMgr::switchToPluginSlot);
    mStarted = true;

    if (result != 0)
        ZNLogWithParams(1, productName(), result, "ELPluginMgr::startupPlugins()");
    return result;
}

void ELPluginMgr::addModuleButton(QAbstractButton *button, const std::string &pluginID,
                                  const std::string &personalityID)
{
    if (!button)
        return;
    if (mModuleToolbar)
        mModuleToolbar->addButton(button);
    mButtonGroup->addButton(button);
    mapButton(button, pluginID, personalityID);
}

void ELPluginMgr::addUtilityModuleButton(QAbstractButton *button, const std::string &pluginID,
                                         const std::string &personalityID, int index)
{
    auto *toolButton = qobject_cast<QToolButton *>(button);
    if (mHost && toolButton)
        mHost->insertUtilityToolButton(toolButton, 2, index);
    // A button with a shortcut clicks itself when the shortcut is pressed.
    mButtonGroup->addButton(button);
    mapButton(button, pluginID, personalityID);
}

void ELPluginMgr::mapButton(QAbstractButton *button, const std::string &pluginID, const std::string &personalityID)
{
    const QString key = buttonKey(pluginID, personalityID);
    mPersonalities.insert(key, {pluginID, personalityID});
    connect(button, &QAbstractButton::clicked, mSignalMapper, qOverload<>(&QSignalMapper::map));
    mSignalMapper->setMapping(button, key);
}

// ---------------------------------------------------------------------------
// The module list

void ELPluginMgr::addPlugin(const PluginInfo &info)
{
    auto *plugin = new ELPlugin;
    plugin->setInterface(new DescribedModule(info), true);
    for (const PluginInfo::ModuleButton &entry : info.moduleButtons)
        plugin->addModuleButton(entry.button, entry.pluginID, entry.personalityID);
    for (ELPlugin *&existing : mPlugins) {
        if (existing->pluginID() != info.id)
            continue;
        // The new module takes the old one's place, and its activity.
        if (mActivePlugin == existing) {
            mActivePlugin = plugin;
            mActiveContext.plugin = plugin;
        }
        if (mPreviousPlugin == existing)
            mPreviousPlugin = nullptr;
        if (mStartedPlugins.removeAll(existing) > 0)
            existing->Release();
        existing->Release();
        existing = plugin;
        return;
    }
    appendPlugin(plugin);
}

void ELPluginMgr::clear()
{
    if (mActivePlugin)
        deactivatePlugin();
    for (ELPlugin *plugin : std::as_const(mStartedPlugins))
        plugin->Release();
    mStartedPlugins.clear();
    const QList<ELPlugin *> plugins = mPlugins;
    mPlugins.clear();
    for (ELPlugin *plugin : plugins)
        plugin->Release();
    mActivePlugin = nullptr;
    mActivePersonalityID.clear();
    mPreviousPlugin = nullptr;
    mActiveContext.clear();
    mPendingContext.clear();
    mPersonalities.clear();
    mHost = nullptr;
    mModuleToolbar = nullptr;
    mStarted = false;
}

bool ELPluginMgr::hasPlugin(const std::string &id) const
{
    for (const ELPlugin *plugin : mPlugins) {
        if (plugin->pluginID() == id)
            return true;
    }
    return false;
}

ELPlugin *ELPluginMgr::pluginWithID(const std::string &id) const
{
    for (ELPlugin *plugin : mPlugins) {
        if (plugin->pluginID() == id)
            return plugin;
        for (const TYLPluginPersonality &personality : plugin->pluginInfo().personalities) {
            if (!personality.personalityID.empty() && personality.personalityID == id)
                return plugin;
        }
    }
    return nullptr;
}

QStringList ELPluginMgr::pluginPresetExtensions() const
{
    QStringList extensions;
    for (const ELPlugin *plugin : mPlugins) {
        const QString extension = plugin->pluginInfo().presetExtension;
        if (!extension.isEmpty())
            extensions.append(extension.toLower());
    }
    return extensions;
}

QString ELPluginMgr::displayNameForID(const std::string &id) const
{
    const ELPlugin *plugin = pluginWithID(id);
    if (!plugin)
        return QStringLiteral("???");
    if (plugin->pluginID() == id)
        return plugin->displayName();
    for (const TYLPluginPersonality &personality : plugin->pluginInfo().personalities) {
        if (personality.personalityID == id)
            return personality.displayName;
    }
    return QStringLiteral("???");
}

std::string ELPluginMgr::activePluginID() const
{
    return mActivePlugin ? mActivePlugin->pluginID() : std::string();
}

std::string ELPluginMgr::previousPluginID() const
{
    return mPreviousPlugin ? mPreviousPlugin->pluginID() : std::string();
}

bool ELPluginMgr::activePluginHasDocument() const
{
    const ELPlugin *plugin = mActiveContext.plugin;
    return plugin && plugin->pluginInterface() && plugin->pluginInterface()->currentDocumentInfo().has_value();
}

QAbstractButton *ELPluginMgr::browseModuleButton() const
{
    for (const ELPlugin *plugin : mPlugins) {
        if (plugin->isBrowsePlugin()) {
            const QList<ELPlugin::ModuleButton> buttons = plugin->moduleButtons();
            return buttons.isEmpty() ? nullptr : buttons.first().button.data();
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Switching

void ELPluginMgr::switchToPluginSlot(const QString &inPluginOrPersonalityID)
{
    ELPluginSwitchInfo request;
    if (auto it = mPersonalities.constFind(inPluginOrPersonalityID); it != mPersonalities.constEnd()) {
        request.mPluginID = it->first;
        request.mPersonalityID = it->second;
    } else {
        // Not a button's key: any module or personality id is still found
        // (switchToPlugin resolves it), so that a module without a button
        // can be switched to. An id that names nothing leaves no module
        // active.
        request.mPluginID = inPluginOrPersonalityID.toStdString();
    }

    if (mActivePlugin && mActivePlugin->pluginID() == request.mPluginID) {
        if (request.mPersonalityID.empty() || request.mPersonalityID == mActivePersonalityID)
            return;
        bool allowed = false;
        if (mActivePlugin->pluginInterface()->canSwitchPersonality(request.mPersonalityID, allowed) != 0 || !allowed) {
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
    logFailure(collectSwitchPhotos(request), __FILE__, __LINE__);
    switchToPlugin(request);
}

int ELPluginMgr::collectSwitchPhotos(ELPluginSwitchInfo &request)
{
    ELPlugin *from = mActivePlugin;
    const std::string fromID = from ? from->pluginID() : std::string();
    const std::string &to = request.mPluginID;
    if (fromID == to || !from)
        return 0;
    const bool fromBrowseOrHome = from->isBrowsePlugin() || from->isHomePlugin();
    TYLPluginInterface *module = from->pluginInterface();

    if (to == ZNNDService::kZNTYLPluginIDExactoLayers || to == ZNNDService::kZNTYLPluginIDProcess
        || to == ZNNDService::kZNTYLPluginIDResize) {
        QList<ZNExploreKey> keys;
        std::string returnPluginID;
        if (fromBrowseOrHome) {
            const int code = module->filesToOpenOnSwitch(keys);
            if (code != 0) {
                logFailure(code, __FILE__, __LINE__);
                return code;
            }
            // The editing modules take the last of the chosen photos.
            if (to != ZNNDService::kZNTYLPluginIDExactoLayers && keys.size() > 1)
                keys = {keys.last()};
            returnPluginID = fromID;
        } else if (to != ZNNDService::kZNTYLPluginIDExactoLayers) {
            const std::optional<TYLDocumentInfo> document = module->currentDocumentInfo();
            if (!document || !document->key.isValid())
                return 0;
            keys = {document->key};
            returnPluginID = mActiveContext.returnPluginID;
        }
        const int code = request.addPhotosFromKeys(keys);
        if (code != 0)
            return code;
        request.mReturnPluginID = returnPluginID;
    }
    return 0;
}

int ELPluginMgr::switchToPlugin(ELPluginSwitchInfo &request)
{
    ELPlugin *target = pluginWithID(request.mPluginID);
    if (target && request.mPersonalityID.empty() && target->pluginID() != request.mPluginID)
        request.mPersonalityID = request.mPluginID;

    if (!request.mPhotos.isEmpty()) {
        QList<TYLRunInfoPhoto> kept;
        for (const TYLRunInfoPhoto &photo : std::as_const(request.mPhotos)) {
            if (photo.location() && QFileInfo(photo.location()->path().path()).isFile())
                kept.append(photo);
        }
        if (kept.size() != request.mPhotos.size()) {
            VemoMessageBox::warning(QApplication::activeWindow(), tr("Warning: Subdirectories Not Processed"),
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
    if (!target)
        return kErrMissingObject;
    ELPluginSwitchInfo request(id);
    request.mPersonalityID = personalityID;
    // An id that named a personality runs that personality.
    if (request.mPersonalityID.empty() && target->pluginID() != id)
        request.mPersonalityID = id;
    if (mActivePlugin == target && !target->isBrowseOrBrowseLightPlugin()) {
        if (request.mPersonalityID.empty() || request.mPersonalityID == mActivePersonalityID)
            return 0;
        request.mSwitchPersonality = true;
    }
    request.mPlugin = target;
    const int code = performSwitch(request, 0, kExitNone, true);
    if (code != 0)
        return code;
    if (mActivePlugin != target)
        return kErrCancelled;
    return mLastActivationCode;
}

void ELPluginMgr::prepareRunInfo(ELPluginSwitchInfo &request)
{
    ELPlugin *target = request.mPlugin;
    if (!target)
        return;
    TYLRunInfo &run = target->runInfo();
    run.setPreset(request.preset());
    run.photos.clear();
    if (target->pluginInfo().takesPhotos || target->isHdrPlugin())
        run.photos = request.mPhotos;
    run.stackPath = request.mStackPath;
}

int ELPluginMgr::performSwitch(ELPluginSwitchInfo &request, int action, int exitMode, bool activate)
{
    mLastActivationCode = 0;
    prepareRunInfo(request);
    if (ELPlugin *leaving = mActivePlugin) {
        if (request.mPlugin == leaving && !leaving->isBrowseOrBrowseLightPlugin() && request.mSwitchPersonality)
            return switchPersonality(request);
        ELPluginDeactivateInfo info;
        info.setAction(action != 0 ? action : int(ELPluginDeactivateInfo::kActionDone));
        info.setExitMode(exitMode);
        info.setPluginID(leaving->pluginID());
        info.setPersonalityID(leaving->runInfo().personalityID);
        if (!leaving->pluginInterface()->shouldDeactivate(leaving->runInfo(), info)) {
            checkActiveModuleButton();
            return 0;
        }
        if (request.mRetarget) {
            ELPlugin *target = pluginWithID(request.mPluginID);
            if (!target || !target->pluginInfo().takesPhotos) {
                ZNLogEvent(kErrObjectNotMade, __FILE__, __LINE__);
                return kErrObjectNotMade;
            }
            request.mPlugin = target;
            prepareRunInfo(request);
        }
        deactivatePlugin(request.mPluginID, info);
        // A module that stays active ends the switch: two modules are never
        // active at once.
        if (mActivePlugin)
            return 0;
    }
    if (activate)
        completeSwitch(request);
    return 0;
}

void ELPluginMgr::completeSwitch(ELPluginSwitchInfo &request)
{
    ELPlugin *target = request.mPlugin;
    mActivePlugin = target;
    if (!target) {
        mActivePersonalityID.clear();
        mActiveContext.clear();
        emit pluginSwitched(nullptr);
        return;
    }
    TYLRunInfo &run = target->runInfo();
    mActivePersonalityID = request.mPersonalityID.empty() ? run.personalityID : request.mPersonalityID;
    run.personalityID = mActivePersonalityID;
    mActiveContext.set(target);
    mActiveContext.takeFlags(mPendingContext);
    emit pluginSwitched(target);
    checkActiveModuleButton();
    if (mHost)
        mHost->setFinishButtonsEnabled(true);

    // Where Done and Cancel of an editing run lead.
    std::string returnPluginID = request.mReturnPluginID;
    if (returnPluginID.empty() && request.mReturnToStartModule)
        returnPluginID = startModuleID();
    mActiveContext.returnPluginID = returnPluginID;
    run.finishMode = request.mFinishMode;
    run.editSingleImage = mActiveContext.editSingleImage;
    run.saveIntermediateFiles = mActiveContext.saveIntermediateFiles;
    run.stackPath = request.mStackPath;

    updateModuleButtons(mModuleSwitchAllowed, -1);
    mLastActivationCode = target->pluginInterface()->activate(run);
    logFailure(mLastActivationCode, __FILE__, __LINE__);
}

int ELPluginMgr::switchPersonality(ELPluginSwitchInfo &request)
{
    TYLRunInfo &run = mActivePlugin->runInfo();
    run.personalityID = request.mPersonalityID;
    run.stackPath = request.mStackPath;
    const int code = mActivePlugin->pluginInterface()->switchPersonality(run);
    logFailure(code, __FILE__, __LINE__);
    mActivePersonalityID = run.personalityID;
    checkActiveModuleButton();
    mLastActivationCode = code;
    return 0;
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
        // The user chose to stay: the module remains the active one.
        if (mHost)
            mHost->setFinishButtonsEnabled(true);
        return code;
    }
    logFailure(code, __FILE__, __LINE__);
    run.nextPluginID.clear();
    run.editSingleImage = false;
    run.saveIntermediateFiles = false;
    if (code != 0)
        info.setAction(ELPluginDeactivateInfo::kActionCancel);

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
        ZNLogWithParams(1, productName(), code, "ELPluginMgr::deactivatePlugin() ");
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

void ELPluginMgr::finishPlugin(int result)
{
    if (!mActivePlugin)
        return;
    // Standalone editing goes back to the module the run returns to; without
    // one no module stays active.
    ELPluginSwitchInfo request;
    const std::string &returnPluginID = mActiveContext.returnPluginID;
    if (ELPlugin *back = returnPluginID.empty() ? nullptr : pluginWithID(returnPluginID)) {
        request.mPluginID = back->pluginID();
        request.mPlugin = back;
        request.mReturnPluginID = returnPluginID;
    }
    logFailure(performSwitch(request, result, kExitFinish, true), __FILE__, __LINE__);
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

bool ELPluginMgr::anyModuleHasDocument() const
{
    return std::any_of(mPlugins.cbegin(), mPlugins.cend(), [](const ELPlugin *plugin) {
        return plugin->pluginInterface() && plugin->pluginInterface()->currentDocumentInfo().has_value();
    });
}

bool ELPluginMgr::isEditingSingleImage() const
{
    return mActiveContext.editSingleImage || mPendingContext.editSingleImage;
}

bool ELPluginMgr::activePluginIsModal() const
{
    return mActivePlugin && mActivePlugin->pluginInfo().modal;
}

void ELPluginMgr::importPresetFiles(const QList<ZNQtPath> &paths)
{
    // Every module takes the paths whose suffix is its preset extension.
    // Raw presets go to the preset import command, which comes with the
    // presets area; until then they find no module and are logged.
    for (ELPlugin *plugin : std::as_const(mPlugins)) {
        const QString extension = plugin->pluginInfo().presetExtension.toLower();
        if (extension.isEmpty() || !plugin->pluginInterface())
            continue;
        QStringList matching;
        for (const ZNQtPath &path : paths) {
            if (path.suffix() == extension)
                matching.append(path.path());
        }
        if (!matching.isEmpty())
            plugin->pluginInterface()->importPresets(matching);
    }
    for (const ZNQtPath &path : paths) {
        const QString suffix = path.suffix();
        const bool taken = std::any_of(mPlugins.cbegin(), mPlugins.cend(), [&suffix](const ELPlugin *plugin) {
            return !plugin->pluginInfo().presetExtension.isEmpty()
                   && suffix == plugin->pluginInfo().presetExtension.toLower();
        });
        if (!taken)
            ZNLogWithParams(2, "ELPluginMgr", 0, "no module takes the preset file %s", path.path().toUtf8().constData());
    }
}

// ---------------------------------------------------------------------------
// The footer's requests

void ELPluginMgr::resetAll()
{
    if (mActivePlugin)
        mActivePlugin->pluginInterface()->resetAll();
}

void ELPluginMgr::syncAllPhotoSettings()
{
    if (mActivePlugin)
        mActivePlugin->pluginInterface()->syncAllPhotoSettings();
}

bool ELPluginMgr::menuItemEnabled(int menuItem) const
{
    return mActivePlugin && mActivePlugin->pluginInterface()->menuItemEnabledState(menuItem);
}

// ---------------------------------------------------------------------------
// Module buttons

void ELPluginMgr::updateModuleButtons(bool enable, int allowPersonalities)
{
    using namespace ELModuleButtonRules;
    Moment moment;
    moment.enable = enable;
    moment.allowPersonalities = allowPersonalities;

    QList<ZNExploreKey> keys;
    if (mActivePlugin)
        mActivePlugin->pluginInterface()->filesToOpenOnSwitch(keys);
    moment.hasKeys = !keys.isEmpty();
    moment.single = keys.size() == 1;
    moment.analog = std::any_of(keys.cbegin(), keys.cend(), [](const ZNExploreKey &key) {
        return ZNExploreService::isKeyPhotoType(key);
    });
    moment.firstKeyIsStack = moment.hasKeys && ZNExploreService::isKeyStackType(keys.first());
    moment.document = activePluginHasDocument();

    // The image editor's round trip does not tell yet whether its image is a
    // smart object or whether its host takes resized photos; until it does,
    // switching stays allowed and resizing is taken as supported.
    moment.hostRun = ELProxyMgr::sharedInstance()->hasCurrentRun();
    moment.switchAllowed = true;
    moment.hostSupportsResize = true;
    mModuleSwitchAllowed = moment.switchAllowed;
    moment.conduitHostKind = ELHostConfig::sharedInstance()->hostKind();
    moment.active = kindOf(mActivePlugin);
    moment.activePersonalityID = mActivePersonalityID;

    for (const ELPlugin *plugin : std::as_const(mPlugins)) {
        if (!plugin->hasModuleButtons())
            continue;
        Button button;
        button.module = kindOf(plugin);
        button.editingModule = plugin->pluginInfo().isEditingModule;
        button.hasPersonalities = plugin->hasPersonalities();
        for (const ELPlugin::ModuleButton &entry : plugin->moduleButtons()) {
            if (!entry.button)
                continue;
            button.personalityID = entry.personalityID;
            const Decision decision = decide(moment, button);
            if (decision != Decision::Keep)
                entry.button->setEnabled(decision == Decision::Enable);
        }
    }
    emit moduleButtonsUpdated();
}

// ---------------------------------------------------------------------------
// Quitting

void ELPluginMgr::prepareForApplicationQuit()
{
    for (ELPlugin *plugin : std::as_const(mPlugins)) {
        if (TYLPluginInterface *module = plugin->pluginInterface())
            module->prepareForApplicationQuit();
    }
}

void ELPluginMgr::shutdownPlugins()
{
    prepareForApplicationQuit();
    if (mActivePlugin) {
        ELPluginDeactivateInfo info;
        info.setAction(ELPluginDeactivateInfo::kActionDone);
        info.setExitMode(kExitShutdown);
        info.setPluginID(mActivePlugin->pluginID());
        info.setPersonalityID(mActivePlugin->runInfo().personalityID);
        deactivatePlugin(std::string(), info);
    }
    for (ELPlugin *plugin : std::as_const(mPlugins)) {
        TYLPluginInterface *module = plugin->pluginInterface();
        if (module && plugin->pluginInfo().needsShutdown)
            logFailure(module->shutdown(), __FILE__, __LINE__);
    }
}
