#pragma once

// The editor's developer options: the advanced-options group
// "process_module", read into process-wide values at start and again
// whenever the group changes.

class ZNConfig;

struct PCDebugOptions
{
    bool performanceMarkers = false;
    bool presetThumbnail = true;
    bool filmstripThumbnail = true;
    bool paneThumbnails = true;
    bool debugUI = false;
    bool choosePhotoSettingsPresetType = false;
    bool saveToCache = true;
    int numDocCtrlrsToCache = 3;
    bool useSandbox = true;
    bool saveBackup = true;
    bool logPerformancePCPlugin = false;
    bool newMaskingUI = true;
    bool logTargetDocCtrlrMessages = false;
    // Debugging entries of the layer menu.
    bool maskDebug = false;
    // Diagnostic lines "MaskPreviewHover: ..." of the pane mask buttons.
    bool logMaskPreviewHover = false;
    // Diagnostic lines "Filter targeting: ..."; also handed to the stack
    // model.
    bool logUITargeting = false;
};

// The values in force.
const PCDebugOptions &pcDebugOptions();
// Reads the group from the model; a key the model lacks keeps its value.
void applyDebugLogConfig(ZNConfig *config);
// Registers the reader with the model (once per process) and runs it.
void installDebugOptions();
