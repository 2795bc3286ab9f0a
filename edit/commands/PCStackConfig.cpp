#include "edit/commands/PCStackConfig.h"

#include "platform/widgets/VemoProgressMgr.h"
#include "platform/widgets/ZNWidgetsActiveMainWindow.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QEvent>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>

PCStackConfig::PCStackConfig()
    : QThread(nullptr)
{
    setObjectName(QStringLiteral("PCStackConfig"));
}

PCStackConfig::~PCStackConfig()
{
    clearOps();
}

int PCStackConfig::apply()
{
    if (numOps() == 0)
        return result();

    VemoProgressMgr *progress = VemoProgressMgr::sharedInstance();
    QCoreApplication *app = QCoreApplication::instance();
    if (app)
        app->installEventFilter(this);

    // The run is shown at once; the display's delay is put back afterwards
    // for the other users of the shared display.
    const int savedTiming = progress->timing();
    progress->setTiming(0);
    mProgressId = progress->beginProgress(ZNWidgetsActiveMainWindow(), 0);
    progress->setCancelVisible(false);
    progress->setTitle(opAt(0)->title());
    setProgress(progress->progressRecord());

    start(QThread::InheritPriority);
    progress->runProgress(mProgressId);
    progress->endProgress(mProgressId);
    wait(QDeadlineTimer(QDeadlineTimer::Forever));
    progress->setTiming(savedTiming);

    if (app)
        app->removeEventFilter(this);
    finalizeOps();
    clearOps();
    return result();
}

void PCStackConfig::run()
{
    applyOps();
    VemoProgressMgr::sharedInstance()->endProgress(mProgressId);
}

bool PCStackConfig::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            QApplication::beep();
        event->accept();
        return true;
    default:
        return false;
    }
}
