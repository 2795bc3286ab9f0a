#include "platform/qtcore/services/ZNCoreStackAutoDevelop.h"

#include <atomic>

// Thin stand-in: records the feature set; it suggests no settings yet.

namespace {
std::atomic<const IZNHostConfig *> gModel{nullptr};
}

int ZNCoreStackAutoDevelop::registerModel(const IZNHostConfig *hostConfig)
{
    gModel = hostConfig;
    return 0;
}

const IZNHostConfig *ZNCoreStackAutoDevelop::registeredModel()
{
    return gModel;
}
