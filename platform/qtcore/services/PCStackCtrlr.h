#pragma once

// The edit module's stack controller: the develop group with its five
// permanent bundles (details, tone and colour, lens correction, transform,
// auto develop), and the noise-reduction, transform, retouch and effects
// groups made when first asked for. It configures the AI noise reduction
// and the stack for editing through stack configurations.

#include "platform/qtcore/services/ZNCoreDenoiseAIFwd.h"
#include "platform/qtcore/services/ZNCoreStackConfigJob.h"
#include "platform/qtcore/services/ZNCoreStackCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackEditingSupport.h"

#include <QtCore/QList>
#include <QtCore/QPointer>

struct ZNImage;
typedef ZNImage *ZNImageRef;
class IZNHostConfig;
class ZNCoreStackBundleChildDetails;
class ZNCoreStackBundleDenoiseAI;
class ZNCoreStackConfig;

class PCStackCtrlr : public ZNCoreStackCtrlr {
public:
    // The context of change messages that apply a snapshot.
    static constexpr const char *kApplySnapShotMsg = "ApplySnapShot";

    // Registers the stack model's classes and records the host
    // configuration (not owned; it lives for the whole process).
    // 0, or 1026 for null.
    static int registerModel(const IZNHostConfig *hostConfig);
    static const IZNHostConfig *registeredModel();

    PCStackCtrlr();

    ZNCoreStackGroup *developGroup();
    ZNCoreStackGroup *denoiseGroup();
    ZNCoreStackGroup *transformGroup();
    ZNCoreStackGroup *effectsGroup();
    // Null until retouching was added, unless create is set.
    ZNCoreStackGroup *retouchGroup(bool create = false);

    // The noise-reduction bundle, made with its group when missing; null
    // when the group holds a bundle of that id but of another class.
    ZNCoreStackBundleDenoiseAI *denoiseAIBundle();
    ZNCoreStackBundleChildDetails *detailsBundle();
    ZNCoreStackBundle *lensCorrectionBundle();
    ZNCoreStackBundle *autoDevelopBundle();

    // Enables or disables the groups of the parts (PCStackSettings flags),
    // with one change message per group that changed.
    int setPartEnabled(int part, bool enabled);
    bool partEnabled(int part);

    // Add their operations and apply the configuration (its virtual apply)
    // before they return. 1026 for a null configuration.
    //
    // configureForEditing: with the configuration's denoise flag set while
    // the noise reduction is adjusted, the tiles the view lacks for the
    // current model and style are queued as a region job (the operations
    // already in the configuration are applied either way).
    virtual int configureForEditing(ZNCoreStackConfig *config, double scale);
    // enabled and adjust: the newest models of the service are chosen
    // ("denoise", and "deblur" when a deblur model was asked for), the
    // noise is estimated once and the tiles of the main view computed; the
    // amounts then apply at render time. enabled alone: the whole photo is
    // computed and blended into the base pixels (Apply). Neither: the
    // original pixels come back. Without pixels only the settings and
    // flags change. A failing run (1016 no model for the problem, 1059 a
    // model not installed, 1007 cancelled) leaves everything as it was.
    int configureDenoiseAI(ZNCoreStackConfig *config, bool enabled, bool adjust);
    int hotPixelsChanged(ZNCoreStackConfig *config);
    // A region-of-interest change of the noise-reduction preview; nests.
    // begin cancels the queued region jobs; the outermost end compares the
    // main view's rectangle with the tiles there are, queues the missing
    // ones and answers whether it did (the finished job shows them).
    void beginDenoiseROIChange();
    bool endDenoiseROIChange();
    bool inDenoiseROIChange() const { return mROIDepth > 0; }
    // Stops the noise-reduction run in progress (the next configure starts
    // afresh); the tiles made so far stay. 0.
    int cancelDenoiseAI();
    bool denoiseAICancelled() const { return mDenoiseCancelled; }
    bool denoiseAIAdjusting() const { return mDenoiseAdjusting; }

    // The main view's last requested rectangle at 100 %, in the rendered
    // image's coordinates (the document controller passes it on).
    void setDenoiseViewRect(const ZNRect &rect);
    // That rectangle on the original pixels (turned back, clipped to them,
    // at most the largest preview, around its middle); the middle of the
    // photo when no view has asked yet.
    ZNRect denoisePreviewRect() const;
    // The noise reduction's state.
    ZNCoreDenoiseAI::CandidateRef denoiseCandidate() const { return mCandidate; }
    // The base pixels without any applied noise reduction.
    ZNImageRef denoiseOriginal() const;
    // The base pixels hold the full result of the current settings.
    bool hasDenoiseResult() const;
    // The bundle is on with a model, not adjusted, and the base pixels do
    // not hold its result yet (a stack loaded from stored settings).
    bool needsDenoiseResult() const;
    // Region jobs queued or running.
    int pendingDenoiseJobs() const;
    // Names the folder of the applied candidates (a fresh id per stack;
    // whoever keeps documents across sessions may hand the stored one
    // back: an id not of our making names no file).
    QString denoiseDocumentID() const { return mDocumentID; }
    void setDenoiseDocumentID(const QString &id) { mDocumentID = id; }

