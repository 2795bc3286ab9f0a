#include "platform/qtcore/services/ZNCoreStackConfig.h"

#include "platform/core/ZNProgress.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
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
PCStackConfigOpRebuildChroma::~PCStackConfigOpRebuildChroma() = default;

int PCStackConfigOpRebuildChroma::initialize(PCStackCtrlr *ctrlr)
{
    if (!ctrlr)
        return kErrNoObject;
    mCtrlr = ZNRef<ZNCoreStackCtrlr>::retain(ctrlr);
    mAlive = ctrlr->aliveToken();
    if (ZNCoreStackBundle *bundle = ctrlr->denoiseAIBundle()) {
        CFDictionaryRef info = nullptr;
        if (bundle->createInfo(info) == 0)
            mSettings = ZNCFRef<CFDictionaryRef>(info);
    }
    return 0;
}

int PCStackConfigOpRebuildChroma::run(ZNCoreStackConfig *config)
{
    if (!mCtrlr)
        return kErrNoObject;
    // One stage, so that a display of the run shows what is being done.
    ZNProgressRef progress = config ? config->progress() : nullptr;
    if (progress && ZNProgressDoProgressBeginStage(progress, 0, title(), 1) == kErrCancelled)
        return kErrCancelled;
    mRan = true;
    if (progress) {
        ZNProgressDoProgressUpdateStage(progress, 1);
        ZNProgressDoProgressEndStage(progress);
    }
    return 0;
}

int PCStackConfigOpRebuildChroma::finalize(ZNCoreStackConfig *)
{
    if (!mCtrlr || !mAlive || !*mAlive)
        return 0;   // the stack was closed meanwhile: nothing to install
    static_cast<PCStackCtrlr *>(mCtrlr.get())->noteChromaRebuilt();
    return 0;
}

QString PCStackConfigOpRebuildChroma::title() const
{
    return QCoreApplication::translate("PCStackConfigOpRebuildChroma", "Applying %1")
        .arg(QString::fromUtf8(ZNCoreStackBundleDenoiseAI::kDenoiseMarketingName));
}
