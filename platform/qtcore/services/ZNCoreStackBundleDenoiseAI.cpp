#include "platform/qtcore/services/ZNCoreStackBundleDenoiseAI.h"

#include <atomic>

namespace {
std::atomic<int> gDefaultStyle{2};
} // namespace

int ZNCoreStackBundleDenoiseAI::getDefaultStyle()
{
    return gDefaultStyle.load();
}

void ZNCoreStackBundleDenoiseAI::setDefaultStyle(int style)
{
    gDefaultStyle.store(style);
}
