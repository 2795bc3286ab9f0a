#include "platform/qtcore/services/ZNExploreService.h"

#include "platform/core/ZNLog.h"
#include "platform/qtcore/ZNPhotoLocationFactory.h"
#include "platform/qtcore/services/IZNExploreServiceListener.h"
#include "platform/qtcore/services/ZNExploreDataSources.h"
#include "platform/qtcore/services/IZNToolsForFilterFactory.h"
#include "platform/qtcore/services/ZNExploreResults.h"
#include "platform/qtcore/services/explore/ZNExploreCatalog.h"
#include "platform/qtcore/services/explore/ZNExploreDatabase.h"
#include "platform/qtcore/services/explore/ZNExploreMetadataReader.h"
#include "platform/qtcore/services/explore/ZNExploreNotifier.h"
#include "platform/qtcore/services/types/ZNExploreAlbum.h"
#include "platform/qtcore/services/types/ZNExploreFolder.h"
#include "platform/qtcore/services/types/ZNExploreItemType.h"
#include "platform/qtcore/services/types/ZNExploreMetadataProperties.h"
#include "platform/qtcore/services/types/ZNExplorePhoto.h"
#include "platform/qtcore/services/types/ZNExploreServiceChange.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutexLocker>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>

#include <algorithm>

using namespace ZNExploreResult;

namespace {

QMutex gSharedMutex;
ZNExploreService *gShared = nullptr;

// Metadata is read in batches: large enough that storing is cheap, small
// enough that the database lock is never held for long.
constexpr int kMetadataBatch = 256;

int logged(int result, const char *file, int line)
{
    if (result != 0 && result != kCancelled)
        ZNLogEvent(result, file, line);
    return result;
}
#define LOGGED(expr) logged((expr), __FILE__, __LINE__)

template <typename T>
int readAs(const ZNExploreService *service, const ZNExploreKey &key, int flags, T *&out,
           bool (*accepts)(int itemType))
{
    out = nullptr;
    ZNExploreBaseItem *item = nullptr;
    const int result = service->readCopy(key, flags, item);
    if (result != 0 || !item)
        return result;
    if (!accepts(item->type())) {
        item->Release();
        return 0;
    }
    out = static_cast<T *>(item);
    return 0;
}

bool acceptsPhoto(int type)
{
    return type == kZNExploreItemPhoto || type == kZNExploreItemVersion || type == kZNExploreItemVideo;
}
bool acceptsFolder(int type) { return type == kZNExploreItemFolder; }
bool acceptsAlbum(int type)
{
    return type == kZNExploreItemAlbum || type == kZNExploreItemSmartAlbum || type == kZNExploreItemStack;
}

void removeDatabaseFiles(const QString &file)
{
    QFile::remove(file);
    QFile::remove(file + QStringLiteral("-wal"));
    QFile::remove(file + QStringLiteral("-shm"));
}

} // namespace

const char *const ZNExploreService::kConfigExploreService = "explore_service";
const char *const ZNExploreService::kConfigExploreService_LogLevel = "log_level";
const char *const ZNExploreService::kDatabaseFileName = "ExploreService.db";
const char *const ZNExploreService::kBackupFileName = "ExploreService.db.backup";

ZNExploreService::ZNExploreService(const ZNExploreParams &params)
    : mParams(params)
    , mDatabase(std::make_unique<ZNExploreDatabase>())
    , mCatalog(std::make_unique<ZNExploreCatalog>(*mDatabase))
    , mNotifier(new ZNExploreNotifier)
    , mPool(new QThreadPool)
    , mDataSources(std::make_unique<ZNExploreDataSources>())
{
    mPool->setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
}

ZNExploreService::~ZNExploreService()
{
    close();
    delete mPool;
    mNotifier->removeAll();
    // The notifier lives on the main thread; a queued delivery may still
    // be on its way there.
    const QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        mNotifier->deleteLater();
    else
        delete mNotifier;
    if (mToolsFactory)
        mToolsFactory->Release();
}

ZNExploreService *ZNExploreService::sharedInstance()
{
    QMutexLocker lock(&gSharedMutex);
    return gShared;
}

ZNExploreService *ZNExploreService::sharedInstanceAddRef()
{
    QMutexLocker lock(&gSharedMutex);
    if (gShared)
        gShared->AddRef();
    return gShared;
}

