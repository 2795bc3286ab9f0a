#include "platform/qtcore/services/PCStackCtrlr.h"

#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/PCStackSettings.h"
#include "platform/qtcore/services/ZNCoreStackBundleChildDetails.h"
#include "platform/qtcore/services/ZNCoreStackBundleDenoiseAI.h"
#include "platform/qtcore/services/ZNCoreStackConfig.h"
#include "platform/qtcore/services/ZNCoreDenoiseAI.h"
#include "platform/qtcore/services/ZNCoreMLInferenceService.h"
#include "platform/qtcore/services/ZNCoreStackConfigOpDenoiseAI.h"
#include "platform/qtcore/services/ZNCoreStackConfig2.h"
#include "platform/qtcore/services/ZNCoreStackCreateImageParams.h"
#include "platform/core/ZNImage.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/services/render/ZNCoreFilterDenoiseAI.h"
#include "platform/qtcore/services/render/ZNCoreImage.h"
#include "platform/qtcore/services/stack/ZNCoreStackItem.h"
#include "platform/qtcore/services/stack/ZNCoreStackKeys.h"

#include <algorithm>
#include <atomic>

using namespace ZNCoreStack;

namespace {
std::atomic<const IZNHostConfig *> gModel{nullptr};

QString s(const char *text)
{
    return QString::fromLatin1(text);
}
} // namespace

int PCStackCtrlr::registerModel(const IZNHostConfig *hostConfig)
{
    if (!hostConfig)
        return kErrNoObject;
    PCModel::registerClasses();
    gModel = hostConfig;
    return 0;
}

const IZNHostConfig *PCStackCtrlr::registeredModel()
{
    return gModel;
}

PCStackCtrlr::PCStackCtrlr() : mDocumentID(ZNCoreDenoiseAI::newDocumentID())
{
    PCModel::registerClasses();
    ensureDevelopBundles();
}

PCStackCtrlr::PCStackCtrlr(NoDefaults) : mDocumentID(ZNCoreDenoiseAI::newDocumentID())
{
    PCModel::registerClasses();
}

PCStackCtrlr::~PCStackCtrlr()
{
    // The queue is the GUI thread's; jobs of a stack gone elsewhere are
    // dropped by their alive token anyway.
    if (onModelThread())
        cancelDenoiseJobs();
    if (mNoiseImage)
        ZNImageRelease(mNoiseImage);
    if (mCandidateImage)
        ZNImageRelease(mCandidateImage);
}

ZNCoreStackCtrlr *PCStackCtrlr::createEmpty() const
{
    // A copy shares the pixels, so it shares what is known about them: the
    // noise estimate, the candidate and where its file is.
    auto *copy = new PCStackCtrlr(NoDefaults{});
    copy->mDocumentID = mDocumentID;
    copy->mNoise = mNoise;
    copy->mNoiseImage = mNoiseImage ? ZNImageRetain(mNoiseImage) : nullptr;
    copy->mCandidate = mCandidate;
    copy->mCandidateImage = mCandidateImage ? ZNImageRetain(mCandidateImage) : nullptr;
    copy->mViewRect = mViewRect;
    return copy;
}

void PCStackCtrlr::stackDidLoad()
{
    ensureDevelopBundles();
}

void PCStackCtrlr::ensureDevelopBundles()
{
    ZNCoreStackGroup *group = ensureGroup(s(PCModel::kGroupDevelop), true);
    if (!group)
        return;
    const char *order[] = {PCModel::kBundleDetails, PCModel::kBundleColorTone, PCModel::kBundleLensCorrection,
                           PCModel::kBundleTransform, PCModel::kBundleAutoDevelop};
    for (const char *classID : order) {
        if (group->bundleWithClassID(s(classID)))
            continue;
        ZNCoreStackBundle *bundle = nullptr;
        if (createBundle(group->classID(), s(classID), &bundle) == 0) {
            insertBundle(group, bundle, -1);
            bundle->Release();
        }
    }
}

ZNCoreStackGroup *PCStackCtrlr::developGroup()
{
    ZNCoreStackGroup *group = groupWithClassID(s(PCModel::kGroupDevelop));
    if (!group) {
        ensureDevelopBundles();
        group = groupWithClassID(s(PCModel::kGroupDevelop));
    }
    return group;
}

