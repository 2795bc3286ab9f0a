#include "export/runner/ELExportLoop.h"

#include "export/manager/ELExportJobData.h"
#include "export/outside/ELExternalEditorMgr.h"
#include "export/params/ELExportParams2.h"
#include "export/params/ELExportPhoto.h"
#include "export/runner/ELExportRunner.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProcess.h"
#include "platform/core/ZNProgress.h"
#include "platform/core/ZNZipArchive.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNPhotoLocationFactory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextStream>
#include <QtCore/QThreadPool>

#include <algorithm>
#include <limits>

const char *const ELExportLoop::kLogSource = "Source/Common/Plugin/ELExportLoop";

namespace {

constexpr int kErrNotMade = 1002;
constexpr int kErrZip = 1003;
constexpr int kErrCancelled = 1007;
constexpr int kErrUnsupported = 1025;

int logged(int code, int line)
{
    if (code != 0 && code != kErrCancelled)
        ZNLogEvent(code, ELExportLoop::kLogSource, line);
    return code;
}
#define EL_LOOP_LOG(code) logged((code), __LINE__)

QString tr(const char *text)
{
    return QCoreApplication::translate("QObject", text);
}

bool failedOrSkipped(const ELExportResult &result)
{
    return result.skipped || result.error != 0;
}

// An action text from a preset as a plain file name: a preset can be
// imported, and the archive is created (and an old one replaced) under
// this name, so it must not reach outside the output folder.
QString plainArchiveName(const QString &text)
{
    QString name = text;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1).trimmed();
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        name.clear();
    return name.isEmpty() ? QStringLiteral("Corvel-Export") : name;
}

} // namespace

struct ELExportLoop::Pools {
    QThreadPool load;
    QThreadPool process;
    QThreadPool write;
    Pools()
    {
        load.setMaxThreadCount(2);
        process.setMaxThreadCount(1);
        write.setMaxThreadCount(1);
    }
};

ELExportLoop::ELExportLoop() = default;

ELExportLoop::~ELExportLoop()
{
    mSessions.clear();
    if (mOuterProgress)
        ZNProgressRelease(mOuterProgress);
    if (mProgress)
        ZNProgressRelease(mProgress);
}

int ELExportRunner::prepare(ELExportLoop &loop, std::shared_ptr<ELExportJobData> job, ZNProgressRef outerProgress,
                            ZNProgressRef callerProgress, int logLevel)
{
    return loop.prepare(std::move(job), outerProgress, callerProgress, logLevel);
}

int ELExportLoop::prepare(std::shared_ptr<ELExportJobData> job, ZNProgressRef outerProgress, ZNProgressRef,
                          int level)
{
    mJob = std::move(job);
    if (outerProgress)
        ZNProgressRetain(outerProgress);
    if (mOuterProgress)
        ZNProgressRelease(mOuterProgress);
    mOuterProgress = outerProgress;
    if (mProgress)
        ZNProgressRelease(mProgress);
    mProgress = ZNProgressCreate();
    runMode = level;

    mRunnerCache = std::make_shared<ELExportRunnerCache>(runMode);

    QTemporaryDir folder;
    folder.setAutoRemove(false);
    mLogMutex = std::make_shared<std::mutex>();
    if (folder.isValid()) {
        const QString file = folder.filePath(QStringLiteral("ExportLog.txt"));
        mLogFile = std::make_shared<QFile>(file);
        if (mLogFile->open(QIODevice::WriteOnly | QIODevice::Text)) {
            mLogStream = std::make_shared<QTextStream>(mLogFile.get());
            logPath = ZNQtPath(file);
            ZNLogUTF8("Export: User log at %s\n", logPath.platformSpecificPath().toUtf8().constData());
        } else {
            mLogFile.reset();
        }
    }

    const int processors = ZNProcessGetNumProcessors();
    mSessions.clear();
    const int photos = mJob ? mJob->photoCount() : 0;
    for (int i = 0; mJob && i < mJob->presetCount(); ++i) {
        const std::shared_ptr<ELExportParams2> preset = mJob->presetAt(i);
        if (!preset)
            continue;
        if (preset->threads != processors)
            preset->threads = processors;
        mSessions.append(std::make_shared<ELExportSession>(mRunnerCache, mLogStream, mLogMutex, preset, photos,
                                                           mProgress, runMode));
    }
    return 0;
}

void ELExportLoop::cancelHook(ZNProgressRef, void *refCon, bool cancelled)
{
    auto *loop = static_cast<ELExportLoop *>(refCon);
    if (cancelled)
        ZNProgressSetCancel(loop->mProgress, true);
}

