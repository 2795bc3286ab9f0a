#include "platform/core/ZNElapsedTime.h"

#include "platform/core/ZNLog.h"

ZNElapsedTime::ZNElapsedTime(bool enabled) : mEnabled(enabled)
{
    if (mEnabled)
        mTimer.start();
}

void ZNElapsedTime::mark()
{
    if (mEnabled)
        mTimer.restart();
}

void ZNElapsedTime::logReport(const char *label)
{
    if (!mEnabled)
        return;
    mLastLap = mTimer.nsecsElapsed() / 1000;
    ZNLogUTF8("%s: %lld us", label ? label : "", static_cast<long long>(mLastLap));
    mTimer.restart();
}
