#pragma once

// Runs an export job while the user waits: the GUI thread shows the modal
// progress, this thread drives the export loop, and a 250 ms timer on the
// GUI thread puts the elapsed and remaining time into the progress title.

#include "export/runner/ELExportLoop.h"
#include "platform/qtcore/ZNQtPath.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QList>
#include <QtCore/QThread>

#include <memory>

class ELExportJobData;

class ELExportForegroundThread : public QThread
{
    Q_OBJECT

public:
    ELExportForegroundThread();
    ~ELExportForegroundThread() override;

    // Runs the job under the modal progress and returns when the thread
    // has finished: 0, 1005 without a job, 1007 when cancelled, or the
    // loop's failure (1079 out of space). GUI thread.
    int execute(std::shared_ptr<ELExportJobData> job);
    // The 250 ms tick: title and stage of the progress display.
    void updateProgress(qint64 elapsedMs);
    // "%1:%2" (minutes, not wrapped at 60, and seconds) below ten hours,
    // then "%1:%2:%3".
    static QString elapsedText(qint64 elapsedMs);

    int result = 0;
    std::shared_ptr<ELExportJobData> jobData;
    int errorCount = 0;
    int exportedCount = 0;
    ZNQtPath logPath;
    QList<ZNQtPath> writtenPaths;

    ELExportLoop &loop() { return mLoop; }

    static const char *const kLogSource;

protected:
    void run() override;

private:
    QElapsedTimer mElapsed;
    ELExportLoop mLoop;
    int mProgressId = 0;
};
