// The after-saving list of quick export and the switch request made of a
// choice.

#include "export/quick/ELQuickExportDialog.h"

#include "app/modules/ELPlugin.h"
#include "app/modules/ELPluginMgr.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNPhotoLocationFactory.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/types/ZNExplorePhoto.h"
#include "platform/tyl/ELPluginSwitchInfo.h"
#include "platform/tyl/TYLPluginInfo.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

namespace {

ELQuickExportDialog::ModuleSource &moduleSource()
{
    static ELQuickExportDialog::ModuleSource source;
    return source;
}

QList<TYLPluginInfo> loadedModules()
{
    if (moduleSource().modules)
        return moduleSource().modules();
    QList<TYLPluginInfo> modules;
    for (const ELPlugin *plugin : ELPluginMgr::sharedInstance()->plugins())
        modules.append(plugin->pluginInfo());
    return modules;
}

} // namespace

void ELQuickExportDialog::setModuleSource(ModuleSource source)
{
    moduleSource() = std::move(source);
}

std::string ELQuickExportDialog::activePluginID()
{
    if (moduleSource().activePluginID)
        return moduleSource().activePluginID();
    return ELPluginMgr::sharedInstance()->activePluginID();
}

QString ELQuickExportDialog::shortTargetName(const QString &name)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QStringList parts = name.split(space);
    return parts.size() > 1 ? parts.at(1) : name;
}

ELQuickExportTargetList ELQuickExportDialog::buildTargets(const QList<TYLPluginInfo> &modules)
{
    ELQuickExportTargetList targets;
    QSet<QString> listed;
    for (const TYLPluginInfo &info : modules) {
        // Only modules the manager can switch to with photos are targets.
        if (info.pluginID.empty() || !info.takesPhotos)
            continue;
        if (!info.personalities.isEmpty()) {
            for (const TYLPluginPersonality &personality : info.personalities) {
                const QString id = QString::fromStdString(personality.personalityID);
                if (id.isEmpty() || listed.contains(id))
                    continue;
                const QString name
                    = personality.displayName.isEmpty() ? personality.buttonName : personality.displayName;
                if (name.isEmpty())
                    continue;
                targets.append({id, shortTargetName(name), info.pluginID, personality.personalityID});
                listed.insert(id);
            }
            continue;
        }
        const QString id = QString::fromStdString(info.pluginID);
        if (listed.contains(id))
            continue;
        const QString name = info.displayName.isEmpty() ? info.buttonName : info.displayName;
        // Browse, home and start modules work without a document; any other
        // module needs a button to be reached by.
        const bool documentLess = info.pluginEnvironmentType != kTYLPluginEnvironmentLayers;
        if (name.isEmpty() || (!documentLess && info.buttonName.isEmpty()))
            continue;
        targets.append({id, shortTargetName(name), info.pluginID, std::string()});
        listed.insert(id);
    }
    return targets;
}

ELQuickExportTargetList ELQuickExportDialog::afterSavingTargets()
{
    return buildTargets(loadedModules());
}

bool ELQuickExportDialog::findAfterSavingTarget(const QString &id, ELQuickExportTarget &out)
{
    for (const ELQuickExportTarget &target : afterSavingTargets()) {
        if (target.id == id) {
            out = target;
            return true;
        }
    }
    return false;
}

bool ELQuickExportDialog::applyAfterSaving(const QList<ZNQtPath> &paths, const QString &id, ELPluginSwitchInfo &request)
{
    if (id.isEmpty() || id == QLatin1String(ELQuickExportFormat::kDoNothing))
        return false;
    ELQuickExportTarget target;
    if (!findAfterSavingTarget(id, target))
        return false;
    request.clearPhotos();
    // The manager looks the target up by its plug-in id.
    request.mRetarget = true;
    request.mPluginID = target.pluginID;
    if (!target.personalityID.empty())
        request.mPersonalityID = target.personalityID;
    for (const ZNQtPath &path : paths) {
        if (ZNExploreService *catalog = ZNExploreService::sharedInstance()) {
            ZNExplorePhoto *photo = nullptr;
            if (catalog->discoverPhoto(path, photo) == 0 && photo)
                photo->Release();
        }
        ZNPhotoLocation *location = nullptr;
        const int result = ZNPhotoLocationFactory::initialize(path, location);
        if (result != 0)
            ZNLogEvent(result, __FILE__, __LINE__);
        if (location) {
            request.addPhoto(location, true, false);
            location->release();
        }
    }
    return true;
}
