#include "platform/qtcore/services/ZNPhotoSettingsCacheMgr.h"

#include "platform/core/ZNImage.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProgress.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNImageFormatRead.h"
#include "platform/document/ZNImageFormatType.h"
#include "platform/document/ZNImageFormatWrite.h"
#include "platform/document/ZNLayer.h"
#include "platform/qtcore/ZNConfig.h"
#include "platform/qtcore/ZNQtPathUtils.h"
#include "platform/qtcore/services/ZNExploreResults.h"
#include "platform/qtcore/services/ZNImageCacheIndex.h"
#include "platform/qtcore/services/ZNNDMessageForwarder.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutexLocker>

#include <sqlite3.h>

namespace {

constexpr const char *kWho = "ZNPhotoSettingsCacheMgr";
constexpr const char *kSchema =
    "CREATE TABLE IF NOT EXISTS images ("
    " key TEXT PRIMARY KEY,"
    " file TEXT NOT NULL,"  // relative to the cache's folder
    " bytes INTEGER NOT NULL,"
    " refs INTEGER NOT NULL DEFAULT 0,"
    " used INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS images_used ON images (used);";

using ZNImageCacheIndex::Statement;

CFURLRef fileURL(const QString &path)
{
    CFStringRef string = ZNCFStringCreateFromQString(path);
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, string, kCFURLPOSIXPathStyle, false);
    CFRelease(string);
    return url;
}

// One 16-bit layer over the whole image, as a TIFF.
int writeTiff(const QString &path, ZNImageRef image)
{
    ZNImageRef wide = nullptr;
    int rc = ZNImageCreateNormalizedCopy(image, 16, ZNImageGetTransparency(image) ? 1 : 0, &wide);
    if (rc != 0)
        return rc;
    const ZNRect bounds{0, 0, ZNImageGetWidth(wide), ZNImageGetHeight(wide)};
    ZNDocRef doc = ZNDocCreateWithParams(bounds, ZNImageGetColorSpaceType(wide), 16, ZNImageGetNumPlanes(wide), 1,
                                         72.0, 72.0);
    ZNLayerRef layer = doc ? ZNDocAddLayerParams(doc, nullptr, bounds, 0, ZNImageGetTransparency(wide) ? 1 : 0, 0, 0)
                           : nullptr;
    rc = layer ? ZNLayerSetImage(layer, wide) : ZNExploreResult::kBadArgument;
    if (rc == 0) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        CFURLRef url = fileURL(path);
        rc = ZNImageFormatSaveDoc(url, kZNImageFormatTypeTIFF, nullptr, doc, nullptr);
        CFRelease(url);
    }
    if (doc)
        ZNDocRelease(doc);
    ZNImageRelease(wide);
    return rc;
}

int readTiff(const QString &path, ZNImageRef *out)
{
    ZNDocRef doc = nullptr;
    const int rc = ZNImageFormatCreateDocFromFile(path, nullptr, nullptr, &doc);
    if (rc != 0)
        return rc;
    ZNImageRef image = ZNDocGetCompositeOrFirstLayerImage(doc);
    *out = image ? ZNImageRetain(image) : nullptr;
    ZNDocRelease(doc);
    return image ? 0 : int(ZNExploreResult::kCorruptImage);
}

} // namespace

ZNPhotoSettingsCacheMgr *ZNPhotoSettingsCacheMgr::sharedInstance()
{
    static ZNPhotoSettingsCacheMgr instance;
    return &instance;
}

int ZNPhotoSettingsCacheMgr::initialize(const QString &productName)
{
    const ZNQtPath appData = ZNQtPathUtils::getUserAppDataPathForProduct(productName);
    if (appData.isEmpty())
        return ZNExploreResult::kCannotOpen;
    const int rc = initializeInFolder(QDir(appData.path()).filePath(QStringLiteral("PhotoSettingsCache")));
    if (rc == 0) {
        QMutexLocker lock(&mMutex);
        if (!mSettingsListener)
            mSettingsListener = ZNNDMessageForwarder::listen([](const QList<ZNNDServiceMsg> &messages) {
                ZNPhotoSettingsCacheMgr::sharedInstance()->handleMessages(messages);
            });
    }
    return rc;
}

