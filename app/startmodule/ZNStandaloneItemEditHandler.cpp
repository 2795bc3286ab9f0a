#include "app/startmodule/ZNStandaloneItemEditHandler.h"

#include "platform/core/ZNLog.h"

#include "app/modules/ELPlugin.h"
#include "app/modules/ELPluginMgr.h"
#include "platform/tyl/TYLPluginInterface.h"

ZNStandaloneItemEditHandler::~ZNStandaloneItemEditHandler() = default;

int ZNStandaloneItemEditHandler::setRating(const std::vector<ZNExploreKey> &, int)
{
    return 0;
}

int ZNStandaloneItemEditHandler::rotate(const std::vector<ZNExploreKey> &keys, bool clockwise)
{
    ELPlugin *active = ELPluginMgr::sharedInstance()->activePlugin();
    if (!active)
        return kNoModule;
    TYLPluginInterface *module = active->pluginInterface();
    if (!module)
        return kNoModule;
    // The module reports its own failures; the cell has nothing to wait for.
    // What a turn means is the module's business; the strip is not kept
    // waiting for it, but a module that cannot turn photos leaves a line.
    ZN_LOG_FAILURE(module->rotate(keys, clockwise));
    return 0;
}

int ZNStandaloneItemEditHandler::setColorLabel(const std::vector<ZNExploreKey> &, int)
{
    return 0;
}

int ZNStandaloneItemEditHandler::setLikeFlag(const std::vector<ZNExploreKey> &, int)
{
    return 0;
}

int ZNStandaloneItemEditHandler::rename(const ZNExploreKey &, const QString &)
{
    return 0;
}