ZNCoreStackGroup *PCStackCtrlr::denoiseGroup()
{
    return ensureGroup(s(PCModel::kGroupDenoiseAI), true);
}

ZNCoreStackGroup *PCStackCtrlr::transformGroup()
{
    return ensureGroup(s(PCModel::kGroupTransform), true);
}

ZNCoreStackGroup *PCStackCtrlr::effectsGroup()
{
    return ensureGroup(s(PCModel::kGroupEffects), true);
}

ZNCoreStackGroup *PCStackCtrlr::retouchGroup(bool create)
{
    if (create)
        return ensureGroup(s(PCModel::kGroupRetouch), true);
    return groupWithClassID(s(PCModel::kGroupRetouch));
}

ZNCoreStackBundleDenoiseAI *PCStackCtrlr::denoiseAIBundle()
{
    ZNCoreStackGroup *group = denoiseGroup();
    if (!group)
        return nullptr;
    ZNCoreStackBundle *bundle = group->bundleWithClassID(s(PCModel::kBundleDenoiseAI));
    if (!bundle) {
        if (createBundle(group->classID(), s(PCModel::kBundleDenoiseAI), &bundle) != 0)
            return nullptr;
        insertBundle(group, bundle, -1);
        bundle->Release();
    }
    return dynamic_cast<ZNCoreStackBundleDenoiseAI *>(bundle);
}

ZNCoreStackBundleChildDetails *PCStackCtrlr::detailsBundle()
{
    ZNCoreStackGroup *group = developGroup();
    return group ? dynamic_cast<ZNCoreStackBundleChildDetails *>(group->nodeWithClassID(s(PCModel::kBundleDetails)))
                 : nullptr;
}

ZNCoreStackBundle *PCStackCtrlr::lensCorrectionBundle()
{
    ZNCoreStackGroup *group = developGroup();
    return group ? group->bundleWithClassID(s(PCModel::kBundleLensCorrection)) : nullptr;
}

ZNCoreStackBundle *PCStackCtrlr::autoDevelopBundle()
{
    ZNCoreStackGroup *group = developGroup();
    return group ? group->bundleWithClassID(s(PCModel::kBundleAutoDevelop)) : nullptr;
}

int PCStackCtrlr::setPartEnabled(int part, bool enabled)
{
    if ((part & PCStackSettings::kPartAll) == 0)
        return kErrNotFound;
    for (const QString &classID : PCStackSettings::groupClassIDs(part)) {
        ZNCoreStackGroup *group = classID == s(PCModel::kGroupRetouch) ? retouchGroup(false) : ensureGroup(classID, true);
        if (!group)
            continue;
        if (const int result = setNodeEnabled(group, enabled))
            return result;
    }
    return 0;
}

bool PCStackCtrlr::partEnabled(int part)
{
    for (const QString &classID : PCStackSettings::groupClassIDs(part)) {
        if (ZNCoreStackGroup *group = groupWithClassID(classID); group && !group->enabled())
            return false;
    }
    return true;
}

int PCStackCtrlr::configureForEditing(ZNCoreStackConfig *config, double scale)
{
    if (!config)
        return kErrNoObject;
    mEditingScale = scale > 0 ? scale : 1.0;
    config->setEditingScale(mEditingScale);
    // The flag only queues the tiles the view lacks; whatever else the
    // caller added is applied as always (an empty list returns at once).
    if (config->isDenoiseAI() && mDenoiseAdjusting)
        scheduleDenoiseRegion();
    return config->apply();
}

