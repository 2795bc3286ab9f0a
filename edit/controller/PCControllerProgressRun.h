#pragma once

// Work of the editor controller that runs on the global thread pool while
// the GUI thread sits in the shared modal progress, without a Cancel
// button. The work ends the progress when it is done; the GUI thread ends
// it as well (an early end of the loop) and waits for the work before it
// returns, so nothing the work uses goes away under it.

#include "platform/widgets/VemoProgressMgr.h"

#include <QtCore/QString>
#include <QtCore/QThreadPool>

#include <functional>
#include <future>

inline void PCControllerRunUnderProgress(QWidget *parent, const QString &title, std::function<void()> work)
{
    VemoProgressMgr *progress = VemoProgressMgr::sharedInstance();
    progress->setTitle(title);
    const int id = progress->beginProgress(parent, 0);
    progress->setTitle(title);
    progress->setCancelVisible(false);
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    QThreadPool::globalInstance()->start([progress, id, work = std::move(work), done] {
        work();
        progress->endProgress(id);
        done->set_value();
    });
    progress->runProgress(id);
    progress->endProgress(id);
    finished.wait();
}