int ELExportLoop::run()
{
    QElapsedTimer timer;
    timer.start();
    mFatal = false;
    mCancelled = false;
    mAbortCode = 0;
    Pools pools;
    mPools = &pools;

    const int photos = mJob ? mJob->photoCount() : 0;
    const int presets = int(mSessions.size());
    int code = 0;
    if (!mSessions.isEmpty()) {
        mSessions.first()->writeLogLine(
            tr("Starting Export %1\n").arg(QDateTime::currentDateTime().toString(Qt::TextDate)));
        mSessions.first()->writeLogLine(tr("Exporting %1 photos with %2 presets\n").arg(photos).arg(presets));
    }

    bool hooked = false;
    if (mOuterProgress) {
        code = ZNProgressDoProgressBeginStage(mOuterProgress, 0, tr("Exporting..."), photos * presets + 1);
        if (code == 0) {
            ZNProgressAddCancelCB(mOuterProgress, &ELExportLoop::cancelHook, this);
            hooked = true;
        }
    }

    if (code == 0) {
        for (int p = 0; p < photos && !mFatal; ++p) {
            const std::shared_ptr<ELExportPhoto> photo = mJob->photoList->photoAt(p);
            for (const SessionPtr &session : std::as_const(mSessions)) {
                // Each unit holds its documents from loading to writing:
                // wait for room before beginning the next one.
                {
                    std::unique_lock<std::mutex> lock(mFlightMutex);
                    mFlightChanged.wait(lock, [this] { return mInFlight < mMaxInFlight || mFatal; });
                }
                if (mFatal)
                    break;
                ResultPtr result;
                ELExportRunner::beginPhoto(session, photo, result);
                if (!result || result->fatal || result->error == kErrCancelled) {
                    if (result && result->error == kErrCancelled)
                        mCancelled = true;
                    mFatal = true;
                    break;
                }
                if (result->error != 0) {
                    record(result, session->params.get());
                    continue;
                }
                {
                    std::lock_guard<std::mutex> lock(mFlightMutex);
                    ++mInFlight;
                }
                schedule(2, session, photo, result);
            }
            if (ZNProgressGetCancel(mProgress)) {
                code = kErrCancelled;
                mCancelled = true;
                mFatal = true;
            }
        }

        pools.load.waitForDone();
        pools.process.waitForDone();
        pools.write.waitForDone();
        if (ZNProgressGetCancel(mProgress))
            mCancelled = true;

        if (mCancelled) {
            code = kErrCancelled;
            ZNLogUTF8("Export: Fatal error detected. Ending export.\n");
        } else if (mFatal) {
            ZNLogUTF8("Export: Fatal error detected. Ending export.\n");
            // A full disk ends the run, but what was exported and the photo
            // that failed are still counted and reported.
            if (mAbortCode != 0) {
                code = mAbortCode;
                std::lock_guard<std::mutex> lock(mResultsMutex);
                for (const QList<ResultPtr> &list : std::as_const(mResults)) {
                    for (const ResultPtr &result : list)
                        ++(result->error != 0 ? failedCount : exportedCount);
                }
            }
        } else {
            std::lock_guard<std::mutex> lock(mResultsMutex);
            code = runFinishActions();
            int exported = 0;
            for (const QList<ResultPtr> &list : std::as_const(mResults)) {
                for (const ResultPtr &result : list)
                    ++(result->error != 0 ? failedCount : exported);
            }
            exportedCount += exported;
            const ELExportRunner::Hooks hooks = ELExportRunner::hooks();
            if (exported > 0 && hooks.exportedPhotos)
                hooks.exportedPhotos(exported);
        }
    }
    mPools = nullptr;

    ZNLogUTF8("Export ran in %ld ms.\n", long(timer.elapsed()));
    if (hooked)
        ZNProgressRemoveCancelCB(mOuterProgress, &ELExportLoop::cancelHook, this);
    if (!mSessions.isEmpty())
        mSessions.first()->writeLogLine(
            tr("Ending Export %1\n").arg(QDateTime::currentDateTime().toString(Qt::TextDate)));
    if (mLogStream) {
        std::lock_guard<std::mutex> lock(*mLogMutex);
        mLogStream->flush();
    }
    return code;
}

