#include "edit/commands/PCStackCmdResetDetails.h"

#include "edit/commands/PCStackConfig.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackConfig.h"
#include "platform/qtcore/services/stack/ZNCoreStackBundle.h"
#include "platform/qtcore/services/stack/ZNCoreStackGroup.h"
#include "platform/qtcore/services/stack/ZNCoreStackKeys.h"

#include <QtCore/QCoreApplication>

using namespace ZNCoreStack;

namespace {
// Keeps the bundle's state in out unless a state is kept already. 0, or
// the bundle's failure (logged).
int keepStateOnce(const ZNCoreStackBundle *bundle, ZNCFRef<CFDictionaryRef> &out)
{
    if (out)
        return 0;
    CFDictionaryRef info = nullptr;
    if (const int result = bundle->createInfoUndo(info))
        return ZN_LOG_FAILURE(result);
    out = ZNCFRef<CFDictionaryRef>(info);
    return 0;
}

// Rebuilds the chroma of the noise-reduced pixels under the modal progress.
int rebuildChroma(PCStackCtrlr *ctrlr)
{
    if (!ctrlr)
        return kErrNoObject;
    PCStackConfig config;
    ZNRef<PCStackConfigOpRebuildChroma> op(new PCStackConfigOpRebuildChroma);
    int result = op->initialize(ctrlr);
    if (result == 0)
        result = config.addOp(op.get());
    if (result == 0)
        result = ctrlr->configureForEditing(&config, 1.0);
    return result;
}
} // namespace

PCStackCmdResetDetails::PCStackCmdResetDetails(ZNCoreStackCtrlr *ctrlr, ZNCoreStackBundle *details,
                                               ZNCoreStackBundle *noiseReduction)
    : mCtrlr(ZNRef<ZNCoreStackCtrlr>::retain(ctrlr))
    , mDetails(ZNRef<ZNCoreStackBundle>::retain(details))
    , mNoiseReduction(ZNRef<ZNCoreStackBundle>::retain(noiseReduction))
{
}

PCStackCmdResetDetails::~PCStackCmdResetDetails() = default;

void PCStackCmdResetDetails::redo()
{
    if (!mCtrlr) {
        mResult = kErrNoObject;
        ZN_LOG_EVENT(kErrNoObject);
        return;
    }
    auto *ctrlr = dynamic_cast<PCStackCtrlr *>(mCtrlr.get());
    mResult = 0;

    if (ZNCoreStackBundle *noiseReduction = mNoiseReduction.get()) {
        const bool wasEnabled = noiseReduction->enabled();
        // Without its state the reset could not be undone: then nothing is reset.
        if (const int result = keepStateOnce(noiseReduction, mNoiseReductionInfo)) {
            mResult = result;
            return;
        }
        ZN_LOG_FAILURE(mCtrlr->resetBundle(noiseReduction));
        if (noiseReduction->enabled() != wasEnabled) {
            if (const int result = rebuildChroma(ctrlr)) {
                mResult = ZN_LOG_FAILURE(result);
                return;
            }
        }
    }

    if (ZNCoreStackBundle *details = mDetails.get()) {
        if (const int result = keepStateOnce(details, mDetailsInfo)) {
            mResult = result;
            return;
        }
        const int result = mResetName.isEmpty() ? mCtrlr->resetBundle(details)
                                                : mCtrlr->resetBundleName(details, mResetName);
        mResult = ZN_LOG_FAILURE(result);
    }

    setText(QCoreApplication::translate("PCStackCmdResetDetails", "Reset %1")
                .arg(mDetails ? mDetails->displayName() : QString()));
}

void PCStackCmdResetDetails::undo()
{
    if (!mCtrlr) {
        mResult = kErrNoObject;
        ZN_LOG_EVENT(kErrNoObject);
        return;
    }
    auto *ctrlr = dynamic_cast<PCStackCtrlr *>(mCtrlr.get());
    ZNCoreStackGroup *retouch = ctrlr ? ctrlr->retouchGroup() : nullptr;
    mResult = 0;

    if (mDetails && mDetailsInfo)
        mResult = ZN_LOG_FAILURE(mCtrlr->reloadBundle(mDetails.get(), mDetailsInfo.get()));

    ZNCoreStackBundle *noiseReduction = mNoiseReduction.get();
    if (!noiseReduction || !mNoiseReductionInfo)
        return;
    const bool wasEnabled = noiseReduction->enabled();
    if (const int result = mCtrlr->reloadBundle(noiseReduction, mNoiseReductionInfo.get())) {
        mResult = ZN_LOG_FAILURE(result);
        return;
    }
    if (!noiseReduction->enabled())
        return;

    PCStackConfig config;
    if (wasEnabled || (retouch && retouch->childCount() > 0)) {
        ZNRef<PCStackConfigOpRebuildChroma> op(new PCStackConfigOpRebuildChroma);
        if (const int result = op->initialize(ctrlr)) {
            mResult = ZN_LOG_FAILURE(result);
            return;
        }
        config.addOp(op.get());
    }
    const int result = ctrlr ? ctrlr->configureForEditing(&config, 1.0) : kErrNoObject;
    if (result)
        mResult = ZN_LOG_FAILURE(result);
}
