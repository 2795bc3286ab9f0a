#pragma once

// Where the background task manager shows the progress of its jobs (the
// main window's progress area, the preview overlay). Reference counted;
// the manager keeps a reference while it is registered.

#include "platform/core/CBaseCore.h"

#include "platform/core/ZNProgressRef.h"

class IZNBackgroundTaskProgressWidget : public CBaseCore {
public:
    // Called on job threads.
    virtual void pushProgress(ZNProgressRef progress, bool modal) = 0;
    virtual void popProgress(ZNProgressRef progress) = 0;
};
