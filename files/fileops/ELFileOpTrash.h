#pragma once

// Removing the items of a set of groups: into the desktop's trash, from
// which the undo brings them back, or for good. Each operation tells the
// file-operation service's delegates that it begins, has succeeded and has
// ended, and keeps the catalog in step when a catalog runs: a removed
// primary leaves it, a restored one is found again.
//
// What goes:
//  - a version (no file of its own) only leaves the catalog;
//  - a settings sidecar that other photos still use stays;
//  - every other item, companions included, goes with its photo. The
//    settings sidecar goes to the trash beside its photo rather than being
//    deleted, so that restoring the photo from the trash by hand also
//    brings its edits back.
// An item whose file has gone meanwhile is passed over. The first failure
// ends the operation; what was done before it stays done. All of it runs on
// the calling thread.

#include <QtGui/QUndoCommand>

class ELFileOpItemGroups;

class ELFileOpTrash
{
public:
    // Whether every item can go to the user's trash: it lies on the volume
    // of the home trash.
    static bool canRecycle(const ELFileOpItemGroups &groups);

    // 0, or the first failure: 1002 an item could not be moved.
    static int recycle(ELFileOpItemGroups &groups);
    // Puts what the last recycle moved back where it was. 0, or 80 when
    // something now lies at an item's place, 1002 when it cannot be moved.
    static int restore(ELFileOpItemGroups &groups);
    // Deletes the items for good. 0, or 1002.
    static int deletePermanently(ELFileOpItemGroups &groups);
};

// The undoable move to the trash: its first redo recycles, undo restores,
// a later redo recycles again. result() is the last run's code.
class ELFileOpUndoRecycle : public QUndoCommand
{
public:
    // Takes a reference to the groups.
    explicit ELFileOpUndoRecycle(ELFileOpItemGroups *groups);
    ~ELFileOpUndoRecycle() override;

    void redo() override;
    void undo() override;
    int result() const { return mResult; }

private:
    ELFileOpItemGroups *mGroups;
    int mResult = 0;
};