int ZNExploreService::initialize(const ZNExploreParams &params, int flags, bool *needsUpgrade)
{
    Q_UNUSED(flags);
    if (needsUpgrade)
        *needsUpgrade = false;
    QMutexLocker lock(&gSharedMutex);
    if (gShared)
        return 0;
    auto *service = new ZNExploreService(params);
    const int result = service->open(needsUpgrade);
    if (result != 0) {
        service->Release();
        return LOGGED(result);
    }
    gShared = service;
    // Photo locations made from keys ask the running catalog.
    ZNPhotoLocationFactory::setKeyResolver(
        [](const ZNExploreKey &key, ZNQtPath &path, QString &guid, bool &isVersion) -> int {
            ZNExploreService *catalog = ZNExploreService::sharedInstanceAddRef();
            if (!catalog)
                return kNoService;
            int result = catalog->makePhotoPath(key, 0, path);
            if (result == 0)
                result = catalog->guidForKey(key, guid);
            isVersion = isKeyVersionType(key);
            catalog->Release();
            return result;
        });
    return 0;
}

int ZNExploreService::shutdown()
{
    ZNExploreService *service = nullptr;
    {
        QMutexLocker lock(&gSharedMutex);
        service = gShared;
        gShared = nullptr;
    }
    if (!service)
        return 0;
    ZNPhotoLocationFactory::setKeyResolver(nullptr);
    service->prepareForShutdown();
    service->close();
    service->Release();
    return 0;
}

int ZNExploreService::open(bool *needsUpgrade)
{
    mDatastore = mParams.value(ZNExploreParams::kDatastoreLocation).toString();
    if (mDatastore.isEmpty())
        mDatastore = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/ExploreService");
    if (!QDir().mkpath(mDatastore) || !QFileInfo(mDatastore).isDir())
        return kCannotOpen;
    const QString file = mDatastore + QLatin1Char('/') + QLatin1String(kDatabaseFileName);
    const bool fullCheck = mParams.value(ZNExploreParams::kRunConsistencyCheck, 0).toInt() != 0;

    int result = mDatabase->open(file, fullCheck);
    if (result == kCatalogDamaged) {
        ZNLogWithParams(1, "ZNExploreService", result, "the catalog %s is damaged",
                        QFile::encodeName(file).constData());
        const ZNExploreParams::RecoverQuestion &question = mParams.recoverQuestion();
        if (!question || !question())
            return kCatalogDamaged;
        result = recover();
    }
    if (result != 0)
        return result;

    mNewDatabase = mDatabase->openedVersion() == 0;
    if (needsUpgrade)
        *needsUpgrade = mDatabase->openedVersion() > 0 && mDatabase->openedVersion() < ZNExploreDatabase::kSchemaVersion;
    return mCatalog->databaseGuid(mDatabaseGuid);
}

int ZNExploreService::recover()
{
    const QString file = mDatabase->file();
    mDatabase->close();
    // Keep the damaged file for inspection; the newest damage replaces an
    // older one.
    const QString damaged = file + QStringLiteral(".damaged");
    removeDatabaseFiles(damaged);
    if (!QFile::rename(file, damaged))
        QFile::remove(file);
    QFile::remove(file + QStringLiteral("-wal"));
    QFile::remove(file + QStringLiteral("-shm"));

    const QString backup = mDatastore + QLatin1Char('/') + QLatin1String(kBackupFileName);
    if (ZNExploreDatabase::checkFile(backup) == 0 && QFile::copy(backup, file)) {
        if (mDatabase->open(file, true) == 0) {
            mRecovered = true;
            return 0;
        }
        mDatabase->close();
        removeDatabaseFiles(file);
    }
    const int result = mDatabase->open(file, false);
    mRecovered = result == 0;
    return result;
}

void ZNExploreService::close()
{
    mStopping.store(true, std::memory_order_release);
    if (mPool) {
        mPool->clear();
        mPool->waitForDone();
    }
    if (!mDatabase || !mDatabase->isOpen())
        return;
    QMutexLocker lock(&mDatabase->mutex());
    mDatabase->execute("PRAGMA wal_checkpoint(TRUNCATE)");
    const QString backup = mDatastore + QLatin1Char('/') + QLatin1String(kBackupFileName);
    const QString temporary = backup + QStringLiteral(".new");
    // The backup is replaced only by a complete copy.
    if (mDatabase->backupTo(temporary) == 0) {
        QFile::remove(backup);
        QFile::rename(temporary, backup);
    } else {
        QFile::remove(temporary);
    }
    mDatabase->close();
    QMutexLocker stateLock(&mMutex);
    mShutdown = true;
    mLoaderRunning = false;
}

