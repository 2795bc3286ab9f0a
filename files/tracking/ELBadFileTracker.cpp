#include "files/tracking/ELBadFileTracker.h"

#include "platform/core/ZNLog.h"
#include "platform/document/ZNDocInProgress.h"
#include "platform/qtcore/ZNQtPathUtils.h"

#include <QtCore/QFile>

namespace {
constexpr int kErrCannotWrite = 1001;
const char *const kListFileName = "CorruptFiles.log";
const char *const kOldLastRunFileName = "LastRunCorruptFiles.log";
} // namespace

ELBadFileTracker *ELBadFileTracker::sharedInstance()
{
    static ELBadFileTracker tracker(ZNQtPathUtils::getUserAppDataPath());
    return &tracker;
}

ELBadFileTracker::ELBadFileTracker(const ZNQtPath &folder)
    : m_folder(folder)
{
}

ZNQtPath ELBadFileTracker::listFilePath() const
{
    return m_folder.appended(QLatin1String(kListFileName), false);
}

// Leaves out the damaged-photo message that names the crashing file and
// offers to show it in the file browser; the file is still kept out.
int ELBadFileTracker::startup()
{
    QMutexLocker lock(&m_mutex);
    m_lastRunCrashed.clear();
    m_badFiles.clear();
    const CFIndex count = ZNDocGetLastCrashInProgressCount();
    for (CFIndex i = 0; i < count; ++i) {
        const char *path = nullptr;
        if (ZNDocGetLastCrashInProgress(i, &path) && path)
            m_lastRunCrashed.append(ZNQtPath(QString::fromUtf8(path)));
    }
    readListLocked();
    for (const ZNQtPath &path : std::as_const(m_lastRunCrashed)) {
        if (!m_badFiles.contains(path))
            m_badFiles.append(path);
    }
    const int written = writeListLocked();
    if (written != 0)
        return written;
    if (m_lastRunCrashed.isEmpty())
        return 0;
    QString text = QStringLiteral("These files crashed the app last run: \n");
    for (const ZNQtPath &path : std::as_const(m_lastRunCrashed))
        text += path.path() + QLatin1Char('\n');
    ZNLogUTF8("%s", text.toUtf8().constData());
    QFile::remove(m_folder.appended(QLatin1String(kOldLastRunFileName), false).nativePath());
    return 0;
}

void ELBadFileTracker::addBadFile(const ZNQtPath &path)
{
    QMutexLocker lock(&m_mutex);
    m_badFiles.append(path);
    writeListLocked();
}

QList<ZNQtPath> ELBadFileTracker::badFiles()
{
    QMutexLocker lock(&m_mutex);
    return m_badFiles;
}

QList<ZNQtPath> ELBadFileTracker::lastRunCrashed() const
{
    QMutexLocker lock(&m_mutex);
    return m_lastRunCrashed;
}

void ELBadFileTracker::markCrashedThread(uint32_t threadId)
{
    ZNDocMarkCrashedThread(threadId);
}

int ELBadFileTracker::writeListLocked()
{
    QFile file(listFilePath().nativePath());
    if (!file.open(QIODevice::WriteOnly)) {
        ZNLogEvent(kErrCannotWrite, __FILE__, __LINE__);
        return kErrCannotWrite;
    }
    for (const ZNQtPath &path : std::as_const(m_badFiles))
        file.write(path.path().toUtf8() + "\r\n");
    return 0;
}

void ELBadFileTracker::readListLocked()
{
    QFile file(listFilePath().nativePath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            m_badFiles.append(ZNQtPath(QString::fromUtf8(line)));
    }
}
