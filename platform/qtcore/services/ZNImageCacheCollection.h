#pragma once

// An on-disk cache of rendered images (thumbnails, previews) in one SQLite
// database, shared by every collection that names the same file, in this
// process or another. Each collection stores one kind of image (the fast
// browse cache is kind 7); entries of different kinds never mix, even in one
// database.
//
// Images are stored as JPEG (opaque) or PNG (with transparency) under a
// cache key, normally makeCacheKey's: it changes when the file changes, so
// an edited photo misses instead of showing its old picture.
//
// Reference counted (one reference for the creator). Every operation is
// thread-safe. A database file found damaged is moved aside (same name plus
// ".damaged") and made anew; a cache that cannot be opened at all simply
// misses.

#include "platform/core/CBaseCore.h"

#include <QtCore/QMutex>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtGui/QImage>

struct sqlite3;
class ZNImageCacheParams;

class ZNImageCacheCollection : public CBaseCore {
public:
    // Never null. Null parameters, or parameters without a database path,
    // give a collection that stores nothing: writes succeed without effect
    // and reads miss. The database is opened on first use (callers that ask
    // often keep their collection rather than open the file each time).
    static ZNImageCacheCollection *createFastCacheCollection(const ZNImageCacheParams *params, int kind);
    // The most entries of one kind a database keeps: the oldest go first.
    static constexpr int kMaxEntries = 4000;

    // "<absolute path>|<file size>|<modification time, ms>|<width>x<height>";
    // empty when no file is at the path.
    static QString makeCacheKey(const QString &path, const QSize &size);

    int kind() const { return mKind; }
    QString databasePath() const { return mDatabasePath; }
    // False for a collection that stores nothing.
    bool isStoring() const { return !mDatabasePath.isEmpty(); }

    // True and the image when the key is cached.
    bool read(const QString &cacheKey, QImage &out) const;
    // 0; 1026 for an empty key or a null image; 1002 when the database cannot
    // be opened; 1085 when the image could not be stored.
    int write(const QString &cacheKey, const QImage &image);
    // 0 also when the key was not cached; errors as write.
    int remove(const QString &cacheKey);

private:
    ZNImageCacheCollection(const QString &databasePath, int kind);
    ~ZNImageCacheCollection() override;

    // All with mMutex held. The step runs on the open database and gives an
    // SQLite result code; a damaged database is replaced and the step tried
    // once more on the new one.
    template <typename Step>
    int withDatabase(Step step) const;
    int openLocked() const;
    void closeLocked() const;
    // Drops the oldest entries of the kind beyond kMaxEntries.
    void pruneLocked();

    const QString mDatabasePath;
    const int mKind;
    mutable QMutex mMutex;
    mutable sqlite3 *mDb = nullptr;
    int mWritesSincePrune = 0;
};
