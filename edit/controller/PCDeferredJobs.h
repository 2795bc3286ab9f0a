#pragma once

// The editor's deferred stack jobs: work on a document that runs after a
// change has been shown (the clean-up of pixels no longer needed, the
// flattening of masks and healing groups, the object-selection preview,
// preset thumbnails). Each job is scheduled on the GUI thread and reported
// to the listeners of its owner (the document, or the module object for
// preset thumbnails) through the deferred-job manager, on the GUI thread
// in a later pass of the event loop. Jobs scheduled before the manager's
// shutdown are not reported.
//
// The flattening here draws nothing: masks and healing strokes are
// rendered from their settings, so a flatten only records that the node's
// current state has been taken (its pixel pair is empty).

#include "edit/controller/PCDeferredJobMgr.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackEditingSupport.h"
#include "platform/qtcore/services/stack/ZNCoreStackRefs.h"

class ZNCoreStackDocCtrlr;
class ZNCoreStackLayer;

namespace PCDeferredJobKind {
inline constexpr PCDeferredJob::Kind kRemoveUnusedPixels = PCDeferredJob::Kind(2);
inline constexpr PCDeferredJob::Kind kScheduleFlatten = PCDeferredJob::Kind(3);
inline constexpr PCDeferredJob::Kind kFlattenMask = PCDeferredJob::Kind(4);
inline constexpr PCDeferredJob::Kind kFlattenGroup = PCDeferredJob::Kind(5);
inline constexpr PCDeferredJob::Kind kSegmentAnythingPreview = PCDeferredJob::Kind(6);
inline constexpr PCDeferredJob::Kind kSetupPresetThumbnail = PCDeferredJob::Kind(7);
} // namespace PCDeferredJobKind

// The job of the kind when job is one, else null.
template <typename Job>
Job *PCDeferredJobCast(PCDeferredJob *job)
{
    return job && job->kind() == Job::kKind ? static_cast<Job *>(job) : nullptr;
}

class PCDeferredJobRemoveUnusedPixels : public PCDeferredJob
{
public:
    static constexpr Kind kKind = PCDeferredJobKind::kRemoveUnusedPixels;
    explicit PCDeferredJobRemoveUnusedPixels(ZNCoreStackDocCtrlr *doc) : PCDeferredJob(kKind, doc, {}) {}
    static void scheduleJob(ZNCoreStackDocCtrlr *doc);
};

// Asks the document's listeners to schedule what should be flattened now.
class PCDeferredJobScheduleFlatten : public PCDeferredJob
{
public:
    static constexpr Kind kKind = PCDeferredJobKind::kScheduleFlatten;
    explicit PCDeferredJobScheduleFlatten(ZNCoreStackDocCtrlr *doc) : PCDeferredJob(kKind, doc, {}) {}
    static void scheduleJob(ZNCoreStackDocCtrlr *doc);
};

class PCDeferredJobFlattenMask : public PCDeferredJob
{
public:
    static constexpr Kind kKind = PCDeferredJobKind::kFlattenMask;
    PCDeferredJobFlattenMask(ZNCoreStackDocCtrlr *doc, ZNCoreStackBundle *bundle);
    // The bundle whose mask was flattened, the mask as it was, and its
    // pixels.
    ZNCoreStackBundle *bundle() const { return mBundle.get(); }
    ZNCoreStackNode *maskBundle() const { return mMask.get(); }
    const ZNCoreStackPixelPair &pixels() const { return mPixels; }
    static void scheduleJob(ZNCoreStackDocCtrlr *doc, ZNCoreStackBundle *bundle);

private:
    ZNRef<ZNCoreStackBundle> mBundle;
    ZNRef<ZNCoreStackNode> mMask;
    ZNCoreStackPixelPair mPixels;
};

// Flattens the healing group of a layer.
class PCDeferredJobFlattenGroup : public PCDeferredJob
{
public:
    static constexpr Kind kKind = PCDeferredJobKind::kFlattenGroup;
    PCDeferredJobFlattenGroup(ZNCoreStackDocCtrlr *doc, ZNCoreStackLayer *layer);
    // Null when the layer has no healing group.
    ZNCoreStackGroup *group() const { return mGroup.get(); }
    const ZNCoreStackPixelPair &pixels() const { return mPixels; }
    static void scheduleJob(ZNCoreStackDocCtrlr *doc, ZNCoreStackLayer *layer);

private:
    ZNRef<ZNCoreStackGroup> mGroup;
    ZNCoreStackPixelPair mPixels;
};

// The overlay of the object-selection tool's prompt.
class PCDeferredJobSegmentAnythingPreview : public PCDeferredJob
{
public:
    static constexpr Kind kKind = PCDeferredJobKind::kSegmentAnythingPreview;
    PCDeferredJobSegmentAnythingPreview(ZNCoreStackDocCtrlr *doc, PCStackCtrlr *stack,
                                        const ZNCoreStackPixelPair &promptState);
    PCStackCtrlr *stackCtrlr() const { return mStack.get(); }
    const ZNCoreStackPixelPair &promptState() const { return mPrompt; }
    static void scheduleJob(ZNCoreStackDocCtrlr *doc, PCStackCtrlr *stack, const ZNCoreStackPixelPair &promptState);

private:
    ZNRef<PCStackCtrlr> mStack;
    ZNCoreStackPixelPair mPrompt;
};

// Preset thumbnails are made again for owner (the module object).
class PCDeferredJobSetupPresetThumbnail : public PCDeferredJob
{
public:
    static constexpr Kind kKind = PCDeferredJobKind::kSetupPresetThumbnail;
    explicit PCDeferredJobSetupPresetThumbnail(const void *owner) : PCDeferredJob(kKind, owner, {}) {}
    static void scheduleJob(const void *owner);
};
