#include "platform/qtcore/services/ZNCoreStackCtrlr.h"

#include <atomic>

// Thin stand-in: keeps the default; the raw stacks that read it come with
// the edit stack.

namespace {
std::atomic<bool> gApplyLensCorrectionRaw{false};
}

void ZNCoreStackCtrlr::setDefaultApplyLensCorrectionRawDefault(bool apply)
{
    gApplyLensCorrectionRaw = apply;
}

bool ZNCoreStackCtrlr::defaultApplyLensCorrectionRawDefault()
{
    return gApplyLensCorrectionRaw;
}
