// The inference service's modal run: the job goes to the service's worker
// while the GUI thread sits in the application's progress loop, which the
// job's done callback ends. It lives with the progress display, which the
// service's own layer does not know.

#include "platform/qtcore/services/ZNCoreMLInferenceService.h"

#include "platform/core/ZNLog.h"
#include "platform/core/ZNProgress.h"
#include "platform/widgets/VemoProgressMgr.h"

#include <future>
#include <memory>

int ZNCoreMLInferenceService::scheduleJobSyncWith(ZNCoreMLInferenceService *service, QWidget *widget,
                                                  const QString &title, ZNCoreMLInferenceJob job)
{
    if (!service || service->isStopped())
        return 1007;
    if (job.hasDoneCallback()) {
        ZNLogEvent(1006, __FILE__, __LINE__);
        return 1006;
    }
    VemoProgressMgr *progress = VemoProgressMgr::sharedInstance();
    progress->setTitle(title);
    int id = 0;
    progress->beginProgress(widget, id, 0);
    progress->setCancelVisible(job.cancelEnabled());
    progress->setCancelEnabled(job.cancelEnabled());
    ZNProgressRef record = progress->progressRecord();
    job.setProgress(record);
    if (record)
        ZNProgressSetTitle(record, title);

    auto promise = std::make_shared<std::promise<int>>();
    std::future<int> future = promise->get_future();
    job.setDoneCallback([promise, progress, id](const ZNCoreMLInferenceJob &done) {
        promise->set_value(done.result());
        progress->endProgress(id);
    });
    const int scheduled = service->scheduleJob(job);
    if (scheduled != 0) {
        if (scheduled != 1007)
            ZNLogEvent(scheduled, __FILE__, __LINE__);
        // Nothing will end the progress begun above: end it here, or the
        // next modal run would find one still open.
        progress->endProgress(id);
        return scheduled;
    }
    progress->runProgressIndeterminate(title, id);
    const int result = future.get();
    if (result != 0 && result != 1007)
        ZNLogEvent(result, __FILE__, __LINE__);
    return result;
}
