#include "resize/pipeline/RZStackCtrlr.h"

#include <atomic>

namespace {
constexpr int kErrNoObjectGiven = 1026;
std::atomic<const IZNHostConfig *> gModel{nullptr};
}

int RZStackCtrlr::registerModel(const IZNHostConfig *hostConfig)
{
    if (!hostConfig)
        return kErrNoObjectGiven;
    gModel = hostConfig;
    return 0;
}

const IZNHostConfig *RZStackCtrlr::registeredModel()
{
    return gModel;
}
