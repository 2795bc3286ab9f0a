#include "platform/tyl/TYLUndoStack.h"

TYLUndoStack::TYLUndoStack(QObject *parent)
    : QUndoStack(parent)
{
    connect(this, &QUndoStack::indexChanged, this, [this] { mIndexSignalled = true; });
}

void TYLUndoStack::push(QUndoCommand *command)
{
    if (!command)
        return;
    if (inMacro()) {
        QUndoStack::push(command);
        return;
    }
    // The push may delete the command (merged or obsolete) and the previous
    // top (undo limit), so both are only compared afterwards, never used.
    // The new top is the command or one that lived alongside it, so its
    // address tells which.
    QUndoCommand *const before = top();
    mIndexSignalled = false;
    QUndoStack::push(command);
    QUndoCommand *const after = top();
    if (after == command)
        emit undoCommandPushed(command);
    else if (after && after == before && mIndexSignalled)
        emit undoCommandPushed(after);
}

void TYLUndoStack::endMacro()
{
    const bool wasInMacro = inMacro();
    QUndoStack::endMacro();
    if (wasInMacro && !inMacro() && top())
        emit undoCommandPushed(top());
}