bool ZNExploreService::isPhotoAnalog(int itemType)
{
    return itemType == kZNExploreItemPhoto || itemType == kZNExploreItemVersion;
}

bool ZNExploreService::isVideoAnalog(int itemType)
{
    return itemType == kZNExploreItemVideo;
}

bool ZNExploreService::isPhotoAnalog(const ZNExploreBaseItem *item)
{
    return item && isPhotoAnalog(item->type());
}

bool ZNExploreService::isVideoAnalog(const ZNExploreBaseItem *item)
{
    return item && isVideoAnalog(item->type());
}

int ZNExploreService::typeFromKey(const ZNExploreKey &key)
{
    return ZNExploreCatalog::typeFromKey(key);
}

bool ZNExploreService::isKeyPhotoType(const ZNExploreKey &key)
{
    return isPhotoAnalog(typeFromKey(key));
}

bool ZNExploreService::isKeyVersionType(const ZNExploreKey &key)
{
    return typeFromKey(key) == kZNExploreItemVersion;
}

bool ZNExploreService::isKeyVideoType(const ZNExploreKey &key)
{
    return typeFromKey(key) == kZNExploreItemVideo;
}

bool ZNExploreService::isKeyFolderType(const ZNExploreKey &key)
{
    return typeFromKey(key) == kZNExploreItemFolder;
}

bool ZNExploreService::isKeyAlbumType(const ZNExploreKey &key)
{
    const int type = typeFromKey(key);
    return type == kZNExploreItemAlbum || type == kZNExploreItemSmartAlbum;
}

bool ZNExploreService::isKeyStackType(const ZNExploreKey &key)
{
    return typeFromKey(key) == kZNExploreItemStack;
}

bool ZNExploreService::isKeyCatalogType(const ZNExploreKey &key)
{
    return typeFromKey(key) == kZNExploreItemCatalog;
}

int ZNExploreService::itemTypeForFile(const ZNQtPath &path)
{
    return ZNExploreCatalog::itemTypeForFile(path);
}

bool ZNExploreService::isShutdown() const
{
    QMutexLocker lock(&mMutex);
    return mShutdown || stopped();
}

int ZNExploreService::runLoaderThread()
{
    {
        QMutexLocker lock(&mMutex);
        if (mShutdown || stopped())
            return kNoService;
        if (mLoaderRunning)
            return 0;
        mLoaderRunning = true;
    }
    // Photos catalogued by an earlier run whose metadata was never read.
    mPool->start([this] {
        while (!stopped()) {
            QList<ZNExploreCatalog::PendingFile> pending;
            if (mCatalog->pendingFiles(kMetadataBatch, pending) != 0 || pending.isEmpty())
                break;
            QList<qint64> ids;
            QStringList paths;
            for (const auto &file : std::as_const(pending)) {
                ids.append(file.id);
                paths.append(file.path);
            }
            if (readMetadataNow(ids, paths, 1) != 0)
                break;
        }
        QMutexLocker lock(&mMutex);
        mLoaderRunning = false;
    });
    return 0;
}

bool ZNExploreService::isLoaderRunning() const
{
    QMutexLocker lock(&mMutex);
    return mLoaderRunning;
}

void ZNExploreService::setStringComparer(StringComparer comparer)
{
    QMutexLocker lock(&mMutex);
    mComparer = std::move(comparer);
}

void ZNExploreService::setToolsForFilterFactory(IZNToolsForFilterFactory *factory)
{
    QMutexLocker lock(&mMutex);
    if (factory)
        factory->AddRef();
    if (mToolsFactory)
        mToolsFactory->Release();
    mToolsFactory = factory;
}

void ZNExploreService::setCloudConnect(ZNCloudConnect *cloudConnect)
{
    QMutexLocker lock(&mMutex);
    mCloudConnect = cloudConnect;
}

ZNCloudConnect *ZNExploreService::cloudConnect() const
{
    QMutexLocker lock(&mMutex);
    return mCloudConnect;
}

