#include "platform/qtcore/services/ZNCoreStackConfig.h"

#include "platform/core/ZNProgress.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/core/ZNImage.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/ZNCoreDenoiseAI.h"
#include "platform/qtcore/services/ZNCoreStackConfigOpDenoiseAI.h"
#include "platform/qtcore/services/ZNCoreStackBundleDenoiseAI.h"
#include "platform/qtcore/services/stack/ZNCoreStackKeys.h"

#include <QtCore/QCoreApplication>

using namespace ZNCoreStack;

int ZNCoreStackConfigOp::run(ZNCoreStackConfig *)
{
    return 0;
}

int ZNCoreStackConfigOp::finalize(ZNCoreStackConfig *)
{
    return 0;
}

QString ZNCoreStackConfigOp::title() const
{
    return QCoreApplication::translate("ZNCoreStackConfigOp", "Updating");
}

ZNCoreStackConfig::ZNCoreStackConfig() = default;

ZNCoreStackConfig::~ZNCoreStackConfig()
{
    clearOps();
    setProgress(nullptr);
}

int ZNCoreStackConfig::addOp(ZNCoreStackConfigOp *op)
{
    if (!op)
        return kErrNoObject;
    mOps.push_back(ZNRef<ZNCoreStackConfigOp>::retain(op));
    return 0;
}

ZNCoreStackConfigOp *ZNCoreStackConfig::opAt(int index) const
{
    return index >= 0 && index < numOps() ? mOps[size_t(index)].get() : nullptr;
}

bool ZNCoreStackConfig::isCancelled() const
{
    return mProgress && ZNProgressGetCancel(mProgress);
}

int ZNCoreStackConfig::applyOps()
{
    int result = 0;
    for (const auto &op : mOps) {
        if (isCancelled()) {
            result = kErrCancelled;
            break;
        }
        result = op->run(this);
        if (result)
            break;
    }
    mResult = result;
    return result;
}

int ZNCoreStackConfig::finalizeOps()
{
    if (mResult != 0)
        return mResult;
    for (const auto &op : mOps) {
        if (const int result = op->finalize(this)) {
            mResult = result;
            break;
        }
    }
    return mResult;
}

void ZNCoreStackConfig::clearOps()
{
    mOps.clear();
}

int ZNCoreStackConfig::apply()
{
    if (mOps.empty())
        return mResult;
    applyOps();
    finalizeOps();
    clearOps();
    return mResult;
}

void ZNCoreStackConfig::setProgress(ZNProgressRef progress)
{
    if (progress)
        ZNProgressRetain(progress);
    if (mProgress)
        ZNProgressRelease(mProgress);
    mProgress = progress;
}

void ZNCoreStackConfig::setChangeMsg(const ZNCoreStackChangeMsg *message)
{
    if (message)
        mChangeMsg = *message;
    else
        mChangeMsg.reset();
}

// ---------------------------------------------------------------------------

PCStackConfigOpRebuildChroma::PCStackConfigOpRebuildChroma() = default;

PCStackConfigOpRebuildChroma::~PCStackConfigOpRebuildChroma()
{
    if (mBaked)
        ZNImageRelease(mBaked);
}

int PCStackConfigOpRebuildChroma::initialize(PCStackCtrlr *ctrlr)
{
    return initialize(ctrlr, ctrlr ? ctrlr->makeDenoiseRun() : nullptr);
}

int PCStackConfigOpRebuildChroma::initialize(PCStackCtrlr *ctrlr, std::shared_ptr<ZNCoreDenoiseRun> run)
{
    if (!ctrlr)
        return kErrNoObject;
    mCtrlr = ZNRef<ZNCoreStackCtrlr>::retain(ctrlr);
    mAlive = ctrlr->aliveToken();
    ZNCoreStackBundleDenoiseAI *bundle = ctrlr->denoiseAIBundle();
    if (bundle) {
        CFDictionaryRef info = nullptr;
        if (bundle->createInfo(info) == 0)
            mSettings = ZNCFRef<CFDictionaryRef>(info);
    }
    mRun = std::move(run);
    if (!mRun)
        return 0;   // no pixels: nothing to rebuild
    const ZNCoreDenoiseAI::Key key = ZNCoreDenoiseAI::keyOf(bundle);
    ZNCoreStackGroup *group = ctrlr->denoiseGroup();
    mBake = bundle && bundle->enabled() && (!group || group->enabled()) && key.valid() && !ctrlr->denoiseAIAdjusting();
    const ZNCoreDenoiseAI::Amounts amounts = ZNCoreDenoiseAI::amountsOf(bundle);
    mAmounts[0] = amounts.luma;
    mAmounts[1] = amounts.chroma;
    mAmounts[2] = amounts.deblur;
    mAmounts[3] = amounts.sharpen;
    const bool baked = dynamic_cast<ZNCoreDenoiseMips *>(ctrlr->mips()) != nullptr;
    mNothingToDo = mBake ? ctrlr->hasDenoiseResult() : !baked;
    return 0;
}