    // For the operations and jobs (GUI thread). A run of the current pixels
    // and settings; null without pixels.
    ZNCoreDenoiseRunRef makeDenoiseRun() const;
    void installDenoiseNoise(ZNImageRef original, const ZNCoreMLNoiseProfile &noise);
    // Tiles of key for the original; dropped when either is no longer
    // current. The stack is shown again.
    // geometry: the candidate the tiles were made for (their indexes are of
    // its grid).
    void installDenoiseTiles(ZNImageRef original, const ZNCoreDenoiseAI::Key &key,
                             const ZNCoreDenoiseAI::Candidate &geometry, const ZNCoreDenoiseAI::TileMap &tiles);
    // The chroma rebuild's result: baked (with the complete candidate)
    // becomes the base pixels, or, null, the original pixels come back.
    void installDenoiseResult(ZNImageRef original, ZNImageRef baked, ZNCoreDenoiseAI::CandidateRef candidate,
                              const ZNCoreDenoiseAI::Amounts &amounts);

    // Called by chroma-rebuild operations when they install their result,
    // and by a denoise configuration that needed no rebuild: counts the
    // configurations that completed.
    void noteChromaRebuilt();
    int chromaRebuilds() const { return mChromaRebuilds; }
    double editingScale() const { return mEditingScale; }

protected:
    ZNCoreStackCtrlr *createEmpty() const override;
    void stackDidLoad() override;
    int appendBaseFilters(const ZNCoreStackCreateImageParams &params, ZNRef<ZNCoreImage> &image) const override;

private:
    struct NoDefaults {};
    explicit PCStackCtrlr(NoDefaults);
    void ensureDevelopBundles();
    ZNCoreStackBundleDenoiseAI *existingDenoiseBundle() const;
    bool denoiseShown(const ZNCoreStackBundleDenoiseAI *bundle) const;
    ZNCoreStackMips *originalMips() const;
    bool scheduleDenoiseRegion();
    void cancelDenoiseJobs();

    int mROIDepth = 0;
    int mChromaRebuilds = 0;
    double mEditingScale = 1.0;
    bool mDenoiseCancelled = false;
    bool mDenoiseAdjusting = false;

    // The noise reduction. Images are retained.
    QString mDocumentID;
    ZNImageRef mNoiseImage = nullptr;
    std::shared_ptr<const ZNCoreMLNoiseProfile> mNoise;
    ZNImageRef mCandidateImage = nullptr;
    ZNCoreDenoiseAI::CandidateRef mCandidate;
    ZNRect mViewRect;
    QList<QPointer<ZNCoreStackConfigJob>> mRegionJobs;   // region jobs


    // ---- Editing support: heal maps, flattened pixels and the set-ups of
    // editing that run after a change (PCStackCtrlrEditing.cpp).
public:
    // While on, maps and edge maps are made on the fly as strokes arrive.
    void setCreateMapAndEdgeMapDynamically(bool on);
    bool createMapAndEdgeMapDynamically() const;
    void setLiveEditHeal(bool on);
    bool liveEditHeal() const;
    // The pixels heal maps are taken from.
    ZNCoreStackMips *rawPackage() const { return mips(); }
    // Takes the heal maps from a raw package; 0, 1026 for null.
    int updateMaps(ZNCoreStackMips *rawPackage);
    int healMapUpdates() const;
    // Makes the healed images at the scales (on a copy, off the GUI
    // thread); 0.
    int primeHealedImages(const QList<double> &scales);
    QList<double> primedHealScales() const;
    // Takes the healing-group mesh (and the healed images made with it) of
    // a copy of this stack; 0, 1026 for null.
    int mergeHealingGroupMesh(PCStackCtrlr *source);
    // Set-ups of editing; each applies the configuration before it
    // returns, as configureForEditing does. 1026 for a null configuration.
    int configurePixelMasksForEditing(ZNCoreStackConfig *config);
    int configureDepthLightingForEditing(ZNCoreStackConfig *config, ZNCoreStackNode *node);
    int configureDoubleExposureForEditing(ZNCoreStackConfig *config, ZNCoreStackNode *node);
    // The effects of this stack were modified now.
    void setEffectsLastModified();
    qint64 effectsLastModified() const;   // ms since the epoch, 0 never
    // Flattened pixels. A bundle's mask, or a group, needs flattening when
    // it changed since its pixels were taken. 1026 for a null or foreign
    // node.
    int setFlattenMaskPixels(ZNCoreStackBundle *bundle, ZNCoreStackNode *maskNode, const ZNCoreStackPixelPair &pixels);
    int updateCachePixels(ZNCoreStackGroup *group, const ZNCoreStackPixelPair &pixels);
    bool maskNeedsFlatten(const ZNCoreStackBundle *bundle) const;
    bool groupNeedsFlatten(const ZNCoreStackGroup *group) const;
    bool hasFlattenedPixels(const ZNCoreStackNode *node) const;
    // Drops the flattened pixels of nodes no longer in the stack; returns
    // how many went.
    int removeUnusedCPUPixels();
    // The overlay of the object-selection preview.
    void setSegmentAnythingOverlayMaskStatePixels(const ZNCoreStackPixelPair &pixels);
    ZNCoreStackPixelPair segmentAnythingOverlay() const;

private:
    struct EditingState;
    EditingState &editingState() const;
    mutable std::shared_ptr<EditingState> mEditingState;

public:
    ~PCStackCtrlr() override;
};
