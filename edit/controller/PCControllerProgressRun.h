#pragma once

// Work of the editor controller that runs on a thread of its own while the
// GUI thread sits in the shared modal progress, without a Cancel button.
// The work ends the progress when it is done; the GUI thread ends it as
// well (an early end of the loop) and joins the thread before it returns,
// so nothing the work uses goes away under it. A plain thread rather than
// the global pool: its start and join order the work with the GUI thread
// where thread checkers see it (a pool hands work over inside Qt, which
// is built without them).

#include "platform/widgets/VemoProgressMgr.h"

#include <QtCore/QString>
#include <functional>
#include <thread>

inline void PCControllerRunUnderProgress(QWidget *parent, const QString &title, std::function<void()> work)
{
    VemoProgressMgr *progress = VemoProgressMgr::sharedInstance();
    progress->setTitle(title);
    const int id = progress->beginProgress(parent, 0);
    progress->setTitle(title);
    progress->setCancelVisible(false);
    std::thread worker([progress, id, work = std::move(work)] {
        work();
        progress->endProgress(id);
    });
    progress->runProgress(id);
    progress->endProgress(id);
    worker.join();
}
