#include "resize/pipeline/RZStackBundleDocumentSize.h"

#include <atomic>

namespace {
// Read by render threads, written once at start-up and by the restore pane.
std::atomic<bool> gApplyAtAllMagnifications{false};
}

void RZStackBundleDocumentSize::setApplyResizeAtAllMagnifications(bool apply)
{
    gApplyAtAllMagnifications = apply;
}

bool RZStackBundleDocumentSize::applyResizeAtAllMagnifications()
{
    return gApplyAtAllMagnifications;
}
