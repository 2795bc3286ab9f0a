#include "batch/portrait/BRPortraitBatchMgr.h"

#include "batch/common/BRBatchRun.h"

namespace {
constexpr int kBatchUnderWay = 1003;
}

BRPortraitBatchMgr::BRPortraitBatchMgr() = default;

BRPortraitBatchMgr::~BRPortraitBatchMgr() = default;

int BRPortraitBatchMgr::run()
{
    const BRBatchRun batch;
    if (!batch.claimed())
        return kBatchUnderWay;
    outputPaths.clear();
    sourcePaths.clear();
    return BRBatchRun::refuseNotOffered(nullptr, tr("Portrait Batch"),
                                        tr("Retouching the portraits of a folder of photos is not part of this "
                                           "edition."));
}
