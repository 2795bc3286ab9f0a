#include "platform/widgets/ZNDelayedTimer.h"

ZNDelayedTimer::ZNDelayedTimer(QObject *parent)
    : QObject(parent)
{
    mTimer.setSingleShot(true);
    connect(&mTimer, &QTimer::timeout, this, &ZNDelayedTimer::fire);
}

ZNDelayedTimer::~ZNDelayedTimer() = default;

void ZNDelayedTimer::start(int msec)
{
    mInterval = msec;
    mTimer.start(msec);
}

void ZNDelayedTimer::stop()
{
    mTimer.stop();
}

bool ZNDelayedTimer::isActive() const
{
    return mTimer.isActive();
}

int ZNDelayedTimer::interval() const
{
    return mInterval;
}

void ZNDelayedTimer::fire()
{
    if (!mCallback)
        return;
    if (!mCallback())
        start(interval());
}