int PCStackCtrlr::configureDenoiseAI(ZNCoreStackConfig *config, bool enabled, bool adjust)
{
    if (!config)
        return kErrNoObject;
    ZNCoreStackBundleDenoiseAI *bundle = denoiseAIBundle();
    if (!bundle)
        return kErrNoObject;
    ZNCoreStackItem *item = bundle->denoiseItem();
    const bool pixels = hasPixels();
    const bool wasEnabled = bundle->enabled(), wasAdjusting = mDenoiseAdjusting, wasCancelled = mDenoiseCancelled;
    const int wasDenoiseID = bundle->denoiseID(), wasDeblurID = bundle->deblurID();

    if (enabled && adjust && pixels && item) {
        // The newest models of the service; none for the problem fails the
        // run before anything changes.
        ZNCoreMLInferenceService *service = ZNCoreDenoiseAI::inferenceService();
        int denoiseID = 0, deblurID = 0;
        QString name;
        if (const int result = service->latestModelIDForProblem(QStringLiteral("denoise"), denoiseID, name))
            return result == kErrCancelled ? result : ZN_LOG_FAILURE(result);
        if (wasDeblurID != 0) {
            if (const int result = service->latestModelIDForProblem(QStringLiteral("deblur"), deblurID, name))
                return result == kErrCancelled ? result : ZN_LOG_FAILURE(result);
        }
        item->setParamInt(key(ZNCoreStackBundleDenoiseAI::kDenoiseModelID), denoiseID);
        item->setParamInt(key(ZNCoreStackBundleDenoiseAI::kDeblurModelID), deblurID);
    }

    mDenoiseCancelled = false;
    mDenoiseAdjusting = enabled && adjust;
    setNodeEnabled(bundle, enabled);
    config->setDenoiseAI(true);

    bool rebuild = false;
    if (pixels) {
        const ZNCoreDenoiseRunRef run = makeDenoiseRun();
        const bool baked = dynamic_cast<ZNCoreDenoiseMips *>(mips()) != nullptr;
        const bool model = run && run->input->key.valid();
        std::vector<ZNRef<ZNCoreStackConfigOp>> ops;
        if (run && enabled && model && adjust) {
            if (!run->input->noise.valid) {
                ZNRef<PCStackConfigOpPrepareDenoiseAI> prepare(new PCStackConfigOpPrepareDenoiseAI);
                if (prepare->initialize(this, run) == 0)
                    ops.push_back(ZNRef<ZNCoreStackConfigOp>::retain(prepare.get()));
            }
            const std::vector<int> missing = run->candidate->missingTiles(denoisePreviewRect());
            if (!missing.empty()) {
                ZNRef<PCStackConfigOpDenoiseRegion> region(new PCStackConfigOpDenoiseRegion);
                if (region->initialize(this, run, missing) == 0)
                    ops.push_back(ZNRef<ZNCoreStackConfigOp>::retain(region.get()));
            }
            rebuild = baked;   // the preview blends over the original pixels
        } else if (run && enabled && model) {
            rebuild = !hasDenoiseResult();
            if (rebuild && !run->input->noise.valid) {
                ZNRef<PCStackConfigOpPrepareDenoiseAI> prepare(new PCStackConfigOpPrepareDenoiseAI);
                if (prepare->initialize(this, run) == 0)
                    ops.push_back(ZNRef<ZNCoreStackConfigOp>::retain(prepare.get()));
            }
        } else {
            rebuild = baked;
        }
        if (rebuild) {
            ZNRef<PCStackConfigOpRebuildChroma> op(new PCStackConfigOpRebuildChroma);
            if (const int result = op->initialize(this, run))
                return result;
            ops.push_back(ZNRef<ZNCoreStackConfigOp>::retain(op.get()));
        }
        for (const auto &op : ops)
            config->addOp(op.get());
    }
    const int result = config->apply();
    if (result != 0) {
        // The run did not complete: the settings go back to what the
        // pixels show.
        mDenoiseAdjusting = wasAdjusting;
        mDenoiseCancelled = wasCancelled;
        if (item) {
            item->setParamInt(key(ZNCoreStackBundleDenoiseAI::kDenoiseModelID), wasDenoiseID);
            item->setParamInt(key(ZNCoreStackBundleDenoiseAI::kDeblurModelID), wasDeblurID);
        }
        setNodeEnabled(bundle, wasEnabled);
        return result;
    }
    if (!rebuild)
        noteChromaRebuilt();
    stackChanged(false);
    return 0;
}

int PCStackCtrlr::hotPixelsChanged(ZNCoreStackConfig *config)
{
    if (!config)
        return kErrNoObject;
    if (!detailsBundle())
        return kErrNoObject;
    ZNRef<PCStackConfigOpRebuildChroma> op(new PCStackConfigOpRebuildChroma);
    if (const int result = op->initialize(this))
        return result;
    config->addOp(op.get());
    return config->apply();
}

