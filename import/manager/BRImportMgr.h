#pragma once

// The single entry point of imports. The main window creates it once on
// its background task manager; the import dialog and the tethered-shooting
// pane reach it through instance(). A job's fatal error is shown in a box
// on the GUI thread, once no other progress is running.

#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <vector>

class ZNBackgroundTaskMgr;

class BRImportMgr : public QObject
{
    Q_OBJECT

public:
    // Makes the process-wide manager (replacing an earlier one) with a
    // reference to the task manager and a client id of its own, whose jobs
    // run one at a time. Returns 0.
    static int create(ZNBackgroundTaskMgr *taskManager);
    // The manager create() made; null before.
    static BRImportMgr *instance();
    // Ends the process-wide manager.
    static void destroy();

    ZNBackgroundTaskMgr *taskManager() const { return mTaskManager; }
    int clientId() const { return mClientId; }

    // What the error box's "Show Log" button opens; the application sets
    // it. Without one the button only closes the box.
    static void setShowLogFunction(std::function<void()> showLog);

signals:
    void fatalError(QString message);
    void updateResultKeys(std::vector<ZNExploreKey> keys);

public slots:
    // Shows the error once no progress runs; while one runs the message is
    // queued again.
    void onImportFatalError(QString message);

private:
    explicit BRImportMgr(ZNBackgroundTaskMgr *taskManager);
    ~BRImportMgr() override;

    ZNBackgroundTaskMgr *mTaskManager = nullptr;
    int mClientId = 0;
};
