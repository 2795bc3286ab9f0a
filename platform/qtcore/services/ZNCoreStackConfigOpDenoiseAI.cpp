#include "platform/qtcore/services/ZNCoreStackConfigOpDenoiseAI.h"

#include "platform/core/ZNProgress.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackBundleDenoiseAI.h"
#include "platform/qtcore/services/stack/ZNCoreStackKeys.h"

#include <QtCore/QCoreApplication>

using namespace ZNCoreStack;

namespace {
QString productName()
{
    return QString::fromUtf8(ZNCoreStackBundleDenoiseAI::kDenoiseMarketingName);
}
} // namespace

int PCStackConfigOpPrepareDenoiseAI::initialize(PCStackCtrlr *ctrlr, ZNCoreDenoiseRunRef run)
{
    if (!ctrlr || !run || !run->input)
        return kErrNoObject;
    mCtrlr = ZNRef<ZNCoreStackCtrlr>::retain(ctrlr);
    mAlive = ctrlr->aliveToken();
    mRun = std::move(run);
    return 0;
}

int PCStackConfigOpPrepareDenoiseAI::run(ZNCoreStackConfig *config)
{
    if (!mRun)
        return kErrNoObject;
    if (mRun->input->noise.valid)
        return 0;
    ZNProgressRef progress = config ? config->progress() : nullptr;
    if (progress && ZNProgressDoProgressBeginStage(progress, 0, title(), 1) == kErrCancelled)
        return kErrCancelled;
    mRun->input->noise = ZNCoreDenoiseAI::estimateNoise(mRun->input->original);
    if (progress) {
        ZNProgressDoProgressUpdateStage(progress, 1);
        ZNProgressDoProgressEndStage(progress);
    }
    return 0;
}

int PCStackConfigOpPrepareDenoiseAI::finalize(ZNCoreStackConfig *)
{
    if (!mCtrlr || !mAlive || !*mAlive)
        return 0;
    static_cast<PCStackCtrlr *>(mCtrlr.get())->installDenoiseNoise(mRun->input->original, mRun->input->noise);
    return 0;
}

QString PCStackConfigOpPrepareDenoiseAI::title() const
{
    return QCoreApplication::translate("PCStackConfigOpPrepareDenoiseAI", "Preparing %1").arg(productName());
}

// ---------------------------------------------------------------------------

int PCStackConfigOpDenoiseRegion::initialize(PCStackCtrlr *ctrlr, ZNCoreDenoiseRunRef run, std::vector<int> tiles)
{
    if (!ctrlr || !run || !run->input || !run->candidate)
        return kErrNoObject;
    mCtrlr = ZNRef<ZNCoreStackCtrlr>::retain(ctrlr);
    mAlive = ctrlr->aliveToken();
    mRun = std::move(run);
    mTiles = std::move(tiles);
    return 0;
}

int PCStackConfigOpDenoiseRegion::run(ZNCoreStackConfig *config)
{
    if (!mRun)
        return kErrNoObject;
    std::vector<int> missing;
    for (int index : mTiles)
        if (!mRun->candidate->has(index))
            missing.push_back(index);
    if (missing.empty())
        return 0;
    ZNProgressRef progress = config ? config->progress() : nullptr;
    if (progress && ZNProgressDoProgressBeginStage(progress, 0, title(), int(missing.size())) == kErrCancelled)
        return kErrCancelled;
    const int result = ZNCoreDenoiseAI::computeTiles(
        *mRun->input, *mRun->candidate, missing, [config] { return config && config->isCancelled(); },
        [progress](int done) {
            if (progress)
                ZNProgressDoProgressUpdateStage(progress, done);
        },
        mMade);
    if (progress)
        ZNProgressDoProgressEndStage(progress);
    if (result != 0)
        return result;
    mRun->candidate = mRun->candidate->withTiles(mMade);
    return 0;
}

int PCStackConfigOpDenoiseRegion::finalize(ZNCoreStackConfig *)
{
    if (!mCtrlr || !mAlive || !*mAlive || mMade.empty())
        return 0;
    static_cast<PCStackCtrlr *>(mCtrlr.get())->installDenoiseTiles(mRun->input->original, mRun->input->key,
                                                                   *mRun->candidate, mMade);
    return 0;
}

QString PCStackConfigOpDenoiseRegion::title() const
{
    return QCoreApplication::translate("PCStackConfigOpDenoiseRegion", "Previewing %1").arg(productName());
}

// ---------------------------------------------------------------------------

ZNCoreDenoiseRegionJob::ZNCoreDenoiseRegionJob(ZNCoreDenoiseRunRef run, std::vector<int> tiles)
    : mRun(std::move(run))
    , mTiles(std::move(tiles))
{
    setObjectName(QStringLiteral("DenoiseAIRegion"));
}

int ZNCoreDenoiseRegionJob::process()
{
    // The run is this job's own: nothing here reaches the stack.
    if (!mRun->input->noise.valid)
        mRun->input->noise = ZNCoreDenoiseAI::estimateNoise(mRun->input->original);
    return ZNCoreDenoiseAI::computeTiles(*mRun->input, *mRun->candidate, mTiles, [this] { return isCanceled(); }, {},
                                         mMade);
}

int ZNCoreDenoiseRegionJob::processMainThread()
{
    auto *ctrlr = dynamic_cast<PCStackCtrlr *>(stackCtrlr());
    if (!ctrlr || error() != 0)
        return error();
    ctrlr->installDenoiseTiles(mRun->input->original, mRun->input->key, *mRun->candidate, mMade);
    return 0;
}