void PCStackCtrlr::beginDenoiseROIChange()
{
    // Tiles queued for where the view was are not wanted any more; the
    // tiles there are stay until new ones arrive.
    if (mROIDepth++ == 0)
        cancelDenoiseJobs();
}

bool PCStackCtrlr::endDenoiseROIChange()
{
    if (mROIDepth == 0 || --mROIDepth > 0)
        return false;
    return scheduleDenoiseRegion();
}

int PCStackCtrlr::cancelDenoiseAI()
{
    mDenoiseCancelled = true;
    mDenoiseAdjusting = false;
    cancelDenoiseJobs();
    return 0;
}

void PCStackCtrlr::noteChromaRebuilt()
{
    ++mChromaRebuilds;
    markAllDirty(true);
}

// ---------------------------------------------------------------------------
// The noise reduction's state

ZNCoreStackBundleDenoiseAI *PCStackCtrlr::existingDenoiseBundle() const
{
    ZNCoreStackGroup *group = groupWithClassID(s(PCModel::kGroupDenoiseAI));
    return group ? dynamic_cast<ZNCoreStackBundleDenoiseAI *>(group->bundleWithClassID(s(PCModel::kBundleDenoiseAI)))
                 : nullptr;
}

bool PCStackCtrlr::denoiseShown(const ZNCoreStackBundleDenoiseAI *bundle) const
{
    const ZNCoreStackGroup *group = groupWithClassID(s(PCModel::kGroupDenoiseAI));
    return bundle && group && group->enabled() && bundle->enabled() && bundle->visible() && !bundle->temporary();
}

ZNCoreStackMips *PCStackCtrlr::originalMips() const
{
    if (auto *baked = dynamic_cast<ZNCoreDenoiseMips *>(mips()))
        return baked->originalMips();
    return mips();
}

ZNImageRef PCStackCtrlr::denoiseOriginal() const
{
    ZNCoreStackMips *original = originalMips();
    return original ? original->baseImage() : nullptr;
}

bool PCStackCtrlr::hasDenoiseResult() const
{
    const auto *baked = dynamic_cast<ZNCoreDenoiseMips *>(mips());
    const ZNCoreStackBundleDenoiseAI *bundle = existingDenoiseBundle();
    return baked && bundle && baked->key() == ZNCoreDenoiseAI::keyOf(bundle)
           && baked->amounts() == ZNCoreDenoiseAI::amountsOf(bundle);
}

bool PCStackCtrlr::needsDenoiseResult() const
{
    const ZNCoreStackBundleDenoiseAI *bundle = existingDenoiseBundle();
    return hasPixels() && denoiseShown(bundle) && ZNCoreDenoiseAI::keyOf(bundle).valid() && !mDenoiseAdjusting
           && !hasDenoiseResult();
}

int PCStackCtrlr::pendingDenoiseJobs() const
{
    return int(std::count_if(mRegionJobs.begin(), mRegionJobs.end(),
                             [](const QPointer<ZNCoreStackConfigJob> &job) { return job && !job->isCanceled(); }));
}

void PCStackCtrlr::setDenoiseViewRect(const ZNRect &rect)
{
    mViewRect = rect;
}

ZNRect PCStackCtrlr::denoisePreviewRect() const
{
    const ZNImageRef original = denoiseOriginal();
    if (!original)
        return ZNRect();
    const ZNRect bounds = ZNImageGetBounds(original);
    ZNRect r = mViewRect;
    if (r.width > 0 && r.height > 0) {
        // Back through the orientation (the view's rectangle is of the
        // upright photo) onto the stored pixels.
        const int W = bounds.width, H = bounds.height;
        const bool swapped = orientation() >= 5;
        const int UW = swapped ? H : W, UH = swapped ? W : H;
        const int rx = r.x - bounds.x, ry = r.y - bounds.y, rw = r.width, rh = r.height;
        ZNRect in{rx, ry, rw, rh};
        switch (orientation()) {
        case 2: in = {UW - rx - rw, ry, rw, rh}; break;
        case 3: in = {UW - rx - rw, UH - ry - rh, rw, rh}; break;
        case 4: in = {rx, UH - ry - rh, rw, rh}; break;
        case 5: in = {ry, rx, rh, rw}; break;
        case 6: in = {ry, UW - rx - rw, rh, rw}; break;
        case 7: in = {UH - ry - rh, UW - rx - rw, rh, rw}; break;
        case 8: in = {UH - ry - rh, rx, rh, rw}; break;
        default: break;
        }
        r = ZNRectIntersection(ZNRect{in.x + bounds.x, in.y + bounds.y, in.width, in.height}, bounds);
    } else {
        r = bounds;
    }
    if (r.width <= 0 || r.height <= 0)
        return ZNRect();
    // A view of the whole photo previews its middle.
    const int w = std::min(r.width, ZNCoreDenoiseAI::kMaxPreviewWidth);
    const int h = std::min(r.height, ZNCoreDenoiseAI::kMaxPreviewHeight);
    return ZNRect{r.x + (r.width - w) / 2, r.y + (r.height - h) / 2, w, h};
}

