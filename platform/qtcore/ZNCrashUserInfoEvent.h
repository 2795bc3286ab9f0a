#pragma once

// Carries the details that the user typed into the crash reporter, for the
// application to keep for the next report. An event type of its own.

#include <QtCore/QEvent>
#include <QtCore/QString>

class ZNCrashUserInfoEvent : public QEvent
{
public:
    static const QEvent::Type kEventType;
    static QEvent::Type eventType();

    ZNCrashUserInfoEvent(const QString &userName, const QString &userEmail);

    const QString &userName() const { return mUserName; }
    const QString &userEmail() const { return mUserEmail; }

private:
    QString mUserName;
    QString mUserEmail;
};
