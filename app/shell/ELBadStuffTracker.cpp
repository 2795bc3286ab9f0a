#include "app/shell/ELBadStuffTracker.h"

ELBadStuffTracker *ELBadStuffTracker::instance()
{
    static ELBadStuffTracker *tracker = new ELBadStuffTracker;
    return tracker;
}

int ELBadStuffTracker::open(const QString &folder, int slotCount)
{
    m_folder = folder;
    m_slotCount = slotCount;
    m_open = true;
    return 0;
}

int ELBadStuffTracker::closeCrashSlots()
{
    m_open = false;
    return 0;
}
