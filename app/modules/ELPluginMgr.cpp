#include "app/modules/ELPluginMgr.h"

#include "app/modules/ELModuleButtonRules.h"
#include "app/modules/ELPlugin.h"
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
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/tyl/TYLDocContextMap.h"
#include "platform/tyl/TYLHost.h"
#include "platform/tyl/TYLPluginInterface.h"
#include "platform/tyl/TYLSettings.h"
#include "platform/widgets/VemoToolbar.h"
#include "resize/module/RZPlugin.h"
#include "services/home/HomePlugin.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSignalMapper>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QToolButton>

#include <algorithm>

namespace {

constexpr int kErrMissingObject = 1006;
constexpr int kErrCancelled = 1007;
constexpr int kErrRequiredObjectMissing = 1016;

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

void ELPluginMgr::logFailure(int code, const char *file, int line)
{
    if (code != 0 && code != kErrCancelled)
        ZNLogEvent(code, file, line);
}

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
    if (!config->isResizeProduct() && !config->isKeywordProduct()) {
        PCPlugin::setBrowseModuleButtonProvider([this]() -> QWidget * { return browseModuleButton(); });
        addBuiltInPlugin(new PCPlugin(config));
    }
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
        // The window given for this start-up stays.
        ModuleWindow window = std::move(mWindow);
        clear();
        mWindow = std::move(window);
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
        plugin->setStartupFailed(code != 0);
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
    mWindow = ModuleWindow();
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
    return currentDocumentInfo().has_value();
}

std::optional<TYLDocumentInfo> ELPluginMgr::currentDocumentInfo() const
{
    const ELPlugin *plugin = mActiveContext.plugin;
    if (!plugin || !plugin->pluginInterface())
        return std::nullopt;
    return plugin->pluginInterface()->currentDocumentInfo();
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
    if (mActivePlugin) {
        TYLDocContextMap *contexts = nullptr;
        mActivePlugin->pluginInterface()->filesToOpenOnSwitch(keys, contexts);
        if (contexts)
            contexts->Release();
    }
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
