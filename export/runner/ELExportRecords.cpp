#include "export/runner/ELExportRecords.h"

#include "export/params/ELExportParams2.h"
#include "files/rename/ELRenameRules.h"
#include "platform/core/ZNProgress.h"
#include "platform/document/ZNDoc.h"
#include "platform/qtcore/services/ZNCoreStackDocCtrlr.h"
#include "platform/qtcore/services/types/ZNExploreBaseItem.h"
#include "platform/qtcore/services/types/ZNExploreMetadataProperties.h"

#include <QtCore/QTextStream>

#include <chrono>

namespace {

std::shared_ptr<ELRenameEngine> makeSequence(ELExportParams2 *params, bool folders, int photoCount)
{
    auto engine = std::make_shared<ELRenameEngine>();
    if (params && (folders ? params->hasRenameRules() : params->hasFileNameRules())) {
        const ELRenameRules *rules = folders ? params->renameRules() : params->fileNameRules();
        if (rules && rules->enabled)
            engine->sequence.store(rules->sequenceStart);
    }
    engine->total = photoCount;
    return engine;
}

void replaceDoc(ZNDoc *&slot, ZNDoc *doc)
{
    if (doc)
        ZNDocRetain(doc);
    if (slot)
        ZNDocRelease(slot);
    slot = doc;
}

} // namespace

// --- ELExportRunnerCache

ELExportRunnerCache::~ELExportRunnerCache()
{
    QMutexLocker lock(&mImageCacheLock);
    mImageCache.clear();
}

bool ELExportRunnerCache::folderState(const ZNQtPath &folder, bool &created) const
{
    QMutexLocker lock(&mFolderLock);
    const auto it = mCreatedFolders.constFind(folder);
    if (it == mCreatedFolders.constEnd()) {
        created = false;
        return false;
    }
    created = it.value();
    return true;
}

void ELExportRunnerCache::setFolderState(const ZNQtPath &folder, bool created)
{
    QMutexLocker lock(&mFolderLock);
    mCreatedFolders.insert(folder, created);
}

QImage ELExportRunnerCache::watermarkImage(const ZNQtPath &path)
{
    QMutexLocker lock(&mImageCacheLock);
    const auto it = mImageCache.constFind(path);
    if (it != mImageCache.constEnd())
        return it.value();
    QImage image(path.toString());
    if (!image.isNull())
        mImageCache.insert(path, image);
    return image;
}

// --- ELExportSession

ELExportSession::ELExportSession(std::shared_ptr<ELExportRunnerCache> cache, std::shared_ptr<QTextStream> log,
                                 std::shared_ptr<std::mutex> logLock, std::shared_ptr<ELExportParams2> preset,
                                 int photoCount, ZNProgressRef runProgress, int level)
    : runnerCache(std::move(cache))
    , userLog(std::move(log))
    , userLogLock(logLock ? std::move(logLock) : std::make_shared<std::mutex>())
    , params(std::move(preset))
    , verbosity(level)
    , progress(runProgress ? ZNProgressRetain(runProgress) : nullptr)
{
    folderSequence = makeSequence(params.get(), true, photoCount);
    fileSequence = makeSequence(params.get(), false, photoCount);
}

ELExportSession::~ELExportSession()
{
    if (progress)
        ZNProgressRelease(progress);
}

void ELExportSession::writeLogLine(const QString &text) const
{
    if (!userLog)
        return;
    std::lock_guard<std::mutex> lock(*userLogLock);
    *userLog << text;
    if (!text.endsWith(QLatin1Char('\n')))
        *userLog << QLatin1Char('\n');
    userLog->flush();
}

// --- ELExportResult

ELExportResult::ELExportResult()
    : sequence(std::make_shared<ELRenameEngine>())
{
}

ELExportResult::~ELExportResult()
{
    releaseDocuments();
    setItem(nullptr);
    setMetadata(nullptr);
}

void ELExportResult::setMetadata(ZNExploreMetadataProperties *metadata)
{
    if (metadata)
        metadata->AddRef();
    if (mMetadata)
        mMetadata->Release();
    mMetadata = metadata;
}

qint64 ELExportResult::now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void ELExportResult::startStepTimer(const QByteArray &step)
{
    for (StepTimer &timer : stepTimers) {
        if (timer.name == step) {
            timer.start = now();
            return;
        }
    }
    stepTimers.append(StepTimer{step, now(), 0});
}

void ELExportResult::stopStepTimer(const QByteArray &step)
{
    for (StepTimer &timer : stepTimers) {
        if (timer.name == step) {
            timer.end = now();
            return;
        }
    }
}

qint64 ELExportResult::elapsed() const
{
    if (stepTimers.isEmpty())
        return 0;
    return stepTimers.last().end - stepTimers.first().start;
}

qint64 ELExportResult::firstStart() const
{
    return stepTimers.isEmpty() ? now() : stepTimers.first().start;
}

qint64 ELExportResult::lastEnd() const
{
    return stepTimers.isEmpty() ? now() : stepTimers.last().end;
}

void ELExportResult::setItem(ZNExploreBaseItem *item)
{
    if (item)
        item->AddRef();
    if (mItem)
        mItem->Release();
    mItem = item;
}

ZNDoc *ELExportResult::document() const
{
    return mDocument ? ZNDocRetain(mDocument) : nullptr;
}

void ELExportResult::setDocument(ZNDoc *doc)
{
    replaceDoc(mDocument, doc);
}

ZNDoc *ELExportResult::processedDocument() const
{
    return mProcessedDocument ? ZNDocRetain(mProcessedDocument) : nullptr;
}

void ELExportResult::setProcessedDocument(ZNDoc *doc)
{
    replaceDoc(mProcessedDocument, doc);
}

void ELExportResult::setDocCtrlr(ZNCoreStackDocCtrlr *controller)
{
    if (controller)
        controller->AddRef();
    if (mDocCtrlr)
        mDocCtrlr->Release();
    mDocCtrlr = controller;
}

void ELExportResult::addOutput(ZNDoc *doc, const QString &suffix)
{
    if (doc)
        ZNDocRetain(doc);
    mOutputs.append(Output{doc, suffix});
}

void ELExportResult::setOutput(ZNDoc *doc, const QString &suffix)
{
    // Retain first: doc may be one of the entries being dropped.
    if (doc)
        ZNDocRetain(doc);
    for (const Output &output : std::as_const(mOutputs)) {
        if (output.document)
            ZNDocRelease(output.document);
    }
    mOutputs = {Output{doc, suffix}};
}

bool ELExportResult::firstOutput(ZNDoc *&doc) const
{
    doc = nullptr;
    if (mOutputs.isEmpty())
        return false;
    doc = mOutputs.first().document ? ZNDocRetain(mOutputs.first().document) : nullptr;
    return true;
}

void ELExportResult::releaseDocuments()
{
    setDocument(nullptr);
    setProcessedDocument(nullptr);
    setDocCtrlr(nullptr);
    for (const Output &output : std::as_const(mOutputs)) {
        if (output.document)
            ZNDocRelease(output.document);
    }
    mOutputs.clear();
}
