#pragma once

// The process-wide stack-properties panel: the blending and masking options
// of the target filter. It follows the editor controller and the editor's
// mode (no mask editing while a tool restricts the editor).

class PCController;

class PCStackProperties
{
public:
    static PCStackProperties *instance();

    void setModuleController(PCController *controller) { mController = controller; }
    PCController *moduleController() const { return mController; }
    // Forgets the node it showed.
    void reset() { ++mResets; }
    int resetCount() const { return mResets; }
    void setEditorModeActive(bool active) { mEditorModeActive = active; }
    bool editorModeActive() const { return mEditorModeActive; }

private:
    PCStackProperties() = default;
    PCController *mController = nullptr;
    int mResets = 0;
    bool mEditorModeActive = false;
};
