#include "platform/qtcore/services/ZNCoreStackConfig2.h"

// Thin stand-in: keeps the task manager; job submission comes with the
// editor's stack jobs, so no job ever runs here yet.

ZNCoreStackConfig2 *ZNCoreStackConfig2::sharedInstance()
{
    static ZNCoreStackConfig2 instance;
    return &instance;
}

int ZNCoreStackConfig2::initialize(ZNBackgroundTaskMgr *taskMgr)
{
    mTaskMgr = taskMgr;
    return 0;
}
