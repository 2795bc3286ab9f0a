#include "platform/tyl/IZNPlugin.h"

#include "platform/core/ZNProduct.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/tyl/TYLPluginInfo.h"
#include "platform/tyl/TYLRunInfo.h"

IZNPlugin::IZNPlugin(Vemo::GroupButtons leftGroupButtons, QObject *parent)
    : TYLPluginBase(leftGroupButtons, parent)
{
}

IZNPlugin::~IZNPlugin() = default;

QString IZNPlugin::currentPhotoGuid() const
{
    return QString();
}

QString IZNPlugin::productPresetExtension(CFStringRef product)
{
    return ZNCFStringToQString(ZNProductGetPresetExt(ZNProductGetProductByName(product)));
}

void IZNPlugin::describeEditingModule(TYLPluginInfo &info)
{
    info.isEditingModule = true;
    info.takesPhotos = true;
    info.showsFinishButtons = true;
    info.showsResetAll = true;
    info.showsSyncAll = true;
    info.asksBeforeCancel = true;
    info.needsShutdown = true;
    info.wantsViewController = 1;
}

int IZNPlugin::activate(TYLRunInfo &runInfo)
{
    const int result = TYLPluginBase::activate(runInfo);
    mPersonalityID = runInfo.personalityID;
    return result;
}

int IZNPlugin::switchPersonality(TYLRunInfo &runInfo)
{
    mPersonalityID = runInfo.personalityID;
    return 0;
}
