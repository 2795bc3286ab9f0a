#include "services/home/HomePlugin.h"

#include "platform/qtcore/services/ZNNDService.h"
#include "platform/tyl/TYLPluginInfo.h"

HomePlugin::HomePlugin(QObject *parent)
    : TYLPluginBase({}, parent)
{
    setObjectName(QStringLiteral("HomePlugin"));
}

HomePlugin::~HomePlugin() = default;

int HomePlugin::describe(TYLPluginInfo &info)
{
    describeNonEditingModule(info, ZNNDService::kZNTYLPluginIDHome, tr("Corvel Home"), kTYLPluginEnvironmentLayers);
    info.buttonName = tr("Home");
    info.keySequence = QStringLiteral("Ctrl+Alt+H");
    // Only the photo suite, which edits photos, has the home module.
    describePhotoCommands(info);
    return 0;
}
