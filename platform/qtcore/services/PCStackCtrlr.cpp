#include "platform/qtcore/services/PCStackCtrlr.h"

#include <atomic>

// Thin stand-in: records the host configuration; the filter tables that ask
// it come with the edit stack.

namespace {
constexpr int kErrNoObjectGiven = 1026;
std::atomic<const IZNHostConfig *> gModel{nullptr};
}

int PCStackCtrlr::registerModel(const IZNHostConfig *hostConfig)
{
    if (!hostConfig)
        return kErrNoObjectGiven;
    gModel = hostConfig;
    return 0;
}

const IZNHostConfig *PCStackCtrlr::registeredModel()
{
    return gModel;
}
