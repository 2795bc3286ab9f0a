#include "platform/document/ZNDocInProgress.h"

#include "platform/core/ZNLog.h"
#include "platform/core/ZNProcess.h"
#include "platform/core/ZNSignalSafe.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSet>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

constexpr const char *kRecordName = "ZNDocCrashInProgress.log";

std::mutex gMutex;
std::atomic<bool> gRunning{false};
std::unordered_map<uint32_t, std::vector<std::string>> gOpenFiles;
// Prepared at start so that the crash path does not allocate.
char gRecordPath[4096] = {0};

std::mutex gRecoveredMutex;
std::vector<std::string> gRecovered;

QString recordPath(const char *folder)
{
    return QFile::decodeName(folder) + QLatin1Char('/') + QLatin1String(kRecordName);
}

} // namespace

int ZNDocRecoverLastCrashInProgress(const char *folder)
{
    if (!folder || !folder[0]) {
        ZNLogEvent(1026, __FILE__, __LINE__);
        return 1026;
    }
    std::vector<std::string> recovered;
    QFile file(recordPath(folder));
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            ZNLogEvent(1002, __FILE__, __LINE__);
            return 1002;
        }
        QSet<QByteArray> seen;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            if (line.isEmpty() || seen.contains(line))
                continue;
            seen.insert(line);
            recovered.emplace_back(line.constData(), size_t(line.size()));
        }
    }
    std::lock_guard<std::mutex> lock(gRecoveredMutex);
    gRecovered = std::move(recovered);
    return 0;
}

CFIndex ZNDocGetLastCrashInProgressCount()
{
    std::lock_guard<std::mutex> lock(gRecoveredMutex);
    return CFIndex(gRecovered.size());
}

bool ZNDocGetLastCrashInProgress(CFIndex index, const char **path)
{
    std::lock_guard<std::mutex> lock(gRecoveredMutex);
    if (!path || index < 0 || size_t(index) >= gRecovered.size())
        return false;
    *path = gRecovered[size_t(index)].c_str();
    return true;
}

int ZNDocStartInProgressPersistence(const char *folder)
{
    if (!folder || !folder[0]) {
        ZNLogEvent(1026, __FILE__, __LINE__);
        return 1026;
    }
    const QString path = recordPath(folder);
    if (!QDir().mkpath(QFile::decodeName(folder)) || (QFile::exists(path) && !QFile::remove(path))) {
        ZNLogEvent(1002, __FILE__, __LINE__);
        return 1002;
    }
    std::lock_guard<std::mutex> lock(gMutex);
    const QByteArray encoded = QFile::encodeName(path);
    if (size_t(encoded.size()) >= sizeof(gRecordPath)) {
        ZNLogEvent(1002, __FILE__, __LINE__);
        return 1002;
    }
    std::memcpy(gRecordPath, encoded.constData(), size_t(encoded.size()) + 1);
    gOpenFiles.clear();
    gRunning = true;
    return 0;
}

int ZNDocStopInProgressPersistence()
{
    std::lock_guard<std::mutex> lock(gMutex);
    gRunning = false;
    gOpenFiles.clear();
    gRecordPath[0] = 0;
    return 0;
}

bool ZNDocIsInProgressPersistenceRunning()
{
    return gRunning;
}

void ZNDocBeginFileInProgress(const char *path)
{
    if (!path || !gRunning)
        return;
    const uint32_t thread = ZNProcessGetCurrentThreadID();
    std::lock_guard<std::mutex> lock(gMutex);
    gOpenFiles[thread].emplace_back(path);
}

void ZNDocEndFileInProgress(const char *path)
{
    if (!path)
        return;
    const uint32_t thread = ZNProcessGetCurrentThreadID();
    std::lock_guard<std::mutex> lock(gMutex);
    const auto it = gOpenFiles.find(thread);
    if (it == gOpenFiles.end())
        return;
    std::vector<std::string> &files = it->second;
    // The innermost open of that path ends.
    const auto found = std::find(files.rbegin(), files.rend(), std::string(path));
    if (found != files.rend())
        files.erase(std::next(found).base());
    if (files.empty())
        gOpenFiles.erase(it);
}

void ZNDocMarkCrashedThread(uint32_t threadID)
{
    if (!gRunning)
        return;
    // The crashing program may have stopped another thread inside the lock;
    // wait a little for it, then give up rather than hang the crash path.
    bool locked = false;
    for (int attempt = 0; attempt < 50 && !(locked = gMutex.try_lock()); ++attempt) {
        const timespec pause{0, 2 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    if (!locked)
        return;
    const auto it = gOpenFiles.find(threadID);
    if (it != gOpenFiles.end() && !it->second.empty() && gRecordPath[0]) {
        const int fd = ::open(gRecordPath, O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd >= 0) {
            for (const std::string &file : it->second) {
                ZNSignalSafeWriteAll(fd, file.data(), file.size());
                ZNSignalSafeWriteAll(fd, "\n", 1);
            }
            ::close(fd);
        }
    }
    gMutex.unlock();
}
