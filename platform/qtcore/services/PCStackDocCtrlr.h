#pragma once

// The edit module's document controller: its layers' stacks are
// PCStackCtrlr, and it applies the AI noise reduction of the target layer.

#include "platform/qtcore/services/ZNCoreStackDocCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackEditingSupport.h"

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

class PCStackCtrlr;
class ZNCoreStackConfig;

class PCStackDocCtrlr : public ZNCoreStackDocCtrlr {
public:
    PCStackDocCtrlr() = default;

    // The target layer's stack; null without layers.
    PCStackCtrlr *targetStackCtrlr() const;
    // A deep copy of this kind.
    int createCopyPC(PCStackDocCtrlr **outCopy) const;
    // Applies the AI noise reduction of every layer whose reduction is on
    // and whose pixels lack its full result (an adjusted one included),
    // through the configuration, before it returns. 0 when there is
    // nothing to do; the first failure otherwise. 1026 for a null
    // configuration.
    int applyDenoiseAI(ZNCoreStackConfig *config);
    // The main view's render id: its requests tell the target layer's
    // stack which rectangle the view shows (for the noise-reduction
    // preview). Empty: none.
    void setMainRenderID(const QString &renderID) { mMainRenderID = renderID; }
    QString mainRenderID() const { return mMainRenderID; }
    // A stack whose reduction lacks its result (settings loaded from the
    // photo) gets it before its first render.
    int createImage(const ZNCoreStackCreateImageParams &params, ZNCoreImage **outImage) override;
    // Applies what the configuration holds (the retouch cache's operations).
    int flushRetouchCache(ZNCoreStackConfig *config);
    // The target layer's stack archive (for presets). 1026 without layers.
    int createPresetArchive(CFDataRef &outArchive) const;
    // Every bundle of every layer back to its defaults (settings a load
    // found unusable). The first failure is returned.
    int resetAll();

protected:
    ZNCoreStackCtrlr *createStackCtrlr() const override;

private:
    bool denoiseFailed(const PCStackCtrlr *stack) const;

    QString mMainRenderID;
    // Stacks whose reduction failed at a render (with their alive tokens,
    // so that a gone stack is never mistaken for a new one).
    std::vector<std::pair<std::shared_ptr<std::atomic<bool>>, const PCStackCtrlr *>> mFailedDenoise;

    // ---- Editing support (PCStackDocCtrlrEditing.cpp).
public:
    // What the layers' stacks would have flattened now. 0.
    int shouldFlatten(ZNCoreStackFlattenInfo &outInfo) const;
    // Every layer drops the flattened pixels of nodes it no longer holds;
    // returns how many went.
    int removeUnusedCPUPixels();
    // The layer whose stack is the one given; null when none.
    ZNCoreStackLayer *layerWithStackCtrlr(const ZNCoreStackCtrlr *stack) const;
    // The node lies in one of the layers' stacks.
    bool containsNode(const ZNCoreStackNode *node) const;
    // The crop's set-up for editing, applied before it returns. 1026 for a
    // null configuration.
    int configureAutoCropForEditing(ZNCoreStackConfig *config);

protected:
    ZNCoreStackDocCtrlr *createEmpty() const override { return new PCStackDocCtrlr; }
};
