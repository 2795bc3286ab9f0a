#include "platform/qtcore/services/PCModel.h"

#include <atomic>

// Thin stand-in: keeps the host configuration; the bundle tables that ask
// it come with the edit-stack model.

namespace {
std::atomic<const IZNHostConfig *> gHostConfig{nullptr};
}

void PCModel::setUnsupportedBundles(const IZNHostConfig *hostConfig)
{
    gHostConfig = hostConfig;
}

const IZNHostConfig *PCModel::unsupportedBundlesSource()
{
    return gHostConfig;
}
