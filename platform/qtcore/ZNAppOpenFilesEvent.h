#pragma once

// Asks the application object to open files: the paths of the command line
// (then the list is empty and the receiver takes the program's arguments)
// or paths handed over by other code. An event type of its own, registered
// once per process.

#include <QtCore/QEvent>
#include <QtCore/QStringList>

class ZNAppOpenFilesEvent : public QEvent
{
public:
    static const QEvent::Type kEventType;
    static QEvent::Type eventType();

    explicit ZNAppOpenFilesEvent(const QStringList &paths = QStringList());

    const QStringList &paths() const { return mPaths; }

private:
    QStringList mPaths;
};
