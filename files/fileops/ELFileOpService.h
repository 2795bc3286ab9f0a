#pragma once

// The one place through which the program copies, moves, deletes and
// renames photos and folders at the user's request. It keeps its own undo
// stack of one command, so that only the latest file operation can be
// undone, and the delegates that every file operation notifies.
//
// The delegate list may be changed from any thread: registering, removing
// and taking the call-order snapshot happen under one mutex, and delegates
// are called after it has been released.

#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QObject>

class ELFileOpItemGroup;
class ELFileOpItemGroups;
class ELFileOpMsg;
class ELFileOpServiceDelegate;
class QUndoStack;
class QWidget;

class ELFileOpService : public QObject
{
    Q_OBJECT
public:
    // Created on first use, without a parent; lives as long as the program.
    static ELFileOpService *sharedInstance();

    // Registers a delegate with the shared service, once: a delegate that
    // is listed already is left alone. The service keeps a reference.
    static void addDelegate(ELFileOpServiceDelegate *delegate);
    // Removes a listed delegate and drops the service's reference.
    static void removeDelegate(ELFileOpServiceDelegate *delegate);

    // Removing photos at the user's request, on the shared service. Asks
    // "Remove Files" over the parent (else the active main window), then
    // moves the groups' items to the trash through an undoable command on
    // the undo stack, or, when they lie where the user has no trash,
    // deletes them for good (no undo; that question defaults to Cancel).
    // Returns 0; 1007 when the user declines; 1005 for no groups; -1,
    // logged, when an item may not be changed, a group stands for a whole
    // volume, or there is nothing but sidecars; else the operation's code,
    // after which the undo stack is cleared.
    static int deleteItems(ELFileOpItemGroups *groups, QWidget *parent = nullptr);
    // Whether every file and folder of the groups may be written (versions
    // have none). No message.
    static bool canWriteGroups(const ELFileOpItemGroups &groups);
    static bool canWriteGroup(const ELFileOpItemGroup &group);
    // Whether an item is the root of a mounted volume; if so the user is
    // told that it cannot be changed.
    static bool containsVolumeRoot(const ELFileOpItemGroups &groups, QWidget *parent);
    static void showPermissionDenied(bool isFolder, QWidget *parent);

    ELFileOpService();
    // Releases every delegate still registered.
    ~ELFileOpService() override;

    void registerDelegate(ELFileOpServiceDelegate *delegate);
    void unregisterDelegate(ELFileOpServiceDelegate *delegate);
    // The delegates in call order (ascending order(); equal orders in any
    // sequence). The caller gets no references.
    QList<ELFileOpServiceDelegate *> sortedDelegates() const;

    // The three notifications of an operation: every delegate is called in
    // order whatever the others answer; results other than 0 and a cancel
    // are logged. Each returns the last delegate's result (0 without any).
    int fileOperationBegin(ELFileOpMsg &message);
    int fileOperationSucceeded(ELFileOpMsg &message);
    int fileOperationEnd(ELFileOpMsg &message);

    QUndoStack *undoStack() const { return mUndoStack; }
    bool canUndo() const;
    bool canRedo() const;
    void undo();
    void redo();
    void clearUndo();

private:
    using Notification = int (ELFileOpServiceDelegate::*)(ELFileOpMsg &);
    int notify(Notification notification, ELFileOpMsg &message);

    QUndoStack *mUndoStack;
    mutable QMutex mDelegateMutex;
    QList<ELFileOpServiceDelegate *> mDelegates;
};
