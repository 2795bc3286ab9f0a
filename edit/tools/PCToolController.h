#pragma once

// The editor's tools: the tool groups it offers the host's tool well, the
// tool in use, and re-targeting the tools at the open document. The tools
// themselves join as they come; the pan-and-zoom tool, the default tool, is
// the one every product has.

#include "platform/core/CBaseCore.h"
#include "platform/tyl/TYLHost.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtWidgets/QToolButton>

class PCController;
class ZNCoreStackDocCtrlr;

class PCToolController : public QObject, public CBaseCore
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

    void activateDefaultTool();
    // Ends the current tool: no tool is in use afterwards.
    void deactivateTools();
    void endCurrentEdit() { ++mEndedEdits; }
    void updateTargets(ZNCoreStackDocCtrlr *doc) { mTarget = doc; }
    ZNCoreStackDocCtrlr *target() const { return mTarget; }
    // Switches to a registered tool; unknown ids do nothing.
    void switchToTool(int toolID);
    int currentToolID() const { return mCurrentTool; }
    int toolMode() const { return mToolMode; }
    void setToolMode(int mode, bool force);
    // The current tool takes keys (or gestures) itself.
    bool toolTakesKeys() const { return false; }
    bool toolTakesGestures() const { return false; }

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
};
