#pragma once

#include "platform/qtcore/ZNQtPath.h"

#include <QtCore/QString>

class ZNBackgroundTaskMgr;
class ZNConfig;

// Writes catalog metadata into the photo files in the background. Its
// queue of photos waiting to be written is kept in a database of its own,
// so that work left at shutdown goes on at the next start.
class BREmbedMgr
{
public:
    static BREmbedMgr *sharedInstance();

    void setActive(bool active) { m_active = active; }
    bool isActive() const { return m_active; }

    // Reads the group "embed_mgr" of the advanced options: "log_level".
    void applyDebugConfig(ZNConfig *config);
    int logLevel() const { return m_logLevel; }

    // Opens (creating when missing) the queue database at path; its work
    // runs on the task manager's threads. 0, 1026 for an empty path, 1002
    // when the file cannot be opened or made.
    int openDatabase(const ZNQtPath &path, ZNBackgroundTaskMgr *taskMgr);
    ZNQtPath databasePath() const { return m_databasePath; }

    // Stops the embedding work; the manager stays usable for queries.
    void stop() { m_running = false; }
    bool isRunning() const { return m_running; }

private:
    BREmbedMgr() = default;
    bool m_active = false;
    bool m_running = false;
    int m_logLevel = 0;
    ZNQtPath m_databasePath;
    ZNBackgroundTaskMgr *m_taskMgr = nullptr;
};
