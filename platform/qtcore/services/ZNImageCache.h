#pragma once

// One on-disk image cache: an SQLite index and the images as files beside
// it. Made (one per database path) by ZNImageCacheMgr::getCacheCopy.
//
// An entry is found by its key, its level (kLevelThumbnail, kLevelMagic,
// kLevelFit, or 0 when the caller does not tell sizes apart) and its variant
// (the kind of cache: the fast-browse cache is 7). It records the settings
// reference and the display profile it was rendered with, and the users
// that pin it ("user refs"): a pinned entry is never evicted.
//
// Images are JPEG files (quality 90; PNG when they have transparency) in
// folders named from the key's hash. The index keeps at most maxEntries
// entries: past that, the least recently used unpinned ones go.
//
// Writes: write() stores at once; scheduleWrite() hands the image to the
// cache's one writer thread and returns at once. Pending writes are held in
// memory up to ZNImageCacheMgr's memory limit; past it the oldest pending
// write is dropped, so a caller never waits for the disk. Reads see pending
// writes. A failed write (a full disk) is reported through writeError once
// per burst: the next report comes only after a write succeeded again.
//
// A damaged index is moved aside (same name plus ".damaged") and made anew,
// empty; an index file deleted or replaced behind the cache is reopened; an
// image file deleted behind the index reads as a miss.
//
// Reference counted; every operation is thread-safe.

#include "platform/core/CBaseCore.h"
#include "platform/core/ZNProgressRef.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QImage>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

struct sqlite3;

class ZNImageCache : public CBaseCore {
public:
    enum Level : int { kLevelAny = 0, kLevelThumbnail = 1, kLevelMagic = 2, kLevelFit = 4 };
    static constexpr int kDefaultMaxEntries = 4000;
    static constexpr int kJpegQuality = 90;

    // What an entry was made with.
    struct Info {
        QString settingsRef;
        QString profile;
    };

    // Hooks for the file writes, so that a full disk can be shown: given
    // the file path and the bytes, it returns false when the write failed.
    // Null: the files are written to disk.
    using WriteHook = std::function<bool(const QString &file, const QByteArray &bytes)>;
    // Told of a failed write (the code), once per burst.
    using WriteErrorHandler = std::function<void(int code)>;

    QString databasePath() const { return mDatabasePath; }
    QString folder() const;
    // False when the index cannot be opened or made.
    bool isWritable();

    // 0 and the image (and what it was made with); 1006 when not cached.
    int readCopy(const QString &key, int level, int variant, QImage &out, Info *outInfo = nullptr);
    bool entryExists(const QString &key, int level, int variant);

    // 0; 1026 for an empty key or a null image; 1002 when the index cannot
    // be opened; 1085 when the image could not be stored (writeError told).
    int write(const QString &key, int level, int variant, const QImage &image, const Info &info = Info());
    // Queues the write; 0, or 1026 as write.
    int scheduleWrite(const QString &key, int level, int variant, const QImage &image, const Info &info = Info());
    // Waits until every write scheduled before the call is done.
    void flush();
    // How many scheduled writes were dropped for memory since the cache was
    // made.
    int droppedWrites() const;

    // Removes the entries of the key (level or variant -1: all of them).
    int remove(const QString &key, int level = -1, int variant = -1);
    // Pins the key's entries for a user; removeUserRefs takes the user's
    // pin ("*": every user's) off again.
    int addUserRef(const QString &key, const QString &userId);
    int removeUserRefs(const QString &key, const QString &userId);

    // Removes every entry and image file. progress (may be null) counts the
    // files and may cancel (1007; what was removed stays removed).
    int purge(ZNProgressRef progress);
    // Moves the index and the images to a new place (the folder may be
    // empty: the database's name without its suffix beside it); the cache
    // works there from then on. 1002 when the new place cannot be made.
    int moveLocation(const QString &databasePath, const QString &folder, ZNProgressRef progress);

    void setMaxEntries(int maxEntries);
    int entryCount();
    void setWriteHook(WriteHook hook);
    void setWriteErrorHandler(WriteErrorHandler handler);
    // Logs the failure and tells the handler, once per burst.
    void writeError(int code);

    // Finishes pending writes, stops the writer and closes the index. The
    // cache opens again on its next use.
    void close();

private:
    friend class ZNImageCacheMgr;
    ZNImageCache(const QString &databasePath, const QString &folder);
    ~ZNImageCache() override;

    struct Pending {
        QString key;
        int level = 0;
        int variant = 0;
        QImage image;
        Info info;
        qint64 bytes = 0;
    };

    // With mDbMutex held.
    template <typename Step>
    int withDatabase(Step step);
    // Reads the user refs of key's entries (select binds the key as ?1 and
    // gives rowid and refs), lets edit change each list and writes back the
    // changed ones. missingIsError: no entry gives kNotCached.
    int editUserRefs(const QString &key, const char *select, const std::function<void(QStringList &)> &edit,
                     bool missingIsError);
    int openLocked();
    void closeLocked();
    bool databaseReplacedLocked() const;
    void evictLocked();
    qint64 nextUseLocked();

    int store(const Pending &pending);
    QString filePathFor(const QString &key, int level, int variant, bool png) const;
    bool writeFile(const QString &path, const QByteArray &bytes);
    void writerLoop();
    void stopWriter();

    QString mDatabasePath;
    QString mFolder;

    mutable QMutex mDbMutex;
    sqlite3 *mDb = nullptr;
    quint64 mDbInode = 0;
    quint64 mDbDevice = 0;
    qint64 mUseCounter = 0;
    int mMaxEntries = kDefaultMaxEntries;
    int mWritesSinceEvict = 0;
    WriteHook mWriteHook;

    mutable std::mutex mQueueMutex;
    std::condition_variable mQueueChanged;
    std::deque<Pending> mPending;
    qint64 mPendingBytes = 0;
    bool mWriting = false;
    bool mStopWriter = false;
    int mDropped = 0;
    std::thread mWriter;

    std::mutex mErrorMutex;
    bool mInErrorBurst = false;
    WriteErrorHandler mErrorHandler;
};
