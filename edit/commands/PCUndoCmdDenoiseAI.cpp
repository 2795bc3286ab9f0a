#include "edit/commands/PCUndoCmdDenoiseAI.h"

#include "edit/commands/PCStackConfig.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackBundleDenoiseAI.h"
#include "platform/qtcore/services/ZNCoreStackConfig.h"
#include "platform/qtcore/services/stack/ZNCoreStackBundle.h"
#include "platform/qtcore/services/stack/ZNCoreStackGroup.h"
#include "platform/qtcore/services/stack/ZNCoreStackKeys.h"

#include <QtCore/QCoreApplication>

using namespace ZNCoreStack;

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("PCUndoCmdDenoiseAI", text);
}

// The bundle's settings as a new dictionary, or null without a bundle.
// 0, or the bundle's failure (logged).
int snapshotOf(const ZNCoreStackBundle *bundle, ZNCFRef<CFDictionaryRef> &out)
{
    if (!bundle)
        return 0;
    CFDictionaryRef info = nullptr;
    if (const int result = bundle->createInfoUndo(info))
        return ZN_LOG_FAILURE(result);
    out = ZNCFRef<CFDictionaryRef>(info);
    return 0;
}
} // namespace

PCUndoCmdDenoiseAI::PCUndoCmdDenoiseAI(ZNCoreStackCtrlr *ctrlr, ZNCoreStackGroup *group, ZNCoreStackBundle *denoise,
                                       ZNCoreStackBundle *companion)
    : ZNCoreStackCmd(ctrlr, group, denoise)
    , mEnabledAtStart(denoise && denoise->enabled())
    , mCompanion(ZNRef<ZNCoreStackBundle>::retain(companion))
{
}

PCUndoCmdDenoiseAI::~PCUndoCmdDenoiseAI() = default;

int PCUndoCmdDenoiseAI::loadOrigInfoFromBundles(ZNCoreStackBundle *denoise, ZNCoreStackBundle *companion)
{
    ZNCFRef<CFDictionaryRef> denoiseInfo;
    ZNCFRef<CFDictionaryRef> companionInfo;
    if (const int result = snapshotOf(denoise, denoiseInfo))
        return result;
    if (const int result = snapshotOf(companion, companionInfo))
        return result;
    setOrigInfo(denoiseInfo.get());
    mCompanionOrigInfo = companionInfo;
    return 0;
}

int PCUndoCmdDenoiseAI::loadInfoFromBundles(ZNCoreStackBundle *denoise, ZNCoreStackBundle *companion)
{
    ZNCFRef<CFDictionaryRef> denoiseInfo;
    ZNCFRef<CFDictionaryRef> companionInfo;
    if (const int result = snapshotOf(denoise, denoiseInfo))
        return result;
    if (const int result = snapshotOf(companion, companionInfo))
        return result;
    setInfo(denoiseInfo.get());
    mCompanionInfo = companionInfo;
    return 0;
}

QString PCUndoCmdDenoiseAI::featureName(const ZNCoreStackBundle *bundle)
{
    const QString denoiseName = QString::fromUtf8(ZNCoreStackBundleDenoiseAI::kDenoiseMarketingName);
    const QString deblurName = QString::fromUtf8(ZNCoreStackBundleDenoiseAI::kDeblurMarketingName);
    const auto *denoise = dynamic_cast<const ZNCoreStackBundleDenoiseAI *>(bundle);
    if (!denoise || denoise->deblurID() == 0)
        return denoiseName;
    if (denoise->denoiseID() == 0)
        return deblurName;
    return denoiseName + QStringLiteral(" & ") + deblurName;
}

void PCUndoCmdDenoiseAI::updateText()
{
    const bool enabledNow = bundle()->enabled();
    if (mEnabledAtStart && enabledNow)
        setText(tr("Adjust %1").arg(featureName(bundle())));
    else if (mEnabledAtStart)
        setText(tr("Remove %1").arg(featureName(bundle())));
    else if (enabledNow)
        setText(featureName(bundle()));
    else if (mCompanion)
        setText(mCompanion->displayName());
}

void PCUndoCmdDenoiseAI::restore(PCStackCtrlr *ctrlr, CFDictionaryRef info, CFDictionaryRef companionInfo)
{
    if (info)
        ZN_LOG_FAILURE(ctrlr->reloadBundle(bundle(), info));
    if (mCompanion && companionInfo)
        ZN_LOG_FAILURE(ctrlr->reloadBundle(mCompanion.get(), companionInfo));
}

void PCUndoCmdDenoiseAI::redo()
{
    auto *ctrlr = dynamic_cast<PCStackCtrlr *>(stackCtrlr());
    if (!ctrlr || !bundle() || !info()) {
        mResult = kErrNoObject;
        ZN_LOG_EVENT(kErrNoObject);
        return;
    }
    if (skip) {
        // The pane has made the change already: only the text is due.
        skip = false;
        mResult = 0;
        updateText();
        return;
    }

    PCStackConfig config;
    ZN_LOG_FAILURE(ctrlr->reloadBundle(bundle(), info()));
    if (mCompanion && mCompanionInfo)
        ZN_LOG_FAILURE(ctrlr->reloadBundle(mCompanion.get(), mCompanionInfo.get()));

    ZNRef<PCStackConfigOpRebuildChroma> op(new PCStackConfigOpRebuildChroma);
    int result = op->initialize(ctrlr);
    if (result == 0)
        result = config.addOp(op.get());
    if (result == 0)
        result = ctrlr->configureForEditing(&config, 1.0);
    mResult = result;
    if (result) {
        ZN_LOG_FAILURE(result);
        // The pixels were not rebuilt: the settings go back to what the
        // pixels show, and the step leaves the history, so that settings,
        // pixels and history agree.
        restore(ctrlr, origInfo(), mCompanionOrigInfo.get());
        setObsolete(true);
        return;
    }
    updateText();
}

void PCUndoCmdDenoiseAI::undo()
{
    auto *ctrlr = dynamic_cast<PCStackCtrlr *>(stackCtrlr());
    ZNCoreStackGroup *retouch = ctrlr ? ctrlr->retouchGroup() : nullptr;
    if (!ctrlr || !bundle()) {
        mResult = kErrNoObject;
        ZN_LOG_EVENT(kErrNoObject);
        return;
    }

    if (origInfo()) {
        PCStackConfig config;
        const bool wasEnabled = bundle()->enabled();
        if (const int result = ctrlr->reloadBundle(bundle(), origInfo())) {
            mResult = ZN_LOG_FAILURE(result);
            return;
        }
        // The chroma is rebuilt when the denoise was on, or when retouching
        // was done on the noise-reduced pixels.
        if (wasEnabled || (retouch && retouch->childCount() > 0)) {
            ZNRef<PCStackConfigOpRebuildChroma> op(new PCStackConfigOpRebuildChroma);
            if (const int result = op->initialize(ctrlr)) {
                mResult = ZN_LOG_FAILURE(result);
                return;
            }
            config.addOp(op.get());
        }
        if (const int result = ctrlr->configureForEditing(&config, 1.0)) {
            mResult = ZN_LOG_FAILURE(result);
            // The pixels still show the adjustment: so do the settings.
            restore(ctrlr, info(), nullptr);
            return;
        }
    }

    if (mCompanion && mCompanionOrigInfo) {
        if (const int result = ctrlr->reloadBundle(mCompanion.get(), mCompanionOrigInfo.get())) {
            mResult = ZN_LOG_FAILURE(result);
            return;
        }
    }
    mResult = 0;
    ctrlr->stackChanged(false);
}
