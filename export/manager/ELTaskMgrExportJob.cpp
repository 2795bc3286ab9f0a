#include "export/manager/ELTaskMgrExportJob.h"

#include "export/manager/ELExportJobData.h"
#include "export/manager/ELExportMgr.h"
#include "export/params/ELExportParams2.h"
#include "export/params/ELExportPhoto.h"
#include "export/runner/ELExportLoop.h"
#include "export/runner/ELExportRunner.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProgress.h"

const char *const ELTaskMgrExportJob::kLogSource = "Source/Common/Plugin/ELTaskMgrExportJob";

ELTaskMgrExportJob::ELTaskMgrExportJob(std::shared_ptr<ELExportJobData> job)
    : mJobData(std::move(job))
{
}

ELTaskMgrExportJob::~ELTaskMgrExportJob() = default;

int ELTaskMgrExportJob::validate() const
{
    int code = 0;
    if (!mJobData || !mJobData->photoList)
        code = 1026;
    else if (mJobData->photoCount() == 0 || mJobData->presetCount() == 0)
        code = 1005;
    if (code != 0)
        ZNLogEvent(code, kLogSource, __LINE__);
    return code;
}

void ELTaskMgrExportJob::setThreadCount(int count)
{
    if (!mJobData)
        return;
    for (const std::shared_ptr<ELExportParams2> &preset : std::as_const(mJobData->presets)) {
        if (preset && preset->threads != count)
            preset->threads = count;
    }
}

void ELTaskMgrExportJob::run()
{
    const int level = ELExportMgr::exportRunMode();
    ELExportLoop loop;
    ELExportRunner::prepare(loop, mJobData, stageProgress(), itemProgress(), level);
    const int code = ZNProgressDoProgressBeginStage(stageProgress(), 0, QString(),
                                                    mJobData->presetCount() * mJobData->photoCount());
    if (code == 0) {
        loop.run();
    } else if (code != 1007) {
        ZNLogEvent(code, kLogSource, __LINE__);
    }
}
