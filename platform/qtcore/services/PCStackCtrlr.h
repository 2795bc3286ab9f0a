#pragma once

// The edit module's stack controller: the develop group with its five
// permanent bundles (details, tone and colour, lens correction, transform,
// auto develop), and the noise-reduction, transform, retouch and effects
// groups made when first asked for. It configures the AI noise reduction
// and the stack for editing through stack configurations.

#include "platform/qtcore/services/ZNCoreStackCtrlr.h"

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
    virtual int configureForEditing(ZNCoreStackConfig *config, double scale);
    int configureDenoiseAI(ZNCoreStackConfig *config, bool enabled, bool adjust);
    int hotPixelsChanged(ZNCoreStackConfig *config);
    // A region-of-interest change of the noise-reduction preview; nests.
    void beginDenoiseROIChange();
    void endDenoiseROIChange();
    bool inDenoiseROIChange() const { return mROIDepth > 0; }
    // Stops the noise-reduction run in progress (the next configure starts
    // afresh). 0.
    int cancelDenoiseAI();
    bool denoiseAICancelled() const { return mDenoiseCancelled; }
    bool denoiseAIAdjusting() const { return mDenoiseAdjusting; }

    // Called by chroma-rebuild operations when they install their result.
    void noteChromaRebuilt();
    int chromaRebuilds() const { return mChromaRebuilds; }
    double editingScale() const { return mEditingScale; }

protected:
    ZNCoreStackCtrlr *createEmpty() const override;
    void stackDidLoad() override;

private:
    struct NoDefaults {};
    explicit PCStackCtrlr(NoDefaults);
    void ensureDevelopBundles();

    int mROIDepth = 0;
    int mChromaRebuilds = 0;
    double mEditingScale = 1.0;
    bool mDenoiseCancelled = false;
    bool mDenoiseAdjusting = false;
};
