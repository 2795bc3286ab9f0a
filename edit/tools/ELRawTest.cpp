#include "edit/tools/ELRawTest.h"

#include "platform/core/ZNLog.h"

#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

// The decoding itself comes with the raw engine's pipeline; for now the test
// checks and logs the path it was given.

namespace {
constexpr int kErrNoObjectGiven = 1026;
constexpr int kErrFileNotFound = 1059;
QMutex gMutex;
QString gLastPath;
}

int ELRawTest::run(const QString &path)
{
    {
        QMutexLocker lock(&gMutex);
        gLastPath = path;
    }
    if (path.isEmpty()) {
        ZNLogEvent(kErrNoObjectGiven, __FILE__, __LINE__);
        return kErrNoObjectGiven;
    }
    ZNLogUTF8("ELRawTest::run() %s\n", path.toUtf8().constData());
    if (!QFileInfo::exists(path)) {
        ZNLogEvent(kErrFileNotFound, __FILE__, __LINE__);
        return kErrFileNotFound;
    }
    return 0;
}

QString ELRawTest::lastPath()
{
    QMutexLocker lock(&gMutex);
    return gLastPath;
}
