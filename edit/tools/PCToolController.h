#pragma once

// The editor's tools: the tool groups it offers the host's tool well, the
// tool in use, and re-targeting the tools at the open document. The tools
// themselves join as they come; the pan-and-zoom tool, the default tool, is
// the one every product has.

#include "platform/tyl/IZNModuleToolCtrlr.h"
#include "platform/tyl/TYLHost.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtWidgets/QToolButton>

class PCController;
class ZNCoreStackDocCtrlr;

class PCToolController : public IZNModuleToolCtrlr
{
    Q_OBJECT
public:
    // Tool ids.
    enum : int { kToolNone = 0, kToolPanAndZoom = 100 };
    // Tool modes; 8 is the resting mode the editor returns to before it
    // saves or closes.
    enum : int { kToolModeRest = 8 };

    PCToolController();
    ~PCToolController() override;

    void setModuleController(PCController *controller) { mController = controller; }
    PCController *moduleController() const { return mController; }

    struct ToolGroup
    {
        TYLHost::ToolWellButtons buttons;
        QString label;
    };
    // The groups the host's tool well shows, in order.
    QList<ToolGroup> toolGroups() const;

    void activateDefaultTool() override;
    // Ends the current tool: no tool is in use afterwards.
    void deactivateTools() override;
    void endCurrentEdit() override { ++mEndedEdits; }
    void updateTargets(ZNCoreStackDocCtrlr *doc) { mTarget = doc; }
    ZNCoreStackDocCtrlr *target() const { return mTarget; }
    // Switches to a registered tool; unknown ids do nothing.
    void switchToTool(int toolID) override;
    int currentToolID() const override { return mCurrentTool; }
    int toolMode() const { return mToolMode; }
    void setToolMode(int mode, bool force) override;
    // One-shot runs: a pane takes up a view tool for one task (a level
    // line, a colour pick) and the tool in use before comes back after it.
    // A run on is ended first; then the current tool is remembered and tool
    // selected. No tool yet declares an event that ends its run by itself,
    // so a run lasts until endOneShotTool or another tool's selection.
    virtual void beginOneShotTool(int tool);
    // Selects the remembered tool again; nothing when no run is on.
    virtual void endOneShotTool();
    bool oneShotToolActive() const { return mOneShotActive; }

    // The current tool takes keys (or gestures) itself.
    bool toolTakesKeys() const { return false; }
    bool toolTakesGestures() const { return false; }

    // Zoom requests of the view. A tool that does not let the view zoom
    // refuses with a beep; zoomToMagnification stays quiet for the crop
    // tool and when quiet is set. 0 zooms to fit.
    void zoomToMagnification(bool quiet, double magnification);
    void zoomIn();
    void zoomOut();
    // The preview's magnification in effect (1.0 is 100 %); 0 without a
    // preview.
    double currentMagnification() const;
    // Whether the current tool is one of the mask tools.
    bool isMaskToolCurrent() const { return false; }
    // Whether the current tool lets the view zoom: no tool, or the
    // pan-and-zoom tool.
    bool currentToolAllowsZoom() const { return mCurrentTool == kToolNone || mCurrentTool == kToolPanAndZoom; }
    // The crop tool's id as the tool manager reports it ('P2cr').
    static constexpr int kToolCrop = 0x50326372;
    // Refusals so far (each beeped).
    int beepCount() const { return mBeeps; }

signals:
    void toolAboutToChange();
    void toolChanged(int inToolMode);

private:
    // Makes toolID current between the two signals, the pan-and-zoom
    // button checked while that tool is the one.
    void changeTool(int toolID);

    PCController *mController = nullptr;
    QPointer<QToolButton> mPanAndZoomButton;
    ZNCoreStackDocCtrlr *mTarget = nullptr;
    int mCurrentTool = kToolNone;
    int mToolMode = kToolModeRest;
    int mEndedEdits = 0;
    bool mOneShotActive = false;
    int mBeeps = 0;
    int mToolBeforeOneShot = kToolNone;
};