ZNCoreDenoiseRunRef PCStackCtrlr::makeDenoiseRun() const
{
    const ZNImageRef original = denoiseOriginal();
    if (!hasPixels() || !original)
        return nullptr;
    auto run = std::make_shared<ZNCoreDenoiseRun>();
    run->input = std::make_shared<ZNCoreDenoiseAI::RunInput>();
    run->input->original = ZNImageRetain(original);
    run->input->key = ZNCoreDenoiseAI::keyOf(existingDenoiseBundle());
    run->input->documentID = mDocumentID;
    if (mNoiseImage == original && mNoise)
        run->input->noise = *mNoise;
    const ZNRect bounds = ZNImageGetBounds(original);
    if (mCandidate && mCandidateImage == original && mCandidate->key() == run->input->key
        && mCandidate->imageRect() == bounds) {
        run->candidate = mCandidate;
    } else if (auto *baked = dynamic_cast<ZNCoreDenoiseMips *>(mips());
               baked && baked->candidate() && baked->candidate()->key() == run->input->key
               && baked->candidate()->imageRect() == bounds) {
        run->candidate = baked->candidate();
    } else {
        // A fresh grid meets the view's corner: the first preview, the one
        // waited for, computes no pixels beside the view but those that
        // round its far sides up to whole tiles.
        const ZNRect preview = denoisePreviewRect();
        run->candidate = preview.width > 0 && preview.height > 0
                             ? std::make_shared<ZNCoreDenoiseAI::Candidate>(run->input->key, bounds, preview.x, preview.y)
                             : std::make_shared<ZNCoreDenoiseAI::Candidate>(run->input->key, bounds);
    }
    if (auto *baked = dynamic_cast<ZNCoreDenoiseMips *>(mips()))
        run->input->documentID = baked->documentID();
    return run;
}

void PCStackCtrlr::installDenoiseNoise(ZNImageRef original, const ZNCoreMLNoiseProfile &noise)
{
    if (!original || original != denoiseOriginal() || !noise.valid)
        return;
    ZNImageRetain(original);
    if (mNoiseImage)
        ZNImageRelease(mNoiseImage);
    mNoiseImage = original;
    mNoise = std::make_shared<const ZNCoreMLNoiseProfile>(noise);
}

void PCStackCtrlr::installDenoiseTiles(ZNImageRef original, const ZNCoreDenoiseAI::Key &key,
                                       const ZNCoreDenoiseAI::Candidate &geometry, const ZNCoreDenoiseAI::TileMap &tiles)
{
    // Tiles of pixels or settings that are gone are of no use.
    if (!original || original != denoiseOriginal() || key != ZNCoreDenoiseAI::keyOf(existingDenoiseBundle()))
        return;
    // Indexes only mean the same tiles on the same grid; tiles made on
    // another grid (the candidate was replaced meanwhile) start anew.
    if (mCandidate && mCandidateImage == original && mCandidate->key() == key && mCandidate->sameGrid(geometry)) {
        mCandidate = mCandidate->withTiles(tiles);
    } else {
        mCandidate = geometry.withTiles(tiles);
        ZNImageRetain(original);
        if (mCandidateImage)
            ZNImageRelease(mCandidateImage);
        mCandidateImage = original;
    }
    stackChanged(false);
}

