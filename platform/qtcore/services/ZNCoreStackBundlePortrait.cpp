#include "platform/qtcore/services/ZNCoreStackBundlePortrait.h"

#include <atomic>

namespace {
std::atomic<int> gDefaultStyle{1};
} // namespace

int ZNCoreStackBundlePortrait::getDefaultStyle()
{
    return gDefaultStyle.load();
}

void ZNCoreStackBundlePortrait::setDefaultStyle(int style)
{
    gDefaultStyle.store(style);
}

namespace {
bool gStyleMapLoaded = false;
}

void ZNCoreStackBundlePortrait::loadDefaultStyleMap()
{
    gStyleMapLoaded = true;
}

bool ZNCoreStackBundlePortrait::defaultStyleMapLoaded()
{
    return gStyleMapLoaded;
}