int ZNPhotoSettingsCacheMgr::initializeInFolder(const QString &folder)
{
    int64_t sizeMB = kDefaultSizeMB;
    if (ZNConfig *config = ZNConfig::sharedInstance())
        sizeMB = config->valueInt(QStringLiteral("photo_settings_cache"), QStringLiteral("photo_settings_cache_size"),
                                  int(kDefaultSizeMB));
    QMutexLocker lock(&mMutex);
    if (mDb)
        sqlite3_close_v2(mDb);
    mDb = nullptr;
    mFolder = folder;
    mMaxBytes = std::max<int64_t>(0, sizeMB) * 1024 * 1024;
    const int rc = openLocked();
    if (rc != 0)
        mFolder.clear();
    return rc;
}

int ZNPhotoSettingsCacheMgr::openLocked()
{
    if (mDb)
        return 0;
    if (mFolder.isEmpty())
        return ZNExploreResult::kNoService;
    const int rc = ZNImageCacheIndex::open(QDir(mFolder).filePath(QStringLiteral("index.db")), kSchema, kWho, &mDb);
    if (rc == 0) {
        Statement s(mDb, "SELECT COALESCE(MAX(used), 0) FROM images");
        if (s.rc == SQLITE_OK && sqlite3_step(s.stmt) == SQLITE_ROW)
            mUseCounter = sqlite3_column_int64(s.stmt, 0);
    }
    return rc;
}

int ZNPhotoSettingsCacheMgr::shutdown()
{
    ZNNDMessageForwarder *listener = nullptr;
    {
        QMutexLocker lock(&mMutex);
        listener = std::exchange(mSettingsListener, nullptr);
    }
    // Outside the lock: a delivery under way may be waiting for it.
    ZNNDMessageForwarder::stop(listener);
    QMutexLocker lock(&mMutex);
    if (mDb)
        sqlite3_close_v2(mDb);
    mDb = nullptr;
    mFolder.clear();
    for (const MemoryImage &memory : std::as_const(mMemory))
        ZNImageRelease(memory.image);
    mMemory.clear();
    mCallback = nullptr;
    return 0;
}

bool ZNPhotoSettingsCacheMgr::isInitialized() const
{
    QMutexLocker lock(&mMutex);
    return mDb != nullptr;
}

QString ZNPhotoSettingsCacheMgr::folder() const
{
    QMutexLocker lock(&mMutex);
    return mFolder;
}

void ZNPhotoSettingsCacheMgr::setCB(Callback callback)
{
    QMutexLocker lock(&mMutex);
    mCallback = std::move(callback);
}

ZNPhotoSettingsCacheMgr::Callback ZNPhotoSettingsCacheMgr::callback() const
{
    QMutexLocker lock(&mMutex);
    return mCallback;
}

void ZNPhotoSettingsCacheMgr::handleMessages(const QList<ZNNDServiceMsg> &messages)
{
    // Outside the lock: the callback comes back to store and count refs.
    const Callback call = callback();
    if (call)
        call(messages);
}

QString ZNPhotoSettingsCacheMgr::filePathLocked(const QString &key) const
{
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QString::fromLatin1(hash.left(2)) + QLatin1Char('/') + QString::fromLatin1(hash) + QStringLiteral(".tif");
}

void ZNPhotoSettingsCacheMgr::dropMemoryLocked(const QString &key)
{
    const auto it = mMemory.find(key);
    if (it == mMemory.end())
        return;
    ZNImageRelease(it->image);
    mMemory.erase(it);
}

