#pragma once

// Asks the application object to quit by closing its main window, so that
// the normal close handling and shutdown follow. An event type of its own.

#include <QtCore/QEvent>

class ZNQuitEvent : public QEvent
{
public:
    static const QEvent::Type kEventType;
    static QEvent::Type eventType();

    ZNQuitEvent();
};