int ZNExploreService::makeAnalytics(ZNExploreAnalytics &analytics) const
{
    analytics = ZNExploreAnalytics();
    if (isShutdown())
        return kNoService;
    return mCatalog->counts(analytics.rootFolderCount, analytics.folderCount, analytics.photoCount);
}

int ZNExploreService::prepareForShutdown()
{
    mStopping.store(true, std::memory_order_release);
    mPool->clear();
    QMutexLocker lock(&mMutex);
    mLoaderRunning = false;
    return 0;
}

void ZNExploreService::announce(const QList<ZNExploreServiceChange> &changes)
{
    mNotifier->post(changes);
}

// --- Keys, paths and GUIDs

int ZNExploreService::keyFromPath(const ZNQtPath &path, ZNExploreKey &key) const
{
    key.clear();
    if (path.isEmpty())
        return kNoObject;
    if (isShutdown())
        return kNoService;
    return mCatalog->keyForPath(path, key);
}

int ZNExploreService::pathFromKey(const ZNExploreKey &key, ZNQtPath &path, int *itemType) const
{
    path.clear();
    if (itemType)
        *itemType = 0;
    if (!key.isValid())
        return kNoObject;
    if (isShutdown())
        return kNoService;
    return mCatalog->pathForKey(key, path, itemType);
}

int ZNExploreService::makePhotoPath(const ZNExploreKey &key, int flags, ZNQtPath &path) const
{
    Q_UNUSED(flags);
    int type = 0;
    const int result = pathFromKey(key, path, &type);
    if (result != 0)
        return result;
    if (!isPhotoAnalog(type) && !isVideoAnalog(type)) {
        path.clear();
        return kNotAPhoto;
    }
    return 0;
}

int ZNExploreService::guidForKey(const ZNExploreKey &key, QString &guid) const
{
    guid.clear();
    if (!key.isValid())
        return 0;
    if (isShutdown())
        return kNoService;
    return mCatalog->guidForKey(key, guid);
}

int ZNExploreService::isVersion(const ZNExploreKey &key, bool &version) const
{
    version = false;
    if (!key.isValid())
        return kNoObject;
    version = isKeyVersionType(key);
    return 0;
}

int ZNExploreService::keyForGuid(const QString &guid, ZNExploreKey &key) const
{
    key.clear();
    if (guid.isEmpty())
        return kNoObject;
    if (isShutdown())
        return kNoService;
    return mCatalog->keyForGuid(guid, key);
}

int ZNExploreService::guidsForKeys(const QList<ZNExploreKey> &keys, QStringList &guids) const
{
    guids.clear();
    for (const ZNExploreKey &key : keys) {
        QString guid;
        const int result = guidForKey(key, guid);
        if (result != 0) {
            guids.clear();
            return result;
        }
        guids.append(guid);
    }
    return 0;
}

int ZNExploreService::guidFromPath(const ZNQtPath &path, QString &guid) const
{
    guid.clear();
    ZNExploreKey key;
    const int result = keyFromPath(path, key);
    if (result != 0 || !key.isValid())
        return result;
    return guidForKey(key, guid);
}

int ZNExploreService::isLocal(const QString &guid, bool &local) const
{
    local = false;
    ZNExploreKey key;
    int result = keyForGuid(guid, key);
    if (result != 0 || !key.isValid())
        return result;
    ZNQtPath path;
    int type = 0;
    result = pathFromKey(key, path, &type);
    // Removed since the GUID was looked up: not here either.
    if (result == kMissingItem)
        return 0;
    if (result != 0 || !(isPhotoAnalog(type) || isVideoAnalog(type)))
        return result;
    local = !path.isEmpty() && QFileInfo(path.path()).isFile();
    return 0;
}

bool ZNExploreService::exists(const ZNExploreKey &key) const
{
    return key.isValid() && !isShutdown() && mCatalog->exists(key);
}

int ZNExploreService::getParentKey(const ZNExploreKey &key, int flags, ZNExploreKey &parent) const
{
    Q_UNUSED(flags);
    parent.clear();
    if (!key.isValid())
        return kNoObject;
    if (isShutdown())
        return kNoService;
    return mCatalog->parentKey(key, parent);
}

int ZNExploreService::getChildren(const ZNExploreKey &key, QList<ZNExploreKey> &children) const
{
    children.clear();
    if (!key.isValid())
        return kNoObject;
    if (isShutdown())
        return kNoService;
    return mCatalog->children(key, children);
}

