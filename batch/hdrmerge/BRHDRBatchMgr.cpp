#include "batch/hdrmerge/BRHDRBatchMgr.h"

#include "batch/common/BRBatchRun.h"
#include "platform/tyl/TYLHost.h"

namespace {
constexpr int kBatchUnderWay = 1003;
}

BRHDRBatchMgr::BRHDRBatchMgr() = default;

BRHDRBatchMgr::~BRHDRBatchMgr() = default;

int BRHDRBatchMgr::run()
{
    const BRBatchRun batch;
    if (!batch.claimed())
        return kBatchUnderWay;
    outputPaths.clear();
    return BRBatchRun::refuseNotOffered(host ? host->mainWindow() : nullptr, tr("HDR Batch"),
                                        tr("Creating HDR photos from folders of brackets is not part of this "
                                           "edition."));
}