int ZNPhotoSettingsCacheMgr::store(const QString &key, ZNImageRef image, const void *owner)
{
    if (key.isEmpty() || !image)
        return ZNExploreResult::kNoObject;
    QMutexLocker lock(&mMutex);
    if (const int rc = openLocked(); rc != 0)
        return rc;
    const QString relative = filePathLocked(key);
    const QString path = QDir(mFolder).filePath(relative);
    int rc = writeTiff(path, image);
    if (rc != 0) {
        ZNLogUTF8("%s: cannot write \"%s\" (%d)\n", kWho, path.toUtf8().constData(), rc);
        return rc;
    }
    Statement s(mDb, "INSERT INTO images (key, file, bytes, used) VALUES (?1, ?2, ?3, ?4) ON CONFLICT (key) DO UPDATE "
                     "SET file = excluded.file, bytes = excluded.bytes, used = excluded.used");
    rc = s.rc == SQLITE_OK ? s.bind(1, key.toUtf8()) : s.rc;
    if (rc == SQLITE_OK)
        rc = s.bind(2, relative.toUtf8());
    if (rc == SQLITE_OK)
        rc = s.bind(3, QFileInfo(path).size());
    if (rc == SQLITE_OK)
        rc = s.bind(4, ++mUseCounter);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(s.stmt);
    if (rc != SQLITE_DONE) {
        QFile::remove(path);
        return ZNExploreResult::kWriteFailed;
    }
    if (owner) {
        dropMemoryLocked(key);
        mMemory.insert(key, MemoryImage{ZNImageRetain(image), owner});
    }
    evictLocked();
    return 0;
}

int ZNPhotoSettingsCacheMgr::copyImage(const QString &key, ZNImageRef *outImage)
{
    if (!outImage)
        return ZNExploreResult::kNoObject;
    *outImage = nullptr;
    QMutexLocker lock(&mMutex);
    if (const auto it = mMemory.constFind(key); it != mMemory.constEnd()) {
        *outImage = ZNImageRetain(it->image);
        return 0;
    }
    if (const int rc = openLocked(); rc != 0)
        return rc;
    Statement s(mDb, "SELECT file, rowid FROM images WHERE key = ?1");
    int rc = s.rc == SQLITE_OK ? s.bind(1, key.toUtf8()) : s.rc;
    if (rc != SQLITE_OK || sqlite3_step(s.stmt) != SQLITE_ROW)
        return ZNExploreResult::kMissingItem;
    const QString path = QDir(mFolder).filePath(s.text(0));
    const qint64 rowid = sqlite3_column_int64(s.stmt, 1);
    if (readTiff(path, outImage) != 0) {
        // Deleted or damaged behind the index: a miss, and the row goes.
        Statement d(mDb, "DELETE FROM images WHERE rowid = ?1");
        d.bind(1, rowid);
        sqlite3_step(d.stmt);
        return ZNExploreResult::kMissingItem;
    }
    Statement touch(mDb, "UPDATE images SET used = ?1 WHERE rowid = ?2");
    touch.bind(1, ++mUseCounter);
    touch.bind(2, rowid);
    sqlite3_step(touch.stmt);
    return 0;
}

bool ZNPhotoSettingsCacheMgr::contains(const QString &key)
{
    QMutexLocker lock(&mMutex);
    if (mMemory.contains(key))
        return true;
    if (openLocked() != 0)
        return false;
    Statement s(mDb, "SELECT file FROM images WHERE key = ?1");
    if (s.rc != SQLITE_OK || s.bind(1, key.toUtf8()) != SQLITE_OK || sqlite3_step(s.stmt) != SQLITE_ROW)
        return false;
    return QFileInfo::exists(QDir(mFolder).filePath(s.text(0)));
}

int ZNPhotoSettingsCacheMgr::changeRefs(const QStringList &keys, int delta)
{
    QMutexLocker lock(&mMutex);
    if (const int rc = openLocked(); rc != 0)
        return rc;
    Statement s(mDb, "UPDATE images SET refs = MAX(0, refs + ?1) WHERE key = ?2");
    for (const QString &key : keys) {
        sqlite3_reset(s.stmt);
        s.bind(1, qint64(delta));
        s.bind(2, key.toUtf8());
        if (sqlite3_step(s.stmt) != SQLITE_DONE)
            return ZNExploreResult::kWriteFailed;
    }
    if (delta < 0)
        evictLocked();
    return 0;
}

int ZNPhotoSettingsCacheMgr::addRefs(const QStringList &keys)
{
    return changeRefs(keys, 1);
}

int ZNPhotoSettingsCacheMgr::removeRefs(const QStringList &keys)
{
    return changeRefs(keys, -1);
}

