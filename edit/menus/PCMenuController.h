#pragma once

// The editor's menus: set up at the first full activation, kept in step with
// the undo stack and the editor's state, taken down at deactivation. The
// menus' entries come with the commands they run.

#include "platform/core/CBaseCore.h"

#include <QtCore/QPointer>
#include <QtGui/QUndoStack>

class PCController;

class PCMenuController : public CBaseCore
{
public:
    explicit PCMenuController(PCController *controller) : mController(controller) {}

    int activate()
    {
        mActive = true;
        return 0;
    }
    int setup()
    {
        ++mSetups;
        return 0;
    }
    int deactivate()
    {
        mActive = false;
        return 0;
    }
    void shutdown()
    {
        mActive = false;
        disconnectUndoStack();
    }
    void setLayerCommandsEnabled(bool enabled) { mLayerCommands = enabled; }
    void connectUndoStack(QUndoStack *stack) { mUndoStack = stack; }
    void disconnectUndoStack() { mUndoStack = nullptr; }

    bool isActive() const { return mActive; }
    int setupCount() const { return mSetups; }
    bool layerCommandsEnabled() const { return mLayerCommands; }
    QUndoStack *undoStack() const { return mUndoStack; }

private:
    PCController *mController;
    QPointer<QUndoStack> mUndoStack;
    bool mActive = false;
    bool mLayerCommands = true;
    int mSetups = 0;
};
