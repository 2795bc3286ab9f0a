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
    for (const PluginInfo &plugin : mPlugins) {
        if (plugin.id == id)
            return plugin.displayName;
        for (const Personality &personality : plugin.personalities) {
            if (!personality.id.empty() && personality.id == id)
                return personality.displayName;
        }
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