// --- Discovering

int ZNExploreService::beginDiscovery(const ZNQtPath &path, bool *created) const
{
    if (created)
        *created = false;
    if (path.isEmpty())
        return kNoObject;
    if (isShutdown())
        return kNoService;
    return 0;
}

int ZNExploreService::recordFile(const ZNQtPath &path, int itemType, bool readMetadata, ZNExploreKey &key,
                                 bool *created)
{
    ZNExploreCatalog::Changes changes;
    bool made = false;
    bool needsMetadata = false;
    const int result = mCatalog->discoverFile(path, itemType, key, made, needsMetadata, changes);
    announce(changes);
    if (result != 0)
        return result;
    if (created)
        *created = made;
    if (readMetadata && needsMetadata)
        queueMetadata(ZNExploreCatalog::idFromKey(key), itemType, path.path());
    return 0;
}

int ZNExploreService::discoverPhoto(const ZNQtPath &path, ZNExplorePhoto *&out, bool *created)
{
    out = nullptr;
    if (const int result = beginDiscovery(path, created))
        return result;
    const int type = itemTypeForFile(path);
    if (type != kZNExploreItemPhoto) {
        const QFileInfo info(path.path());
        if (!info.exists())
            return kFileNotFound;
        return info.isDir() ? kNotAPhoto : kNotSupported;
    }
    ZNExploreKey key;
    if (const int result = recordFile(path, type, true, key, created))
        return result;
    return readPhotoCopy(key, out);
}

int ZNExploreService::discoverPhoto(const ZNQtPath &path, ZNExploreBaseItem *&out, bool *created)
{
    ZNExplorePhoto *photo = nullptr;
    const int result = discoverPhoto(path, photo, created);
    out = photo;
    return result;
}

int ZNExploreService::discoverPhoto(const ZNQtPath &path, ZNExploreBaseItem *&out, bool &created)
{
    return discoverPhoto(path, out, &created);
}

int ZNExploreService::discoverPhotoAndMetadata(const ZNQtPath &path, ZNExplorePhoto *&out, bool *created)
{
    out = nullptr;
    ZNExplorePhoto *photo = nullptr;
    int result = discoverPhoto(path, photo, created);
    if (result != 0)
        return result;
    if (photo->metadataState() == ZNExploreBaseItem::kMetadataRead && photo->hasMetadata()) {
        out = photo;
        return 0;
    }
    const ZNExploreKey key = photo->key();
    photo->Release();
    result = readMetadataNow({ZNExploreCatalog::idFromKey(key)}, {path.path()}, 1);
    // A format whose metadata cannot be read is still a photo.
    if (result != 0 && result != kNotSupported)
        return result;
    return readPhotoCopy(key, out);
}

int ZNExploreService::discoverVideo(const ZNQtPath &path, ZNExplorePhoto *&out, bool *created)
{
    out = nullptr;
    if (const int result = beginDiscovery(path, created))
        return result;
    if (itemTypeForFile(path) != kZNExploreItemVideo)
        return QFileInfo::exists(path.path()) ? kNotSupported : kFileNotFound;
    ZNExploreKey key;
    if (const int result = recordFile(path, kZNExploreItemVideo, false, key, created))
        return result;
    return readPhotoCopy(key, out);
}

int ZNExploreService::discoverFolder(const ZNQtPath &path, ZNExploreFolder *&out, bool *created)
{
    out = nullptr;
    if (const int result = beginDiscovery(path, created))
        return result;
    ZNExploreCatalog::Changes changes;
    ZNExploreKey key;
    bool made = false;
    const int result = mCatalog->discoverFolder(ZNQtPath(path.path(), true), key, made, changes);
    announce(changes);
    if (result != 0)
        return result;
    if (created)
        *created = made;
    return readFolderCopy(key, out);
}

int ZNExploreService::discoverFolder(const ZNQtPath &path, ZNExploreBaseItem *&out, bool *created)
{
    ZNExploreFolder *folder = nullptr;
    const int result = discoverFolder(path, folder, created);
    out = folder;
    return result;
}

int ZNExploreService::discoverFolder(const ZNQtPath &path, ZNExploreBaseItem *&out, bool &created)
{
    return discoverFolder(path, out, &created);
}

