#pragma once

// The shared queue of stack-configuration jobs (mask refinement, heal maps,
// text layers) that run beside the editor.

class ZNBackgroundTaskMgr;

class ZNCoreStackConfig2 {
public:
    static ZNCoreStackConfig2 *sharedInstance();

    int initialize(ZNBackgroundTaskMgr *taskMgr);
    bool isInitialized() const { return mTaskMgr != nullptr; }
    int runningJobsCount() const { return 0; }

private:
    ZNCoreStackConfig2() = default;
    ZNBackgroundTaskMgr *mTaskMgr = nullptr;
};
