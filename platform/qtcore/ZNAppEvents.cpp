// The application event classes share one source; each registers its event
// type once, on first use, and the constants are taken from there so that
// they agree whichever is read first.

#include "platform/qtcore/ZNAppOpenFilesEvent.h"
#include "platform/qtcore/ZNCrashUserInfoEvent.h"
#include "platform/qtcore/ZNQuitEvent.h"

QEvent::Type ZNAppOpenFilesEvent::eventType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

const QEvent::Type ZNAppOpenFilesEvent::kEventType = ZNAppOpenFilesEvent::eventType();

ZNAppOpenFilesEvent::ZNAppOpenFilesEvent(const QStringList &paths)
    : QEvent(eventType())
    , mPaths(paths)
{
}

QEvent::Type ZNQuitEvent::eventType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

const QEvent::Type ZNQuitEvent::kEventType = ZNQuitEvent::eventType();

ZNQuitEvent::ZNQuitEvent()
    : QEvent(eventType())
{
}

QEvent::Type ZNCrashUserInfoEvent::eventType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

const QEvent::Type ZNCrashUserInfoEvent::kEventType = ZNCrashUserInfoEvent::eventType();

ZNCrashUserInfoEvent::ZNCrashUserInfoEvent(const QString &userName, const QString &userEmail)
    : QEvent(eventType())
    , mUserName(userName)
    , mUserEmail(userEmail)
{
}
