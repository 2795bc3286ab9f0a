#pragma once

// The records of one export run: the runner cache (one per run, shared by
// every preset), the session (one per preset) and the result (one per photo
// and preset, handed from stage to stage and collected by the export loop).
//
// Sharing: a session is read by every stage thread at once; its only
// changing parts are the user log (under userLogLock) and the two sequence
// engines, whose numbers move atomically. A result is touched by one stage
// at a time and takes no lock. The runner cache guards each of its maps by
// its own mutex and never holds both.

#include "files/rename/ELRenameEngine.h"
#include "platform/core/ZNProgressRef.h"
#include "platform/qtcore/ZNQtPath.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <cstdint>
#include <memory>
#include <mutex>

class ELExportParams2;
class QTextStream;
class ZNCoreStackDocCtrlr;
class ZNExploreBaseItem;
class ZNExploreMetadataProperties;
struct ZNDoc;

class ELExportRunnerCache
{
public:
    explicit ELExportRunnerCache(int logLevel = 0) : logLevel(logLevel) {}
    ~ELExportRunnerCache();
    ELExportRunnerCache(const ELExportRunnerCache &) = delete;
    ELExportRunnerCache &operator=(const ELExportRunnerCache &) = delete;

    int logLevel = 0;

    // Whether the folder was tried in this run, and then whether it exists
    // (or was created).
    bool folderState(const ZNQtPath &folder, bool &created) const;
    void setFolderState(const ZNQtPath &folder, bool created);

    // The image of a watermark file, read on first use; a null image when
    // it cannot be read (not kept, so the next photo tries again).
    QImage watermarkImage(const ZNQtPath &path);

private:
    mutable QMutex mImageCacheLock;
    QHash<ZNQtPath, QImage> mImageCache;
    mutable QMutex mFolderLock;
    QHash<ZNQtPath, bool> mCreatedFolders;
};

class ELExportSession
{
public:
    // Keeps the shared parts, retains progress and makes both sequence
    // engines: they count from 1, or from their rules' sequenceStart when
    // the preset has those rules switched on; their total is photoCount.
    ELExportSession(std::shared_ptr<ELExportRunnerCache> runnerCache, std::shared_ptr<QTextStream> userLog,
                    std::shared_ptr<std::mutex> userLogLock, std::shared_ptr<ELExportParams2> params,
                    int photoCount, ZNProgressRef progress, int verbosity);
    ~ELExportSession();
    ELExportSession(const ELExportSession &) = delete;
    ELExportSession &operator=(const ELExportSession &) = delete;

    std::shared_ptr<ELExportRunnerCache> runnerCache;
    std::shared_ptr<QTextStream> userLog;          // may be null
    std::shared_ptr<std::mutex> userLogLock;
    std::shared_ptr<ELExportParams2> params;
    int verbosity = 0;                             // 1: "Export:" lines; 2: also the round-trip line
    ZNProgressRef progress = nullptr;              // retained
    std::shared_ptr<ELRenameEngine> folderSequence; // subfolder rules
    std::shared_ptr<ELRenameEngine> fileSequence;   // file-name rules

    // Appends text to the user log, with a line end when it has none, and
    // flushes. Nothing (and no lock) without a log.
    void writeLogLine(const QString &text) const;
};

class ELExportResult
{
public:
    struct StepTimer {
        QByteArray name;
        qint64 start = 0;   // steady clock, nanoseconds
        qint64 end = 0;     // 0 while running
    };
    // A document to write, with the text put between the base name and the
    // extension ("" for an ordinary output, the tile name for a tile).
    struct Output {
        ZNDoc *document = nullptr;   // retained
        QString suffix;
    };

    ELExportResult();
    ~ELExportResult();
    ELExportResult(const ELExportResult &) = delete;
    ELExportResult &operator=(const ELExportResult &) = delete;

    QByteArray name;            // the photo's file name (UTF-8)
    QList<StepTimer> stepTimers;
    bool skipped = false;       // the output exists and the preset says skip
    bool currentPhoto = false;
    QList<ZNQtPath> writtenPaths;
    int error = 0;
    QString guid;               // catalog id of the last written file
    quint64 fileSize = 0;       // its size as the catalog reports it
    bool fromEditCache = false;
    ZNQtPath folder;            // the output folder
    QString fileName;           // the output name with extension
    bool tiled = false;
    bool fatal = false;         // the whole export ends (out of space)
    std::shared_ptr<ELRenameEngine> sequence;   // the file sequence when the photo began

    static qint64 now();
    void startStepTimer(const QByteArray &step);
    void stopStepTimer(const QByteArray &step);
    // End of the last timer minus start of the first; 0 without timers.
    qint64 elapsed() const;
    // The start of the first and the end of the last timer; now without
    // timers.
    qint64 firstStart() const;
    qint64 lastEnd() const;

    QList<ZNQtPath> paths() const { return writtenPaths; }

    // The catalog item of the last written file (not retained for the
    // caller); setItem retains the new one and releases the old.
    ZNExploreBaseItem *item() const { return mItem; }
    void setItem(ZNExploreBaseItem *item);

    // Documents: the getters hand out a new reference (or null); the
    // setters retain the new value and release the old.
    ZNDoc *document() const;
    bool hasDocument() const { return mDocument != nullptr; }
    void setDocument(ZNDoc *doc);
    ZNDoc *processedDocument() const;
    void setProcessedDocument(ZNDoc *doc);
    // The controller is not retained for the caller.
    ZNCoreStackDocCtrlr *docCtrlr() const { return mDocCtrlr; }
    void setDocCtrlr(ZNCoreStackDocCtrlr *controller);

    void addOutput(ZNDoc *doc, const QString &suffix);
    void setOutput(ZNDoc *doc, const QString &suffix);
    int outputCount() const { return int(mOutputs.size()); }
    const QList<Output> &outputs() const { return mOutputs; }
    // False when there is none; otherwise the first output's document with
    // a new reference for the caller.
    bool firstOutput(ZNDoc *&doc) const;

    // The loop's names for the same outputs.
    void addNamedDocument(ZNDoc *doc, const QString &name) { addOutput(doc, name); }
    bool firstNamedDocument(ZNDoc *&doc) const { return firstOutput(doc); }
    int namedDocumentCount() const { return outputCount(); }

    // The photo's metadata properties with this preset's choices applied
    // (a copy: the photo's own are shared by every preset of the run). Not
    // retained for the caller; setMetadata retains the new record.
    ZNExploreMetadataProperties *metadata() const { return mMetadata; }
    void setMetadata(ZNExploreMetadataProperties *metadata);

    // Drops the documents, the controller and the outputs.
    void releaseDocuments();

private:
    ZNExploreBaseItem *mItem = nullptr;
    ZNExploreMetadataProperties *mMetadata = nullptr;
    ZNCoreStackDocCtrlr *mDocCtrlr = nullptr;
    ZNDoc *mDocument = nullptr;
    ZNDoc *mProcessedDocument = nullptr;
    QList<Output> mOutputs;
};
