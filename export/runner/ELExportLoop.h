#pragma once

// Runs one export job: every photo with every preset, through the runner's
// four stages on three worker pools (loading on two threads, processing on
// one, writing on one), so that the stages of different photos overlap.
// It collects one result per photo and preset, keeps the user log
// "ExportLog.txt" in a temporary folder that stays after the run, and at
// the end runs the presets' finish actions that act on all their files
// (reveal, zip archive, open in an application).
//
// Prepared once, run once, then read (counts, results, log path).
// progressText may be called from another thread while run works.
//
// Codes: 0; 1007 once a cancel was seen; 1079 when the disk filled up (the
// failing photo counts as failed, no finish actions run); the finish
// actions' errors (1002 a file without a path, 1003 an archive that cannot
// be made, 1025 an unknown action).

#include "export/runner/ELExportRecords.h"
#include "platform/core/ZNProgressRef.h"
#include "platform/qtcore/ZNQtPath.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

class ELExportAction;
class ELExportJobData;
class ELExportParams2;
class ELExportPhoto;
class QFile;
class QTextStream;
class QThreadPool;

class ELExportLoop
{
public:
    using SessionPtr = std::shared_ptr<ELExportSession>;
    using ResultPtr = std::shared_ptr<ELExportResult>;

    ELExportLoop();
    ~ELExportLoop();
    ELExportLoop(const ELExportLoop &) = delete;
    ELExportLoop &operator=(const ELExportLoop &) = delete;

    // Keeps the job, retains outerProgress (may be null), makes the loop's
    // own progress, the runner cache, the user log and one session per
    // preset; every preset's thread count becomes the processor count.
    // callerProgress is not used as the loop's progress. Returns 0.
    int prepare(std::shared_ptr<ELExportJobData> job, ZNProgressRef outerProgress, ZNProgressRef callerProgress,
                int runMode);
    int run();

    // The written files of every result neither skipped nor failed: preset
    // by preset in job order, results in recorded order.
    QList<ZNQtPath> collectResults() const;
    // For a display polled during the run: the results recorded so far,
    // "Exported %1/%2 photo(s)" and the remaining-time text.
    void progressText(int &done, QString &status, QString &remaining) const;
    void progressInfo(int &done, QString &status, QString &remaining) const { progressText(done, status, remaining); }
    // The remaining-time text for a number of seconds; below 0 while there
    // is no estimate yet.
    static QString remainingText(qint64 seconds);

    // How many photo-and-preset units may be between their first and last
    // stage at once: each holds its documents, so this bounds the memory
    // of a run. At least 1; 4 keeps every stage thread busy.
    void setMaxInFlight(int count) { mMaxInFlight = count < 1 ? 1 : count; }

    int runMode = 0;
    int exportedCount = 0;
    int failedCount = 0;
    ZNQtPath logPath;

    ZNProgressRef progress() const { return mProgress; }
    const QList<SessionPtr> &presetSessions() const { return mSessions; }

    static const char *const kLogSource;

private:
    struct Pools;
    void schedule(int stage, const SessionPtr &session, const std::shared_ptr<ELExportPhoto> &photo,
                  const ResultPtr &result);
    void runStage(int stage, const SessionPtr &session, const std::shared_ptr<ELExportPhoto> &photo,
                  const ResultPtr &result);
    void record(const ResultPtr &result, const ELExportParams2 *preset);
    void unitDone();
    int runFinishActions();
    int runAction(const std::shared_ptr<ELExportParams2> &preset, const ELExportAction &action,
                  const QList<ResultPtr> &list);
    int buildZip(const std::shared_ptr<ELExportParams2> &preset, const ELExportAction &action,
                 const QList<ResultPtr> &list);
    static void cancelHook(ZNProgressRef progress, void *refCon, bool cancelled);

    std::shared_ptr<ELExportJobData> mJob;
    ZNProgressRef mOuterProgress = nullptr;
    ZNProgressRef mProgress = nullptr;
    QList<SessionPtr> mSessions;
    mutable std::mutex mResultsMutex;
    QHash<const ELExportParams2 *, QList<ResultPtr>> mResults;
    int mRecorded = 0;
    std::shared_ptr<ELExportRunnerCache> mRunnerCache;
    std::shared_ptr<QFile> mLogFile;
    std::shared_ptr<QTextStream> mLogStream;
    std::shared_ptr<std::mutex> mLogMutex;

    Pools *mPools = nullptr;   // during run only
    std::atomic<bool> mFatal{false};
    std::atomic<bool> mCancelled{false};
    std::atomic<int> mAbortCode{0};   // the first out-of-space result's code
    std::mutex mFlightMutex;
    std::condition_variable mFlightChanged;
    int mInFlight = 0;
    int mMaxInFlight = 4;
};
