#pragma once

// The undo stack a module gives the host and the filmstrip for its undoable
// edits. It is a QUndoStack that also tells when a command arrives on it, so
// that the host can follow the edits (mark the document changed, refresh
// what shows it) without knowing the commands.
//
// QUndoStack's push and endMacro are not virtual: the ones here hide them,
// and only calls made through a TYLUndoStack pointer or reference emit
// undoCommandPushed. A push or endMacro through a QUndoStack pointer still
// works but goes unheard.

#include <QtGui/QUndoStack>

class TYLUndoStack : public QUndoStack
{
    Q_OBJECT

public:
    explicit TYLUndoStack(QObject *parent = nullptr);

    // As QUndoStack::push: runs the command's redo once, takes ownership
    // (the command may be merged into the previous one and deleted, or
    // dropped when it made itself obsolete), then emits undoCommandPushed
    // with the command that now holds the change. Inside a macro nothing is
    // emitted until the outermost macro ends. Null is ignored.
    void push(QUndoCommand *command);
    // As QUndoStack::endMacro; ending the outermost macro emits
    // undoCommandPushed with the macro.
    void endMacro();

signals:
    // command is on the stack when this is emitted: the pushed one, the one
    // it was merged into, or a macro that ended. It is not emitted when the
    // push left the stack as it was (an obsolete command).
    void undoCommandPushed(QUndoCommand *command);

private:
    // A macro is open: the stack then counts it but neither undoes nor redoes.
    bool inMacro() const { return count() > index() && !canRedo(); }
    QUndoCommand *top() const { return index() > 0 ? const_cast<QUndoCommand *>(command(index() - 1)) : nullptr; }

    // Set by every indexChanged; a merge emits it while the stack's index
    // and top stay the same, a dropped command does not.
    bool mIndexSignalled = false;
};
