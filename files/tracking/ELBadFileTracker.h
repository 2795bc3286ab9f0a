#pragma once

// The photos whose decoding crashed the program, kept across runs in
// "CorruptFiles.log" (UTF-8, one path per line, "\r\n" line ends) in the
// user's application-data folder, so that no service opens them again.
// Fed at start-up from the document library's record of the files in
// progress when the last run crashed, and later by the preview service.
// Thread-safe: one mutex guards the lists and the file.

#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/IZNPreviewSvcBadFileProvider.h"

#include <QtCore/QList>
#include <QtCore/QMutex>

#include <cstdint>

class ELBadFileTracker : public IZNPreviewSvcBadFileProvider
{
public:
    // The process's tracker on the maker's per-user data folder, created on
    // first use (the list file is not read then).
    static ELBadFileTracker *sharedInstance();

    // A tracker on the given folder; the program uses sharedInstance().
    explicit ELBadFileTracker(const ZNQtPath &folder);

    // The start-up check: takes the files the last run crashed on from the
    // document library, adds them to the stored list and writes the list
    // back. 0, or 1001 when the list file cannot be written (logged).
    int startup();

    // Appends the path (duplicates allowed) and rewrites the list file; a
    // failed write is logged, the path stays in the list.
    void addBadFile(const ZNQtPath &path) override;
    QList<ZNQtPath> badFiles() override;
    // The files the last run crashed on, as found by startup().
    QList<ZNQtPath> lastRunCrashed() const;

    // Crash path: hands the crashing thread's id to the document library,
    // which records that thread's files in progress. Takes no lock.
    void markCrashedThread(uint32_t threadId);

    ZNQtPath listFilePath() const;

private:
    int writeListLocked();
    void readListLocked();

    ZNQtPath m_folder;
    mutable QMutex m_mutex;
    QList<ZNQtPath> m_lastRunCrashed;
    QList<ZNQtPath> m_badFiles;
};