int PCStackConfigOpRebuildChroma::run(ZNCoreStackConfig *config)
{
    if (!mCtrlr)
        return kErrNoObject;
    // One stage at least, so that a display of the run shows what is being
    // done.
    ZNProgressRef progress = config ? config->progress() : nullptr;
    auto cancelled = [config] { return config && config->isCancelled(); };
    if (progress && ZNProgressDoProgressBeginStage(progress, 0, title(), 1) == kErrCancelled)
        return kErrCancelled;
    int result = 0;
    if (mRun && mBake && !mNothingToDo) {
        ZNCoreDenoiseAI::RunInput &input = *mRun->input;
        if (!input.noise.valid)
            input.noise = ZNCoreDenoiseAI::estimateNoise(input.original);
        mNoiseSigma = ZNCoreDenoiseAI::residualSigma(input.noise);
        const QString path = ZNCoreDenoiseAI::candidatePath(input.documentID, input.key);
        ZNCoreDenoiseAI::CandidateRef candidate = mRun->candidate;
        if (!candidate->complete()) {
            if (ZNCoreDenoiseAI::CandidateRef stored =
                    ZNCoreDenoiseAI::readCandidate(input.key, candidate->imageRect(), path)) {
                candidate = stored;
                mReadFile = true;
            }
        }
        if (!candidate->complete()) {
            std::vector<int> missing = candidate->missingTiles(candidate->imageRect());
            if (progress)
                ZNProgressDoProgressBeginStage(progress, 0, title(), int(missing.size()));
            std::map<int, std::pair<ZNCoreDenoiseAI::Tile, ZNCoreDenoiseAI::Tile>> made;
            result = ZNCoreDenoiseAI::computeTiles(
                input, *candidate, missing, cancelled,
                [progress](int done) {
                    if (progress)
                        ZNProgressDoProgressUpdateStage(progress, done);
                },
                made);
            if (progress)
                ZNProgressDoProgressEndStage(progress);
            if (result == 0) {
                candidate = candidate->withTiles(made);
                mComputed = true;
            }
        }
        if (result == 0) {
            mRun->candidate = candidate;
            const ZNCoreDenoiseAI::Amounts amounts{mAmounts[0], mAmounts[1], mAmounts[2], mAmounts[3]};
            result = ZNCoreDenoiseAI::bakeBase(input.original, *candidate, amounts, mNoiseSigma, cancelled, &mBaked);
        }
        // The candidate is kept for undo and for the next session; a
        // cache that cannot be written only costs a recomputation.
        if (result == 0 && !mReadFile && !path.isEmpty()) {
            if (const int written = ZNCoreDenoiseAI::writeCandidate(*candidate, path))
                ZN_LOG_FAILURE(written);
        }
    }
    mRan = true;
    if (progress) {
        ZNProgressDoProgressUpdateStage(progress, 1);
        ZNProgressDoProgressEndStage(progress);
    }
    return result;
}

int PCStackConfigOpRebuildChroma::finalize(ZNCoreStackConfig *)
{
    if (!mCtrlr || !mAlive || !*mAlive)
        return 0;   // the stack was closed meanwhile: nothing to install
    auto *ctrlr = static_cast<PCStackCtrlr *>(mCtrlr.get());
    if (mRun && !mNothingToDo) {
        const ZNCoreDenoiseAI::Amounts amounts{mAmounts[0], mAmounts[1], mAmounts[2], mAmounts[3]};
        ctrlr->installDenoiseResult(mRun->input->original, mBake ? mBaked : nullptr,
                                    mBake ? mRun->candidate : nullptr, amounts);
    }
    ctrlr->noteChromaRebuilt();
    return 0;
}
QString PCStackConfigOpRebuildChroma::title() const
{
    return QCoreApplication::translate("PCStackConfigOpRebuildChroma", "Applying %1")
        .arg(QString::fromUtf8(ZNCoreStackBundleDenoiseAI::kDenoiseMarketingName));
}
