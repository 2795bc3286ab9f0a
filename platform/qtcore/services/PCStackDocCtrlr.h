#pragma once

// The edit module's document controller: its layers' stacks are
// PCStackCtrlr, and it applies the AI noise reduction of the target layer.

#include "platform/qtcore/services/ZNCoreStackDocCtrlr.h"

class PCStackCtrlr;
class ZNCoreStackConfig;

class PCStackDocCtrlr : public ZNCoreStackDocCtrlr {
public:
    PCStackDocCtrlr() = default;

    // The target layer's stack; null without layers.
    PCStackCtrlr *targetStackCtrlr() const;
    // A deep copy of this kind.
    int createCopyPC(PCStackDocCtrlr **outCopy) const;
    // Runs the target layer's noise reduction through the configuration
    // before it returns. 1026 for a null configuration or no layer.
    int applyDenoiseAI(ZNCoreStackConfig *config);
    // Applies what the configuration holds (the retouch cache's operations).
    int flushRetouchCache(ZNCoreStackConfig *config);
    // The target layer's stack archive (for presets). 1026 without layers.
    int createPresetArchive(CFDataRef &outArchive) const;
    // Every bundle of every layer back to its defaults (settings a load
    // found unusable). The first failure is returned.
    int resetAll();

protected:
    ZNCoreStackCtrlr *createStackCtrlr() const override;
    ZNCoreStackDocCtrlr *createEmpty() const override { return new PCStackDocCtrlr; }
};