void PCStackCtrlr::installDenoiseResult(ZNImageRef original, ZNImageRef baked, ZNCoreDenoiseAI::CandidateRef candidate,
                                        const ZNCoreDenoiseAI::Amounts &amounts)
{
    if (!original || original != denoiseOriginal())
        return;
    ZNCoreStackMips *originalLevels = originalMips();
    if (!baked) {
        if (originalLevels != mips())
            setMips(originalLevels);
        return;
    }
    if (candidate) {
        mCandidate = candidate;
        ZNImageRetain(original);
        if (mCandidateImage)
            ZNImageRelease(mCandidateImage);
        mCandidateImage = original;
    }
    // New mips rather than new pixels in the old ones: copies of the stack
    // share the old ones and keep what they show.
    ZNRef<ZNCoreDenoiseMips> levels(new ZNCoreDenoiseMips(baked, originalLevels, candidate ? candidate->key()
                                                                                           : ZNCoreDenoiseAI::Key(),
                                                          amounts, candidate, mDocumentID));
    setMips(levels.get());
}

bool PCStackCtrlr::scheduleDenoiseRegion()
{
    const ZNCoreStackBundleDenoiseAI *bundle = existingDenoiseBundle();
    if (!mDenoiseAdjusting || !hasPixels() || !denoiseShown(bundle))
        return false;
    const ZNCoreDenoiseRunRef run = makeDenoiseRun();
    if (!run || !run->input->key.valid())
        return false;
    std::vector<int> missing = run->candidate->missingTiles(denoisePreviewRect());
    // Tiles a job of the same run is making already are not asked again.
    for (const QPointer<ZNCoreStackConfigJob> &pending : std::as_const(mRegionJobs)) {
        auto *job = static_cast<ZNCoreDenoiseRegionJob *>(pending.data());
        if (!job || job->isCanceled() || job->key() != run->input->key)
            continue;
        for (int index : job->tiles())
            missing.erase(std::remove(missing.begin(), missing.end(), index), missing.end());
    }
    if (missing.empty())
        return false;
    auto *job = new ZNCoreDenoiseRegionJob(run, missing);
    job->setStackCtrlr(this);
    if (const int result = ZNCoreStackConfig2::sharedInstance()->addJob(job)) {
        ZN_LOG_FAILURE(result);   // the job is gone
        return false;
    }
    mRegionJobs.removeAll(nullptr);
    mRegionJobs.append(QPointer<ZNCoreStackConfigJob>(job));
    return true;
}

void PCStackCtrlr::cancelDenoiseJobs()
{
    for (const QPointer<ZNCoreStackConfigJob> &job : std::as_const(mRegionJobs)) {
        if (job)
            ZNCoreStackConfig2::sharedInstance()->cancelJob(job);
    }
    mRegionJobs.clear();
}

int PCStackCtrlr::appendBaseFilters(const ZNCoreStackCreateImageParams &params, ZNRef<ZNCoreImage> &image) const
{
    // Only while adjusting: an applied reduction is in the pixels already,
    // and the "before" of a comparison leaves it out.
    if (params.before() || !mDenoiseAdjusting || dynamic_cast<ZNCoreDenoiseMips *>(mips()))
        return 0;
    const ZNCoreStackBundleDenoiseAI *bundle = existingDenoiseBundle();
    const ZNImageRef original = denoiseOriginal();
    if (!denoiseShown(bundle) || !mCandidate || mCandidate->presentCount() == 0 || mCandidateImage != original
        || mCandidate->key() != ZNCoreDenoiseAI::keyOf(bundle))
        return 0;
    ZNRef<ZNCoreFilterDenoiseAI> filter(new ZNCoreFilterDenoiseAI);
    filter->setSource(original, mCandidate, params.completeScaleFactor());
    filter->setAmounts(ZNCoreDenoiseAI::amountsOf(bundle),
                       ZNCoreDenoiseAI::residualSigma(mNoiseImage == original && mNoise ? *mNoise : ZNCoreMLNoiseProfile()));
    if (const int result = filter->setInputImage(0, image.get()))
        return result;
    if (filter->isIdentity())
        return 0;
    ZNCoreImage *node = nullptr;
    if (const int result = ZNCoreImage::imageFromZNCoreFilter(filter.get(), &node))
        return result;
    image = ZNRef<ZNCoreImage>(node);
    return 0;
}
