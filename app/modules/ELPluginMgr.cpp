#include "app/modules/ELPluginMgr.h"

namespace {
constexpr int kErrMissingObject = 1006;
} // namespace

ELPluginMgr *ELPluginMgr::sharedInstance()
{
    static ELPluginMgr *manager = new ELPluginMgr;
    return manager;
}

void ELPluginMgr::addPlugin(const PluginInfo &info)
{
    for (PluginInfo &plugin : mPlugins) {
        if (plugin.id == info.id) {
            plugin = info;
            return;
        }
    }
    mPlugins.append(info);
}

bool ELPluginMgr::hasPlugin(const std::string &id) const
{
    for (const PluginInfo &plugin : mPlugins) {
        if (plugin.id == id)
            return true;
    }
    return false;
}

const ELPluginMgr::PluginInfo *ELPluginMgr::pluginWithID(const std::string &id) const
{
    for (const PluginInfo &plugin : mPlugins) {
        if (plugin.id == id)
            return &plugin;
        for (const Personality &personality : plugin.personalities) {
            if (!personality.id.empty() && personality.id == id)
                return &plugin;
        }
    }
    return nullptr;
}

QStringList ELPluginMgr::pluginDocumentExtensions() const
{
    QStringList extensions;
    for (const PluginInfo &plugin : mPlugins) {
        if (!plugin.documentExtension.isEmpty())
            extensions.append(plugin.documentExtension.toLower());
    }
    return extensions;
}

void ELPluginMgr::clear()
{
    mPlugins.clear();
    deactivatePlugin();
}

int ELPluginMgr::activatePlugin(const std::string &id, const std::string &personalityID)
{
    for (const PluginInfo &plugin : mPlugins) {
        if (plugin.id == id) {
            mActivePluginID = id;
            mActivePersonalityID = personalityID;
            return 0;
        }
    }
    return kErrMissingObject;
}

void ELPluginMgr::deactivatePlugin()
{
    mActivePluginID.clear();
    mActivePersonalityID.clear();
}

QString ELPluginMgr::displayNameForID(const std::string &id) const
{
    const PluginInfo *plugin = pluginWithID(id);
    if (!plugin)
        return QStringLiteral("???");
    if (plugin->id == id)
        return plugin->displayName;
    for (const Personality &personality : plugin->personalities) {
        if (personality.id == id)
            return personality.displayName;
    }
    return QStringLiteral("???");
}

int ELPluginMgr::initialize()
{
    mInitialized = true;
    return 0;
}

int ELPluginMgr::createBuiltInPlugins()
{
    return mInitialized ? 0 : 1016;
}

int ELPluginMgr::startupPlugins()
{
    if (!mInitialized)
        return 1016;
    mStarted = true;
    return 0;
}

void ELPluginMgr::resetAll()
{
    if (const PluginInfo *active = pluginWithID(mActivePluginID); active && active->actions.resetAll)
        active->actions.resetAll();
}

void ELPluginMgr::syncAllPhotoSettings()
{
    if (const PluginInfo *active = pluginWithID(mActivePluginID); active && active->actions.syncAllPhotoSettings)
        active->actions.syncAllPhotoSettings();
}

bool ELPluginMgr::menuItemEnabled(int menuItem) const
{
    const PluginInfo *active = pluginWithID(mActivePluginID);
    return active && active->actions.menuItemEnabled && active->actions.menuItemEnabled(menuItem);
}

void ELPluginMgr::finishPlugin(int result)
{
    if (const PluginInfo *active = pluginWithID(mActivePluginID); active && active->actions.finish)
        active->actions.finish(result);
}