int ZNExploreService::catalogFolderSync(const QList<ZNExploreKey> &folders, int mode, int threadCount,
                                        ZNProgressRef progress)
{
    Q_UNUSED(progress);
    if (isShutdown())
        return kNoService;
    QList<ZNExploreCatalog::PendingFile> pending;
    for (const ZNExploreKey &folder : folders) {
        ZNExploreCatalog::Changes changes;
        const int result = mCatalog->discoverContents(folder, mode & kCatalogRecursive,
                                                      mode & kCatalogRefreshMetadata, pending, changes);
        announce(changes);
        if (result != 0)
            return result;
    }
    QList<qint64> ids;
    QStringList paths;
    for (const auto &file : std::as_const(pending)) {
        if (file.type == kZNExploreItemPhoto) {
            ids.append(file.id);
            paths.append(file.path);
        }
    }
    if (ids.isEmpty())
        return 0;
    if (mode & (kCatalogMetadata | kCatalogRefreshMetadata))
        return readMetadataNow(ids, paths, threadCount > 0 ? threadCount : QThread::idealThreadCount());
    // Otherwise the metadata follows in the background, a batch at a time.
    for (qsizetype start = 0; start < ids.size(); start += kMetadataBatch) {
        const QList<qint64> batchIds = ids.mid(start, kMetadataBatch);
        const QStringList batchPaths = paths.mid(start, kMetadataBatch);
        mPool->start([this, batchIds, batchPaths] {
            if (!stopped())
                readMetadataNow(batchIds, batchPaths, 1);
        });
    }
    return 0;
}

void ZNExploreService::queueMetadata(qint64 id, int itemType, const QString &path)
{
    if (itemType != kZNExploreItemPhoto || stopped())
        return;
    mPool->start([this, id, path] {
        if (!stopped())
            readMetadataNow({id}, {path}, 1);
    });
}

int ZNExploreService::readMetadataNow(const QList<qint64> &ids, const QStringList &paths, int threadCount)
{
    QThreadPool workers;
    workers.setMaxThreadCount(std::max(1, threadCount));
    for (qsizetype start = 0; start < ids.size(); start += kMetadataBatch) {
        if (stopped())
            return kCancelled;
        const qsizetype count = std::min<qsizetype>(kMetadataBatch, ids.size() - start);
        QList<ZNExploreCatalog::FileMetadata> results(count);
        auto readOne = [&](qsizetype i) {
            auto *props = new ZNExploreMetadataProperties;
            results[i].id = ids[start + i];
            results[i].result = ZNExploreMetadataReader::read(paths[start + i], *props);
            results[i].props = props;
        };
        if (threadCount <= 1 || count == 1) {
            for (qsizetype i = 0; i < count; ++i)
                readOne(i);
        } else {
            for (qsizetype i = 0; i < count; ++i)
                workers.start([&readOne, i] { readOne(i); });
            workers.waitForDone();
        }
        ZNExploreCatalog::Changes changes;
        const int result = mCatalog->storeFileMetadata(results, changes);
        for (const auto &entry : std::as_const(results))
            entry.props->Release();
        announce(changes);
        if (result != 0)
            return result;
        if (count == 1 && results.first().result != 0)
            return results.first().result;
    }
    return 0;
}

void ZNExploreService::waitForMetadata()
{
    mPool->waitForDone();
}

// --- Reading

int ZNExploreService::readCopy(const ZNExploreKey &key, int flags, ZNExploreBaseItem *&out) const
{
    out = nullptr;
    if (!key.isValid())
        return kNoObject;
    if (isShutdown())
        return kNoService;
    return mCatalog->read(key, flags & kReadSkipMetadata, out);
}

int ZNExploreService::readCopy(const QString &guid, int flags, ZNExploreBaseItem *&out) const
{
    out = nullptr;
    if (guid.isEmpty())
        return kNoObject;
    if (isShutdown())
        return kNoService;
    return mCatalog->read(guid, flags & kReadSkipMetadata, out);
}

int ZNExploreService::readCopy(const ZNQtPath &path, int flags, ZNExploreBaseItem *&out) const
{
    out = nullptr;
    ZNExploreKey key;
    const int result = keyFromPath(path, key);
    if (result != 0 || !key.isValid())
        return result;
    return readCopy(key, flags, out);
}

