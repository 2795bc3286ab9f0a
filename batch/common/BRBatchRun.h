#pragma once

// One batch at a time: the batches share the catalog, the raw engine and the
// modal progress display, so a second batch started while one is under way
// (from a menu reached during the first one's dialogs) is refused.

#include <QtCore/QString>

class QWidget;

class BRBatchRun
{
public:
    // Claims the batch slot for the object's lifetime when it is free.
    BRBatchRun();
    ~BRBatchRun();
    BRBatchRun(const BRBatchRun &) = delete;
    BRBatchRun &operator=(const BRBatchRun &) = delete;

    // False when another batch holds the slot: the caller returns 1003.
    bool claimed() const { return mClaimed; }

    // What a batch that this edition does not offer does: tells the user
    // (box over parent, else the active main window) and logs 1025, which
    // it returns.
    static int refuseNotOffered(QWidget *parent, const QString &title, const QString &text);

private:
    bool mClaimed = false;
};
