#include "edit/controller/PCDeferredJobs.h"

#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackDocCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackLayer.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>

namespace {

// Reports the job that make() builds to the listeners of its owner in a
// later pass of the event loop, unless the manager was shut down
// meanwhile. make() runs then, on the GUI thread; whatever it needs is
// held by the caller's captures until then.
template <typename Make>
void finishLater(Make make)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    PCDeferredJobMgr *manager = PCDeferredJobMgr::sharedInstance();
    const int generation = manager->shutdownCount();
    QMetaObject::invokeMethod(
        app,
        [manager, generation, make]() mutable {
            if (generation != manager->shutdownCount())
                return;
            auto job = make();
            manager->notifyJobFinished(job);
        },
        Qt::QueuedConnection);
}

} // namespace

void PCDeferredJobRemoveUnusedPixels::scheduleJob(ZNCoreStackDocCtrlr *doc)
{
    if (!doc)
        return;
    finishLater([doc = ZNRef<ZNCoreStackDocCtrlr>::retain(doc)] { return PCDeferredJobRemoveUnusedPixels(doc.get()); });
}

void PCDeferredJobScheduleFlatten::scheduleJob(ZNCoreStackDocCtrlr *doc)
{
    if (!doc)
        return;
    finishLater([doc = ZNRef<ZNCoreStackDocCtrlr>::retain(doc)] { return PCDeferredJobScheduleFlatten(doc.get()); });
}

PCDeferredJobFlattenMask::PCDeferredJobFlattenMask(ZNCoreStackDocCtrlr *doc, ZNCoreStackBundle *bundle)
    : PCDeferredJob(kKind, doc, {})
    , mBundle(ZNRef<ZNCoreStackBundle>::retain(bundle))
    , mMask(ZNRef<ZNCoreStackNode>::retain(bundle ? bundle->maskGroup() : nullptr))
{
}

void PCDeferredJobFlattenMask::scheduleJob(ZNCoreStackDocCtrlr *doc, ZNCoreStackBundle *bundle)
{
    if (!doc || !bundle)
        return;
    // The job is made now, so that it carries the mask as it is now.
    PCDeferredJobFlattenMask job(doc, bundle);
    finishLater([doc = ZNRef<ZNCoreStackDocCtrlr>::retain(doc), job] { return job; });
}

PCDeferredJobFlattenGroup::PCDeferredJobFlattenGroup(ZNCoreStackDocCtrlr *doc, ZNCoreStackLayer *layer)
    : PCDeferredJob(kKind, doc, {})
{
    ZNCoreStackCtrlr *stack = layer ? layer->stackCtrlr() : nullptr;
    ZNCoreStackGroup *group = stack ? stack->groupWithClassID(QLatin1String(ZNCoreStackEditing::kGroupHealingBrush))
                                    : nullptr;
    mGroup = ZNRef<ZNCoreStackGroup>::retain(group);
}

void PCDeferredJobFlattenGroup::scheduleJob(ZNCoreStackDocCtrlr *doc, ZNCoreStackLayer *layer)
{
    if (!doc || !layer)
        return;
    PCDeferredJobFlattenGroup job(doc, layer);
    finishLater([doc = ZNRef<ZNCoreStackDocCtrlr>::retain(doc), job] { return job; });
}

PCDeferredJobSegmentAnythingPreview::PCDeferredJobSegmentAnythingPreview(ZNCoreStackDocCtrlr *doc, PCStackCtrlr *stack,
                                                                         const ZNCoreStackPixelPair &promptState)
    : PCDeferredJob(kKind, doc, {})
    , mStack(ZNRef<PCStackCtrlr>::retain(stack))
    , mPrompt(promptState)
{
}

void PCDeferredJobSegmentAnythingPreview::scheduleJob(ZNCoreStackDocCtrlr *doc, PCStackCtrlr *stack,
                                                      const ZNCoreStackPixelPair &promptState)
{
    if (!doc)
        return;
    finishLater([doc = ZNRef<ZNCoreStackDocCtrlr>::retain(doc), stack = ZNRef<PCStackCtrlr>::retain(stack),
                 promptState] { return PCDeferredJobSegmentAnythingPreview(doc.get(), stack.get(), promptState); });
}

void PCDeferredJobSetupPresetThumbnail::scheduleJob(const void *owner)
{
    if (!owner)
        return;
    finishLater([owner] { return PCDeferredJobSetupPresetThumbnail(owner); });
}