int ZNExploreService::readCopy(const QList<ZNExploreKey> &keys, int flags, QList<ZNExploreBaseItem *> &out) const
{
    out.clear();
    for (const ZNExploreKey &key : keys) {
        ZNExploreBaseItem *item = nullptr;
        const int result = key.isValid() ? readCopy(key, flags, item) : 0;
        if (result != 0) {
            for (ZNExploreBaseItem *made : std::as_const(out))
                if (made)
                    made->Release();
            out.clear();
            return result;
        }
        out.append(item);
    }
    return 0;
}

int ZNExploreService::readPhotoCopy(const ZNExploreKey &key, ZNExplorePhoto *&out) const
{
    return readAs(this, key, 0, out, acceptsPhoto);
}

int ZNExploreService::readPhotoCopy(const ZNExploreKey &key, int flags, ZNExplorePhoto *&out) const
{
    return readAs(this, key, flags, out, acceptsPhoto);
}

int ZNExploreService::readFolderCopy(const ZNExploreKey &key, ZNExploreFolder *&out) const
{
    return readAs(this, key, 0, out, acceptsFolder);
}

int ZNExploreService::readFolderCopy(const ZNExploreKey &key, int flags, ZNExploreFolder *&out) const
{
    return readAs(this, key, flags, out, acceptsFolder);
}

int ZNExploreService::readFolderCopy(const QString &guid, int flags, ZNExploreFolder *&out) const
{
    out = nullptr;
    ZNExploreKey key;
    const int result = keyForGuid(guid, key);
    if (result != 0 || !key.isValid())
        return result;
    return readFolderCopy(key, flags, out);
}

int ZNExploreService::readAlbumCopy(const ZNExploreKey &key, ZNExploreAlbum *&out) const
{
    return readAs(this, key, 0, out, acceptsAlbum);
}

// --- Writing

int ZNExploreService::update(ZNExploreBaseItem *item, int flags, const QString &context)
{
    Q_UNUSED(flags);
    if (!item)
        return kNoObject;
    if (isShutdown())
        return kNoService;
    ZNExploreCatalog::Changes changes;
    const int result = mCatalog->update(item, context, changes);
    announce(changes);
    return result;
}

int ZNExploreService::remove(const ZNExploreKey &key, const QString &context)
{
    if (!key.isValid())
        return kNoObject;
    if (isShutdown())
        return kNoService;
    ZNExploreCatalog::Changes changes;
    const int result = mCatalog->remove(key, context, changes);
    announce(changes);
    return result;
}

int ZNExploreService::updatePath(const ZNQtPath &source, const ZNQtPath &destination, const QString &context)
{
    if (isShutdown())
        return kNoService;
    ZNExploreCatalog::Changes changes;
    const int result = mCatalog->updatePath(source, destination, context, changes);
    announce(changes);
    return result;
}

int ZNExploreService::moveItem(const ZNExploreKey &key, const ZNQtPath &destination, const QString &context)
{
    ZNQtPath source;
    int type = 0;
    int result = pathFromKey(key, source, &type);
    if (result != 0)
        return result;
    if (destination.isEmpty())
        return kNoObject;
    if (source.path() == destination.path())
        return 0;
    if (QFileInfo::exists(destination.path()))
        return kBadArgument;
    if (!QDir().rename(source.path(), destination.path()))
        return kCannotOpen;
    result = updatePath(source, ZNQtPath(destination.path(), type == kZNExploreItemFolder), context);
    if (result != 0)
        QDir().rename(destination.path(), source.path());
    return result;
}

// --- Metadata from files

int ZNExploreService::extractFileMetadata(const ZNExploreKey &key, CFURLRef url, int flags, ZNProgressRef progress)
{
    Q_UNUSED(flags);
    Q_UNUSED(progress);
    ZNQtPath path;
    int type = 0;
    int result = pathFromKey(key, path, &type);
    if (result != 0)
        return result;
    if (!isPhotoAnalog(type))
        return kNotAPhoto;
    if (url)
        path = ZNQtPath::fromUrl(url);
    if (path.isEmpty())
        return kNoObject;
    // A version's metadata is its own; its file is its photo's.
    const qint64 id = ZNExploreCatalog::idFromKey(key);
    return readMetadataNow({id}, {path.path()}, 1);
}

