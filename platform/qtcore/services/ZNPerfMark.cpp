#include "platform/qtcore/services/ZNPerfMark.h"

#include "platform/core/ZNLog.h"

#include <QtCore/QString>

#include <atomic>
#include <cstdarg>

namespace {
std::atomic<bool> gEnabled{false};
}

void ZNPerfMark::setEnabledCmdLine(bool enabled)
{
    gEnabled = enabled;
}

bool ZNPerfMark::isEnabled()
{
    return gEnabled;
}

ZNPerfMark::ZNPerfMark(int category, bool enabled, const char *format, ...)
    : mCategory(category), mActive(enabled && gEnabled)
{
    if (!mActive)
        return;
    if (format) {
        va_list args;
        va_start(args, format);
        mLabel = QString::vasprintf(format, args).toUtf8();
        va_end(args);
    }
    mTimer.start();
}

ZNPerfMark::~ZNPerfMark()
{
    if (mActive)
        ZNLogUTF8("PerfMark[%d]: %s %lld ms\n", mCategory, mLabel.constData(), static_cast<long long>(mTimer.elapsed()));
}
