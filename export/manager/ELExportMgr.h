#pragma once

// The single entry point of every export: it keeps the client id of the
// background task manager that background exports run on, the number of
// threads each background export may use, and the export log level. One
// for the process, made on first use and never destroyed. GUI thread,
// except where noted.

#include <QtCore/QByteArray>
#include <QtCore/QMutex>

#include <QtCore/QList>

class QWidget;
class ZNBackgroundTaskMgr;
class ZNConfig;
class ZNExploreKey;
class ZNPhotoLocation;

class ELExportMgr
{
public:
    static ELExportMgr *sharedInstance();

    // Once, at the main window's start: keeps the task manager and a new
    // client id of it, and reads the log level from the advanced options
    // ("export_mgr"/"log_level"), again whenever that group changes.
    // Returns 0.
    int setup(ZNBackgroundTaskMgr *taskManager);
    ZNBackgroundTaskMgr *taskManager() const { return mTaskManager; }
    int clientId() const { return mClientId; }

    // A module became active (its plug-in id; empty for none): background
    // exports get max(2, processors / 2) threads while the browse module is
    // active, else max(1, processors / 4). Nothing for an empty id.
    void onPluginSwitched(const QByteArray &pluginID);
    // The thread count that onPluginSwitched chooses for a module and a
    // processor count.
    static int threadCountFor(const QByteArray &pluginID, int processors);
    int backgroundThreadCount() const;
    // Gives every queued or running background export the count; new ones
    // take backgroundThreadCount.
    void setJobThreadCount(int count);

    // The export log level: above 0 every part of the export logs verbose
    // lines. Any thread.
    static int exportRunMode();
    static void setLogLevel(int level);
    // Reads the log level from the options.
    static void readLogLevel(ZNConfig *config);

    // The export dialog for the photos, the current one first, over the
    // parent. 0, 1007 when the user cancels, or the failure. Until the
    // dialog exists it logs that nothing was exported and returns 0, so
    // that a module that exports on leaving can still be left.
    int exportWithDialog(const ZNExploreKey &currentKey, const QList<ZNPhotoLocation *> &photos, QWidget *parent,
                         int flags);

private:
    ELExportMgr() = default;

    ZNBackgroundTaskMgr *mTaskManager = nullptr;
    int mClientId = 0;
    int mConfigCallback = 0;
    mutable QMutex mJobLock;
    int mBackgroundThreadCount = 1;
};
