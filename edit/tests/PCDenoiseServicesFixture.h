#pragma once

// What a noise-reduction run needs in an editor test: an inference service
// of its own with the built-in engines, background tasks for the region
// jobs, and a candidate cache in a temporary folder. Everything is put back
// when it goes.

#include "platform/qtcore/services/ZNBackgroundTaskMgr.h"
#include "platform/qtcore/services/ZNCoreDenoiseAI.h"
#include "platform/qtcore/services/ZNCoreMLInferenceService.h"
#include "platform/qtcore/services/ZNCoreStackConfig2.h"
#include "platform/testing/WaitFor.h"

#include <QtCore/QTemporaryDir>

class PCDenoiseServices
{
public:
    // Without tasks the stack configuration service keeps whatever task
    // manager the test gave it.
    explicit PCDenoiseServices(ZNBackgroundTaskMgr *tasks = nullptr)
    {
        mStarted = mService.initialize(nullptr, 0) == 0 && mService.startup(nullptr, false) == 0;
        ZNCoreDenoiseAI::setInferenceService(&mService);
        ZNCoreDenoiseAI::setCacheFolder(mCache.path());
        if (!tasks) {
            mTasks = new ZNBackgroundTaskMgr;
            mStarted = mStarted && mTasks->initialize() == 0;
            tasks = mTasks;
        }
        ZNCoreStackConfig2::sharedInstance()->initialize(tasks);
    }
    ~PCDenoiseServices()
    {
        hdWaitFor([] { return ZNCoreStackConfig2::sharedInstance()->runningJobsCount() == 0; }, 60000);
        ZNCoreStackConfig2::sharedInstance()->initialize(nullptr);
        if (mTasks) {
            mTasks->shutdown();
            mTasks->Release();
        }
        ZNCoreDenoiseAI::setInferenceService(nullptr);
        ZNCoreDenoiseAI::setCacheFolder(QString());
    }
    PCDenoiseServices(const PCDenoiseServices &) = delete;
    PCDenoiseServices &operator=(const PCDenoiseServices &) = delete;

    bool started() const { return mStarted; }

private:
    QTemporaryDir mCache;
    ZNCoreMLInferenceService mService;
    ZNBackgroundTaskMgr *mTasks = nullptr;
    bool mStarted = false;
};
