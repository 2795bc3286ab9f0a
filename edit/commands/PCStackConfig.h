#pragma once

// The edit module's way of running a stack configuration. apply() runs the
// operations on a thread of its own while the GUI thread sits in the shared
// modal progress display, which keeps the window painted and serves timers
// and queued calls; clicks, keys and shortcuts are refused with a beep
// meanwhile. To the caller apply is synchronous: when it returns every
// operation has run and been finalized, the thread has ended, the list is
// empty and the input blocker is gone.
//
// Make a fresh one per run. Outside controllers that are handed one (the
// configure calls of PCStackCtrlr) call its virtual apply and so get the
// threaded run.

#include "platform/qtcore/services/ZNCoreStackConfig.h"

#include <QtCore/QThread>

class PCStackConfig : public QThread, public ZNCoreStackConfig
{
public:
    PCStackConfig();
    // Releases the operations still listed.
    ~PCStackConfig() override;

    // An empty list returns the current result code at once (no thread, no
    // progress, no blocker), so a second apply returns the first one's code.
    int apply() override;
    bool appliesOnWorkerThread() const override { return true; }

protected:
    // The input blocker, installed on the application while apply runs.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The thread's body: the operations, then the end of the progress.
    void run() override;

private:
    // The progress this run began, so that the worker ends its own and
    // never one that a nested run began meanwhile.
    std::atomic<int> mProgressId{0};
};
