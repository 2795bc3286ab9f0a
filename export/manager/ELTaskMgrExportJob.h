#pragma once

// An export job run by the background task manager: the same export loop
// as the foreground thread, without a modal progress and without a report.

#include "platform/qtcore/services/IZNBackgroundTaskMgrImplementation.h"

#include <memory>

class ELExportJobData;

class ELTaskMgrExportJob : public IZNBackgroundTaskMgrImplementation
{
public:
    explicit ELTaskMgrExportJob(std::shared_ptr<ELExportJobData> job);
    ~ELTaskMgrExportJob() override;

    // 1026 without job data or photo list, 1005 without photos or presets;
    // else 0.
    int validate() const;
    // Every preset of the job gets the thread count (where it differs).
    // Any thread: the presets' counts are atomic.
    void setThreadCount(int count);
    // On a task-manager thread.
    void run() override;

    const std::shared_ptr<ELExportJobData> &jobData() const { return mJobData; }

    static const char *const kLogSource;

private:
    std::shared_ptr<ELExportJobData> mJobData;
};