void ELExportLoop::schedule(int stage, const SessionPtr &session, const std::shared_ptr<ELExportPhoto> &photo,
                            const ResultPtr &result)
{
    QThreadPool &pool = stage == 2 ? mPools->load : stage == 3 ? mPools->process : mPools->write;
    pool.start([this, stage, session, photo, result] { runStage(stage, session, photo, result); });
}

void ELExportLoop::runStage(int stage, const SessionPtr &session, const std::shared_ptr<ELExportPhoto> &photo,
                            const ResultPtr &result)
{
    switch (stage) {
    case 2:
        ELExportRunner::loadPhoto(session, photo, result);
        break;
    case 3:
        ELExportRunner::processPhoto(session, photo, result);
        break;
    default:
        ELExportRunner::savePhoto(session, photo, result);
        break;
    }
    if (!result || result->fatal || result->error == kErrCancelled) {
        if (result && result->error == kErrCancelled) {
            mCancelled = true;
        } else if (result) {
            // Out of space: the photo failed and the caller must hear of it.
            int none = 0;
            mAbortCode.compare_exchange_strong(none, result->error != 0 ? result->error : 1079);
            record(result, session->params.get());
        }
        mFatal = true;
        if (result)
            result->releaseDocuments();
        unitDone();
        return;
    }
    if (stage < 4 && result->error == 0 && !result->skipped) {
        schedule(stage + 1, session, photo, result);
        return;
    }
    // The documents of a photo that ends early would otherwise stay in the
    // results for the rest of the run.
    result->releaseDocuments();
    record(result, session->params.get());
    unitDone();
}

void ELExportLoop::unitDone()
{
    {
        std::lock_guard<std::mutex> lock(mFlightMutex);
        --mInFlight;
    }
    mFlightChanged.notify_all();
}

void ELExportLoop::record(const ResultPtr &result, const ELExportParams2 *preset)
{
    int recorded = 0;
    {
        std::lock_guard<std::mutex> lock(mResultsMutex);
        mResults[preset].append(result);
        recorded = ++mRecorded;
    }
    // Outside the lock: the progress's callbacks may ask for progressText.
    if (mOuterProgress)
        ZNProgressDoProgressUpdateStage(mOuterProgress, recorded);
}

QList<ZNQtPath> ELExportLoop::collectResults() const
{
    std::lock_guard<std::mutex> lock(mResultsMutex);
    QList<ZNQtPath> paths;
    for (const SessionPtr &session : mSessions) {
        const auto it = mResults.constFind(session->params.get());
        if (it == mResults.constEnd())
            continue;
        for (const ResultPtr &result : it.value()) {
            if (!failedOrSkipped(*result))
                paths += result->writtenPaths;
        }
    }
    return paths;
}

QString ELExportLoop::remainingText(qint64 seconds)
{
    if (seconds < 0)
        return tr("(estimating time remaining...)");
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds / 60) % 60;
    const qint64 secs = seconds % 60;
    const auto two = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    if (hours == 0 && minutes == 0)
        return tr("(less than a minute remaining)");
    if (hours == 0)
        return tr("(%1:%2 remaining)").arg(two(minutes), two(secs));
    return tr("(%1:%2:%3 remaining)").arg(two(hours), two(minutes), two(secs));
}

void ELExportLoop::progressText(int &done, QString &status, QString &remaining) const
{
    std::lock_guard<std::mutex> lock(mResultsMutex);
    done = 0;
    int timed = 0;
    qint64 firstStart = std::numeric_limits<qint64>::max();
    qint64 lastEnd = std::numeric_limits<qint64>::min();
    for (const QList<ResultPtr> &list : mResults) {
        for (const ResultPtr &result : list) {
            ++done;
            if (result->error != 0)
                continue;
            firstStart = std::min(firstStart, result->firstStart());
            lastEnd = std::max(lastEnd, result->lastEnd());
            ++timed;
        }
    }
    const int total = (mJob ? mJob->photoCount() : 0) * int(mSessions.size());
    status = tr("Exported %1/%2 photo(s)").arg(done).arg(total);
    if (timed == 0) {
        remaining = remainingText(-1);
        return;
    }
    const qint64 perResultNs = (lastEnd - firstStart) / timed;
    const qint64 seconds = qAbs(perResultNs * (total - done)) / 1000000000;
    remaining = remainingText(seconds);
}

int ELExportLoop::runFinishActions()
{
    int code = 0;
    for (const SessionPtr &session : std::as_const(mSessions)) {
        const std::shared_ptr<ELExportParams2> &preset = session->params;
        const auto it = mResults.constFind(preset.get());
        for (const std::shared_ptr<ELExportAction> &action : preset->sortedFinishActions()) {
            if (!action || action->basis != ELExportAction::kPerPreset || action->time != 2
                || it == mResults.constEnd())
                continue;
            code = EL_LOOP_LOG(runAction(preset, *action, it.value()));
        }
    }
    return code;
}

