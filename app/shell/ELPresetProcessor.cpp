#include "app/shell/ELPresetProcessor.h"

#include "app/shell/ELBadStuffTracker.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProcess.h"

ELBadStuffMark::ELBadStuffMark(const QString &photoId, const QByteArray &presetId)
{
    if (photoId.isEmpty() || presetId.isEmpty())
        return;
    mThreadId = ZNProcessGetCurrentThreadID();
    ELBadStuffTracker::instance()->crashMarkStart(photoId, QString::fromUtf8(presetId), mThreadId);
}

ELBadStuffMark::~ELBadStuffMark()
{
    if (mThreadId)
        ELBadStuffTracker::instance()->crashMarkEnd(mThreadId);
}

int ELPresetProcessor::apply(ZNNDApplyParams *params, ZNImageRef &out)
{
    out = nullptr;
    if (!params)
        return ZNLogFailure(kNoParams, "ELPresetProcessor", __LINE__);
    const ELBadStuffMark mark(params->exploreGuid, params->presetUUID);
    return kNotSupported;
}
