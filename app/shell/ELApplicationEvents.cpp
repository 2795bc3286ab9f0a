// The application object's own events: opening the command line's files,
// keeping the crash reporter's user details, and quitting.

#include "app/shell/ELApplication.h"

#include "app/mainwindow/ELMainWindow.h"
#include "app/settings/ELSettings.h"
#include "platform/qtcore/ZNAppOpenFilesEvent.h"
#include "platform/qtcore/ZNCrashUserInfoEvent.h"
#include "platform/qtcore/ZNQuitEvent.h"

#include <QtCore/QDir>

bool ELApplication::event(QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == ZNAppOpenFilesEvent::eventType()) {
        const auto *open = static_cast<ZNAppOpenFilesEvent *>(event);
        if (!open->paths().isEmpty()) {
            // Paths handed over by other code are opened as they are.
            requestFileOpen(open->paths());
            return true;
        }
        QStringList paths = m_arguments;
        // The program's own path is not a file to open; a first entry in
        // any other form (a relative program name, say) is kept.
        if (!paths.isEmpty() && QDir::fromNativeSeparators(paths.first()) == QCoreApplication::applicationFilePath())
            paths.removeFirst();
        // Tells the receiver that this is the command line of this start,
        // not a later request.
        paths.append(QStringLiteral("--firstRun"));
        requestFileOpen(paths);
        return true;
    }
    if (type == ZNCrashUserInfoEvent::eventType()) {
        const auto *info = dynamic_cast<ZNCrashUserInfoEvent *>(event);
        if (!info)
            return false;
        if (ELSettings *settings = ELSettings::sharedInstance()) {
            settings->setCrashReportUserName(info->userName());
            settings->setCrashReportUserEmail(info->userEmail());
        }
        // Other handlers may want the details too.
        return false;
    }
    if (type == ZNQuitEvent::eventType()) {
        if (m_mainWindow)
            m_mainWindow->close();
        return true;
    }
    return VemoApplication::event(event);
}