int ZNPhotoSettingsCacheMgr::refCount(const QString &key)
{
    QMutexLocker lock(&mMutex);
    if (openLocked() != 0)
        return 0;
    Statement s(mDb, "SELECT refs FROM images WHERE key = ?1");
    if (s.rc != SQLITE_OK || s.bind(1, key.toUtf8()) != SQLITE_OK || sqlite3_step(s.stmt) != SQLITE_ROW)
        return 0;
    return sqlite3_column_int(s.stmt, 0);
}

void ZNPhotoSettingsCacheMgr::evictLocked()
{
    if (mMaxBytes <= 0 || !mDb)
        return;
    qint64 total = 0;
    {
        Statement s(mDb, "SELECT COALESCE(SUM(bytes), 0) FROM images");
        if (s.rc != SQLITE_OK || sqlite3_step(s.stmt) != SQLITE_ROW)
            return;
        total = sqlite3_column_int64(s.stmt, 0);
    }
    if (total <= mMaxBytes)
        return;
    QList<QPair<QString, QString>> victims;
    {
        Statement s(mDb, "SELECT key, file, bytes FROM images WHERE refs = 0 ORDER BY used ASC");
        while (total > mMaxBytes && s.rc == SQLITE_OK && sqlite3_step(s.stmt) == SQLITE_ROW) {
            victims.append({s.text(0), s.text(1)});
            total -= sqlite3_column_int64(s.stmt, 2);
        }
    }
    Statement d(mDb, "DELETE FROM images WHERE key = ?1");
    for (const auto &victim : std::as_const(victims)) {
        sqlite3_reset(d.stmt);
        d.bind(1, victim.first.toUtf8());
        sqlite3_step(d.stmt);
        QFile::remove(QDir(mFolder).filePath(victim.second));
        dropMemoryLocked(victim.first);
    }
}

void ZNPhotoSettingsCacheMgr::setMaxBytes(int64_t bytes)
{
    QMutexLocker lock(&mMutex);
    mMaxBytes = std::max<int64_t>(0, bytes);
    evictLocked();
}

int ZNPhotoSettingsCacheMgr::purge(ZNProgressRef progress)
{
    QMutexLocker lock(&mMutex);
    for (const MemoryImage &memory : std::as_const(mMemory))
        ZNImageRelease(memory.image);
    mMemory.clear();
    if (!mDb)
        return 0;  // nothing was ever opened: nothing to purge
    QList<QPair<QString, QString>> rows;
    {
        Statement s(mDb, "SELECT key, file FROM images");
        while (s.rc == SQLITE_OK && sqlite3_step(s.stmt) == SQLITE_ROW)
            rows.append({s.text(0), s.text(1)});
    }
    QStringList files;
    for (const auto &row : std::as_const(rows))
        files.append(row.second);
    Statement d(mDb, "DELETE FROM images WHERE key = ?1");
    return ZNImageCacheIndex::purgeFiles(mFolder, files, progress, [&](int i) {
        sqlite3_reset(d.stmt);
        d.bind(1, rows[i].first.toUtf8());
        sqlite3_step(d.stmt);
    });
}

void ZNPhotoSettingsCacheMgr::purgeMemoryTexturesForDocCtrlr(const void *owner)
{
    if (!owner)
        return;
    QMutexLocker lock(&mMutex);
    for (auto it = mMemory.begin(); it != mMemory.end();) {
        if (it->owner == owner) {
            ZNImageRelease(it->image);
            it = mMemory.erase(it);
        } else {
            ++it;
        }
    }
}

void ZNPhotoSettingsCacheMgr::dumpImages()
{
    QMutexLocker lock(&mMutex);
    ZNLogUTF8("%s: %d images in memory, folder \"%s\"\n", kWho, int(mMemory.size()), mFolder.toUtf8().constData());
    if (!mDb)
        return;
    Statement s(mDb, "SELECT key, bytes, refs FROM images ORDER BY used DESC");
    while (s.rc == SQLITE_OK && sqlite3_step(s.stmt) == SQLITE_ROW)
        ZNLogUTF8("  %s: %lld bytes, %d refs\n", s.text(0).toUtf8().constData(),
                  static_cast<long long>(sqlite3_column_int64(s.stmt, 1)), sqlite3_column_int(s.stmt, 2));
}