int ZNExploreService::extractFileMetadata(const ZNExploreKey &key, CFURLRef url, int flags,
                                          ZNExploreMetadataProperties *&props, ZNProgressRef progress)
{
    Q_UNUSED(flags);
    Q_UNUSED(progress);
    props = nullptr;
    ZNQtPath path = url ? ZNQtPath::fromUrl(url) : ZNQtPath();
    if (path.isEmpty()) {
        const int result = makePhotoPath(key, 0, path);
        if (result != 0)
            return result;
    }
    if (path.isEmpty())
        return kNoObject;
    auto *read = new ZNExploreMetadataProperties;
    const int result = ZNExploreMetadataReader::read(path.path(), *read);
    if (result != 0) {
        read->Release();
        return result;
    }
    props = read;
    return 0;
}

int ZNExploreService::itemsWithKeyword(const QString &keyword, QList<ZNExploreKey> &keys) const
{
    keys.clear();
    if (isShutdown())
        return kNoService;
    return mCatalog->itemsWithKeyword(keyword, keys);
}

// --- Catalogs

int ZNExploreService::addCatalog(const ZNQtPath &folder, ZNExploreKey &catalogKey)
{
    catalogKey.clear();
    if (folder.isEmpty())
        return kNoObject;
    if (isShutdown())
        return kNoService;
    ZNExploreCatalog::Changes changes;
    const int result = mCatalog->addCatalog(ZNQtPath(folder.path(), true), catalogKey, changes);
    announce(changes);
    return result;
}

int ZNExploreService::removeCatalog(const ZNExploreKey &catalogKey)
{
    if (!catalogKey.isValid())
        return kNoObject;
    if (isShutdown())
        return kNoService;
    ZNExploreCatalog::Changes changes;
    const int result = mCatalog->removeCatalog(catalogKey, changes);
    announce(changes);
    return result;
}

bool ZNExploreService::isFolderCataloged(const ZNExploreKey &folder) const
{
    bool cataloged = false;
    if (folder.isValid() && !isShutdown())
        mCatalog->isFolderCataloged(folder, cataloged);
    return cataloged;
}

int ZNExploreService::getRootCatalogedFolders(QList<ZNExploreKey> &folders) const
{
    folders.clear();
    if (isShutdown())
        return kNoService;
    return mCatalog->rootCatalogedFolders(folders);
}

// --- Change notices

int ZNExploreService::addListener(IZNExploreServiceListener *listener, int priority)
{
    if (!listener)
        return kNoObject;
    mNotifier->addListener(listener, priority);
    return 0;
}

int ZNExploreService::removeListener(IZNExploreServiceListener *listener, bool deliverPending)
{
    if (!listener)
        return kNoObject;
    return mNotifier->removeListener(listener, deliverPending) ? 0 : kMissingItem;
}

int ZNExploreService::catalogPhotoChanged(const ZNExploreKey &key, int change)
{
    if (!key.isValid())
        return kNoObject;
    if (change != kPhotoChangedSettings)
        return kBadArgument;
    if (isShutdown())
        return kNoService;
    ZNQtPath path;
    int type = 0;
    int result = mCatalog->pathForKey(key, path, &type);
    if (result != 0)
        return result;
    // A key whose row now holds another kind of item names nothing.
    if (typeFromKey(key) != type)
        return kMissingItem;
    if (!isPhotoAnalog(type) && !isVideoAnalog(type))
        return kNotAPhoto;
    ZNExploreServiceChange notice;
    notice.kind = ZNExploreServiceChange::kChanged;
    notice.itemType = type;
    notice.key = key;
    notice.changeFlags = kZNExploreChangeHintSettings;
    notice.path = path;
    result = mCatalog->guidForKey(key, notice.guid);
    if (result != 0)
        return result;
    announce({notice});
    return 0;
}

int ZNExploreService::addDataSourceStateListener(IZNExploreDataSourceOnlineListener *listener)
{
    if (!listener)
        return kNoObject;
    mDataSources->addListener(listener);
    return 0;
}

int ZNExploreService::removeDataSourceStateListener(IZNExploreDataSourceOnlineListener *listener)
{
    if (!listener)
        return kNoObject;
    mDataSources->removeListener(listener);
    return 0;
}

void ZNExploreService::lookForNewSources()
{
    mDataSources->lookForNewSources();
}

void ZNExploreService::flushMessages()
{
    mNotifier->flush();
}
