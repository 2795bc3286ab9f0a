#include "platform/os/ZNCoreView.h"

#include <atomic>

namespace {
std::atomic<bool> gSetup{false};
}

void ZNCoreView::setup()
{
    gSetup = true;
}

bool ZNCoreView::isSetup()
{
    return gSetup;
}
