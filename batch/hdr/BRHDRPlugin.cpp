#include "batch/hdr/BRHDRPlugin.h"

#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/tyl/TYLPluginInfo.h"
#include "platform/tyl/TYLRunInfo.h"

BRHDRPlugin::BRHDRPlugin(QObject *parent)
    : TYLPluginBase({}, parent)
{
    setObjectName(QStringLiteral("BRHDRPlugin"));
    // Queued: the merge starts after the module switch has completed.
    connect(this, &BRHDRPlugin::activateHdrPluginSignal, this, &BRHDRPlugin::activateHdrPluginSlot,
            Qt::QueuedConnection);
}

BRHDRPlugin::~BRHDRPlugin() = default;

int BRHDRPlugin::describe(TYLPluginInfo &info)
{
    describeNonEditingModule(info, ZNNDService::kZNTYLPluginIDHDR, tr("HDR"), kTYLPluginEnvironmentBrowseLight);
    return 0;
}

int BRHDRPlugin::activate(TYLRunInfo &runInfo)
{
    QStringList paths;
    for (const TYLRunInfoPhoto &photo : std::as_const(runInfo.photos)) {
        if (const ZNPhotoLocation *location = photo.location())
            paths.append(location->path().path());
    }
    TYLPluginBase::activate(runInfo);
    emit activateHdrPluginSignal(paths);
    return 0;
}

void BRHDRPlugin::activateHdrPluginSlot(const QStringList &inPhotosForHdr)
{
    if (mPhotoHandler)
        mPhotoHandler(inPhotosForHdr);
}
