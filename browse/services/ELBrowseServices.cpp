#include "browse/services/ELBrowseServices.h"

#include "browse/controller/IBRController.h"
#include "browse/plugin/BRPlugin.h"
#include "platform/core/ZNLog.h"

#include <QtCore/QSize>
#include <QtGui/QImage>

namespace {

ELBrowseServices::FitSizesFunction &fitSizesFunction()
{
    static ELBrowseServices::FitSizesFunction function;
    return function;
}

IBRController *browseController()
{
    BRPlugin *plugin = BRPlugin::sharedInstance();
    return plugin ? plugin->browseController() : nullptr;
}

int logged(int code, int line)
{
    if (code != 0 && code != 1007)
        ZNLogEvent(code, __FILE__, line);
    return code;
}

} // namespace

void ELBrowseServices::setFitSizesFunction(FitSizesFunction function)
{
    fitSizesFunction() = std::move(function);
}

bool ELBrowseServices::gridContainsKey(const ZNExploreKey &key)
{
    IBRController *controller = browseController();
    return controller && controller->gridContainsKey(key);
}

bool ELBrowseServices::isInNestedFolderOfView(const ZNExploreKey &key)
{
    IBRController *controller = browseController();
    return controller && controller->isInNestedFolderOfView(key);
}

void ELBrowseServices::selectItem(const ZNExploreKey &key)
{
    if (IBRController *controller = browseController())
        controller->selectItem(key);
}

ZNExploreKey ELBrowseServices::mostSelectedKey()
{
    IBRController *controller = browseController();
    return controller ? controller->mostSelectedKey() : ZNExploreKey();
}

void ELBrowseServices::sidecarConflictChoice(bool &useLocal, bool &useSidecar)
{
    useLocal = mUseLocalForAll;
    useSidecar = mUseSidecarForAll;
}

void ELBrowseServices::setSidecarConflictChoice(bool useLocal, bool useSidecar)
{
    mUseLocalForAll = useLocal;
    mUseSidecarForAll = useSidecar;
}

void ELBrowseServices::previewFitSize(QSize &size)
{
    QSize preview;
    QSize bigPreview;
    if (fitSizesFunction())
        fitSizesFunction()(preview, bigPreview);
    size = bigPreview;
}

int ELBrowseServices::readCachedPreview(const ZNExploreKey &key, int width, int height, QImage *&image)
{
    image = nullptr;
    if (!key.isValid())
        return logged(1005, __LINE__);
    BRPlugin *plugin = BRPlugin::sharedInstance();
    if (!plugin)
        return logged(1026, __LINE__);
    IBRController *controller = plugin->browseController();
    if (!controller)
        return 0;
    return logged(controller->readCachedPreview(key, width, height, QString(), image), __LINE__);
}

int ELBrowseServices::storePreviewForGuid(const QString &guid, const QImage *image, const QString &colorProfile,
                                          QString &outText)
{
    if (!image || guid.isEmpty())
        return logged(1005, __LINE__);
    return logged(BRPlugin::sharedInstance()->storePreviewForGuid(guid, image, colorProfile, outText), __LINE__);
}