int ELExportLoop::runAction(const std::shared_ptr<ELExportParams2> &preset, const ELExportAction &action,
                            const QList<ResultPtr> &list)
{
    const auto count = std::count_if(list.begin(), list.end(),
                                     [](const ResultPtr &result) { return !failedOrSkipped(*result); });
    switch (action.type) {
    case ELExportAction::kShowInShell:
        if (count > 0 && !list.first()->writtenPaths.isEmpty())
            ELExportRunner::revealFiles({list.first()->writtenPaths.first()});
        return 0;
    case ELExportAction::kCreateZip:
        return count > 0 ? buildZip(preset, action, list) : 0;
    case ELExportAction::kOpenInApp: {
        if (count == 0)
            return 0;
        int code = 0;
        QList<ZNPhotoLocation *> locations;
        QSet<QString> seen;
        for (const ResultPtr &result : list) {
            if (failedOrSkipped(*result))
                continue;
            for (const ZNQtPath &path : std::as_const(result->writtenPaths)) {
                if (seen.contains(path.toString()))
                    continue;
                seen.insert(path.toString());
                ZNPhotoLocation *location = nullptr;
                const int made = ZNPhotoLocationFactory::initialize(path, location);
                if (made != 0)
                    code = EL_LOOP_LOG(made);
                if (location)
                    locations.append(location);
            }
        }
        if (!locations.isEmpty())
            ELExternalEditorMgr::sharedInstance()->openInEditor(locations, action.data1);
        for (ZNPhotoLocation *location : std::as_const(locations))
            location->release();
        return code;
    }
    case ELExportAction::kRunScript:
        return 0;
    default:
        return EL_LOOP_LOG(kErrUnsupported);
    }
}

int ELExportLoop::buildZip(const std::shared_ptr<ELExportParams2> &preset, const ELExportAction &action,
                           const QList<ResultPtr> &list)
{
    ResultPtr first = list.first();
    for (const ResultPtr &result : list) {
        if (result->currentPhoto) {
            first = result;
            break;
        }
    }
    const ZNQtPath folder = first->folder;
    const QString name = plainArchiveName(action.data1);
    ZNQtPath archivePath;
    for (int i = 0;; ++i) {
        QString candidate = name;
        if (i > 0)
            candidate += QStringLiteral(" %1").arg(i);
        if (!candidate.endsWith(QLatin1String(".zip")))
            candidate += QStringLiteral(".zip");
        const ZNQtPath path = folder.appended(candidate, false);
        // With "replace" an old archive stays until the new one is written
        // complete: the archive is built beside it and renamed over it.
        if (!QFileInfo::exists(path.toString()) || preset->collisionAction == 2) {
            archivePath = path;
            break;
        }
    }

    ZNZipArchive archive;
    if (archive.openArchive(archivePath.toString(), true) != 0)
        return EL_LOOP_LOG(kErrZip);
    if (runMode > 0)
        ZNLogUTF8("Export: Creating zip at %s\n", archivePath.platformSpecificPath().toUtf8().constData());
    for (const ResultPtr &result : list) {
        // Files of a failed photo may be missing or incomplete.
        if (failedOrSkipped(*result))
            continue;
        for (const ZNQtPath &file : std::as_const(result->writtenPaths)) {
            if (file.isEmpty())
                return EL_LOOP_LOG(kErrNotMade);
            const QByteArray text = file.platformSpecificPath().toUtf8();
            QFile check(file.toString());
            if (!check.open(QIODevice::ReadOnly)) {
                ZNLogUTF8("Export: Could not open file %s.\n", text.constData());
                return EL_LOOP_LOG(check.exists() ? kErrNotMade : 1059);
            }
            const qint64 size = check.size();
            check.close();
            if (size == 0) {
                ZNLogUTF8("Export: File %s has zero length. Not adding to zip.\n", text.constData());
                continue;
            }
            // The file is read while the archive is written, never whole
            // into memory.
            if (archive.addFileToArchive(file.fileName(), file.toString()) != 0)
                return EL_LOOP_LOG(kErrZip);
        }
    }
    if (archive.closeArchive() != 0)
        return EL_LOOP_LOG(kErrZip);
    ELExportRunner::revealFiles({archivePath});
    return 0;
}
