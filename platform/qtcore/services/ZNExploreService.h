#pragma once

// The catalog service: the database of folders, photos, versions, albums,
// stacks and catalogs, with the properties of each (ratings, labels,
// keywords, camera metadata). One shared service exists between initialize
// and shutdown; sharedInstance() is null outside that time. Reference
// counted: callers that keep the service beyond a call take
// sharedInstanceAddRef().
//
// Items are named by keys (ZNExploreKey) that stay the same for as long as
// the item exists, across restarts, renames and moves made through the
// catalog, and by GUIDs. Reading hands out copies (readCopy and friends);
// writing takes a changed copy back (update). Every call may come from any
// thread and returns 0 or a code of ZNExploreResults.h; listeners hear of
// every change on the main thread.
//
// Discovering a photo records it at once; its metadata is read from the
// file on the service's own threads afterwards, and a change notice (hint
// kZNExploreChangeHintMetadata) says when it is there.

#include "platform/core/CBaseCore.h"
#include "platform/qtcore/services/ZNExploreParams.h"
#include "platform/qtcore/services/types/ZNExploreAnalytics.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"
#include "platform/core/ZNProgressRef.h"

#include "platform/corefoundation/CFBase.h"

#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <atomic>
#include <functional>
#include <memory>

class IZNExploreDataSourceOnlineListener;
class IZNExploreServiceListener;
class ZNExploreDataSources;
class IZNToolsForFilterFactory;
class QThreadPool;
class ZNCloudConnect;
class ZNExploreBaseItem;
class ZNExploreCatalog;
class ZNExploreDatabase;
class ZNExploreFolder;
class ZNExploreAlbum;
class ZNExploreMetadataProperties;
class ZNExploreNotifier;
class ZNExplorePhoto;
class ZNQtPath;
struct ZNExploreServiceChange;

class ZNExploreService : public CBaseCore {
public:
    using StringComparer = std::function<int(const QString &a, const QString &b)>;

    static const char *const kConfigExploreService;
    // The key of the catalog's log level in that configuration group (0
    // when absent); listeners of the catalog's services follow it too.
    static const char *const kConfigExploreService_LogLevel;
    // The database file in the datastore folder, and its backup copy.
    static const char *const kDatabaseFileName;
    static const char *const kBackupFileName;

    // readCopy flags.
    enum ReadFlags : int {
        kReadSkipMetadata = 64   // the copy comes without metadata (names, paths, children only)
    };
    // What catalogPhotoChanged reports.
    enum PhotoChange : int {
        kPhotoChangedSettings = 4   // the photo's edit settings changed (notice hint kZNExploreChangeHintSettings)
    };
    // catalogFolderSync modes.
    enum CatalogMode : int {
        kCatalogRecursive = 0x1,        // folders inside the folders too
        kCatalogMetadata = 0x4,         // read the metadata of photos that lack it before returning
        kCatalogRefreshMetadata = 0x8   // read the metadata of every photo again
    };

    static ZNExploreService *sharedInstance();
    static ZNExploreService *sharedInstanceAddRef();
    // Opens (or creates) the catalog in the datastore folder
    // (ZNExploreParams::kDatastoreLocation, else the application-data folder
    // joined with "ExploreService"); needsUpgrade tells whether it was made by
    // an older version. A damaged database is put aside and replaced by its
    // backup, or by a new one, when the parameters' recover question answers
    // yes; otherwise 1082. 1002 when the folder or file cannot be made or
    // opened; 1084 when a newer program made it. Calling it while a service
    // runs changes nothing.
    static int initialize(const ZNExploreParams &params, int flags, bool *needsUpgrade);
    // Stops reading metadata, backs the database up, closes it and ends the
    // shared service.
    static int shutdown();

    // Item types whose items are photos (photos and versions) or videos.
    static bool isPhotoAnalog(int itemType);
    static bool isVideoAnalog(int itemType);
    static bool isPhotoAnalog(const ZNExploreBaseItem *item);
    static bool isVideoAnalog(const ZNExploreBaseItem *item);

    // Key tests; they look at the key only. A key of another catalog (such
    // as the cloud's) is of no type here.
    static int typeFromKey(const ZNExploreKey &key);
    static bool isKeyPhotoType(const ZNExploreKey &key);     // photos and their versions
    static bool isKeyVersionType(const ZNExploreKey &key);
    static bool isKeyVideoType(const ZNExploreKey &key);
    static bool isKeyFolderType(const ZNExploreKey &key);
    static bool isKeyAlbumType(const ZNExploreKey &key);     // albums and smart albums
    static bool isKeyStackType(const ZNExploreKey &key);
    static bool isKeyCatalogType(const ZNExploreKey &key);
    // The item type a file of this name is catalogued as (2 photo, 7
    // video), or 0 for files the catalog does not keep.
    static int itemTypeForFile(const ZNQtPath &path);

    ~ZNExploreService() override;

    bool isShutdown() const;
    const ZNExploreParams &params() const { return mParams; }
    // True when this start created the database.
    bool newDatabase() const { return mNewDatabase; }
    // True when this start recovered a damaged database.
    bool recovered() const { return mRecovered; }
    // Whether this start replaced a damaged database by its backup or a new one.
    bool wasDatabaseRestored() const { return mRecovered; }
    QString getDatabaseGuid() const { return mDatabaseGuid; }

    // Starts reading the metadata that earlier runs left unread.
    int runLoaderThread();
    bool isLoaderRunning() const;
    void setStringComparer(StringComparer comparer);
    void setToolsForFilterFactory(IZNToolsForFilterFactory *factory);
    void setCloudConnect(ZNCloudConnect *cloudConnect);
    ZNCloudConnect *cloudConnect() const;

    int makeAnalytics(ZNExploreAnalytics &analytics) const;
    // Stops taking new work; isShutdown() is true afterwards.
    int prepareForShutdown();

    // --- Keys, paths and GUIDs. Unknown items give 0 and an empty value
    // unless said otherwise.
    // The key of the catalogued file or folder at path; an invalid key when
    // the catalog has none there. 1026 for an empty path.
    int keyFromPath(const ZNQtPath &path, ZNExploreKey &key) const;
    // The item's path and type; 1006 for an unknown key.
    int pathFromKey(const ZNExploreKey &key, ZNQtPath &path, int *itemType = nullptr) const;
    // The file of a photo, version or video; 1076 for other items, 1006 for
    // an unknown key. flags are kept for callers and change nothing.
    int makePhotoPath(const ZNExploreKey &key, int flags, ZNQtPath &path) const;
    int guidForKey(const ZNExploreKey &key, QString &guid) const;
    int keyForGuid(const QString &guid, ZNExploreKey &key) const;
    // Whether the key names a version of a photo; 1026 for an invalid key.
    int isVersion(const ZNExploreKey &key, bool &version) const;
    // One GUID per key, in order; empty for unknown keys.
    int guidsForKeys(const QList<ZNExploreKey> &keys, QStringList &guids) const;
    int guidFromPath(const ZNQtPath &path, QString &guid) const;
    bool exists(const ZNExploreKey &key) const;
    // Whether the photo, version or video with this GUID has its file on
    // this computer (a version: its photo's file). 0 and false for unknown
    // GUIDs and other kinds of item; 1026 for an empty GUID.
    int isLocal(const QString &guid, bool &local) const;
    // 1006 for an unknown key; an invalid parent for roots.
    int getParentKey(const ZNExploreKey &key, int flags, ZNExploreKey &parent) const;
    // 1006 for an unknown key, 1025 for items without children.
    int getChildren(const ZNExploreKey &key, QList<ZNExploreKey> &children) const;

    // --- Discovering. Each finds the item of an existing file or folder,
    // making it (and the folders above it) when the catalog has none, and
    // gives a copy with one reference; created tells whether it was made.
    // 1026 empty path; 1059 nothing there; 1076 a folder where a file is
    // wanted or the reverse; 1025 a file that is no photo (or video).
    int discoverPhoto(const ZNQtPath &path, ZNExplorePhoto *&out, bool *created = nullptr);
    int discoverPhoto(const ZNQtPath &path, ZNExploreBaseItem *&out, bool *created = nullptr);
    int discoverPhoto(const ZNQtPath &path, ZNExploreBaseItem *&out, bool &created);
    // Reads the metadata before returning: the copy holds it. 1068 (and no
    // copy) for a file that cannot be read as an image; the photo stays
    // catalogued, marked corrupt.
    int discoverPhotoAndMetadata(const ZNQtPath &path, ZNExplorePhoto *&out, bool *created = nullptr);
    int discoverVideo(const ZNQtPath &path, ZNExplorePhoto *&out, bool *created = nullptr);
    int discoverFolder(const ZNQtPath &path, ZNExploreFolder *&out, bool *created = nullptr);
    int discoverFolder(const ZNQtPath &path, ZNExploreBaseItem *&out, bool *created = nullptr);
    int discoverFolder(const ZNQtPath &path, ZNExploreBaseItem *&out, bool &created);
    // Catalogues the photos and videos in the folders (see CatalogMode),
    // reading metadata on threadCount threads (0: as many as the machine
    // has). progress is accepted for callers and not used.
    int catalogFolderSync(const QList<ZNExploreKey> &folders, int mode, int threadCount, ZNProgressRef progress);

    // --- Reading. 0 with a copy holding one reference, or 0 and null when
    // the catalog has no such item (or it is of another kind than asked).
    // 1026 for an invalid key or empty GUID.
    int readCopy(const ZNExploreKey &key, int flags, ZNExploreBaseItem *&out) const;
    int readCopy(const QString &guid, int flags, ZNExploreBaseItem *&out) const;
    int readCopy(const ZNQtPath &path, int flags, ZNExploreBaseItem *&out) const;
    // Many keys; the list has one entry per key, null for unknown ones.
    int readCopy(const QList<ZNExploreKey> &keys, int flags, QList<ZNExploreBaseItem *> &out) const;
    int readPhotoCopy(const ZNExploreKey &key, ZNExplorePhoto *&out) const;
    int readPhotoCopy(const ZNExploreKey &key, int flags, ZNExplorePhoto *&out) const;
    int readFolderCopy(const ZNExploreKey &key, ZNExploreFolder *&out) const;
    int readFolderCopy(const ZNExploreKey &key, int flags, ZNExploreFolder *&out) const;
    int readFolderCopy(const QString &guid, int flags, ZNExploreFolder *&out) const;
    int readAlbumCopy(const ZNExploreKey &key, ZNExploreAlbum *&out) const;

    // --- Writing. update stores the parts of the copy changed since it was
    // read (a copy without a key becomes a new item: a folder or file needs
    // a path, a version its photo as parent); metadata written this way is
    // merged into the stored metadata and wins over what the file says.
    // flags are kept for callers and change nothing; context is passed to
    // listeners. 1006 unknown item; 1005 a path another item has, or a
    // missing parent; 1085 a failed write (nothing of the call is stored).
    int update(ZNExploreBaseItem *item, int flags, const QString &context);
    // Removes the item from the catalog (a folder with everything under it,
    // a photo with its versions); files on disk stay. 1006 unknown key.
    int remove(const ZNExploreKey &key, const QString &context);
    // Records that the file or folder at source now is at destination (moved
    // or renamed by someone else); items keep their keys. 1006 nothing
    // catalogued at source; 1059 nothing at destination.
    int updatePath(const ZNQtPath &source, const ZNQtPath &destination, const QString &context);
    // Moves or renames the item's file or folder on disk and records it.
    // 1002 when the move fails (nothing changes); 1005 when destination is
    // taken.
    int moveItem(const ZNExploreKey &key, const ZNQtPath &destination, const QString &context);

    // --- Metadata from files. Reads the file at url (or, when url is null,
    // the item's own file) and stores what it holds into the item. 1068 for
    // a corrupt image, 1025 for a format without readable metadata.
    int extractFileMetadata(const ZNExploreKey &key, CFURLRef url, int flags, ZNProgressRef progress);
    // Reads the file into props (a new record with one reference for the
    // caller) without storing anything.
    int extractFileMetadata(const ZNExploreKey &key, CFURLRef url, int flags, ZNExploreMetadataProperties *&props,
                            ZNProgressRef progress);

    // The photos that carry the keyword (exact match), in catalog order.
    int itemsWithKeyword(const QString &keyword, QList<ZNExploreKey> &keys) const;

    // --- Catalogs: folders the catalog keeps up to date.
    int addCatalog(const ZNQtPath &folder, ZNExploreKey &catalogKey);
    int removeCatalog(const ZNExploreKey &catalogKey);
    bool isFolderCataloged(const ZNExploreKey &folder) const;
    int getRootCatalogedFolders(QList<ZNExploreKey> &folders) const;

    // --- Change notices. The service keeps a reference on each listener
    // until it is removed. Lower priorities hear first. With
    // deliverPending, notices already made reach the listener before it is
    // removed (on the main thread).
    int addListener(IZNExploreServiceListener *listener, int priority);
    int removeListener(IZNExploreServiceListener *listener, bool deliverPending);
    // Tells the listeners at once that something about the photo changed
    // outside the catalog (see PhotoChange); nothing is stored. 1026 for an
    // invalid key, 1006 for an unknown one, 1076 for items that are not
    // photos, versions or videos, 1005 for an unknown change.
    int catalogPhotoChanged(const ZNExploreKey &key, int change);
    // Delivers pending notices now (main thread only; elsewhere they come
    // with the next turn of the main loop).
    void flushMessages();
    // Waits until metadata reads started by discoverPhoto are done.
    void waitForMetadata();

    // --- Data sources (mounted volumes). State listeners hear of volumes
    // that come or go at each look; they are not owned.
    int addDataSourceStateListener(IZNExploreDataSourceOnlineListener *listener);
    int removeDataSourceStateListener(IZNExploreDataSourceOnlineListener *listener);
    void lookForNewSources();
    ZNExploreDataSources &dataSources() { return *mDataSources; }

private:
    explicit ZNExploreService(const ZNExploreParams &params);
    int open(bool *needsUpgrade);
    int recover();
    void close();
    void announce(const QList<ZNExploreServiceChange> &changes);
    void queueMetadata(qint64 id, int itemType, const QString &path);
    // The checks every discovery starts with; 0 when it may go on.
    int beginDiscovery(const ZNQtPath &path, bool *created) const;
    // Finds or records a file item, announces the change and, when asked,
    // queues its metadata read.
    int recordFile(const ZNQtPath &path, int itemType, bool readMetadata, ZNExploreKey &key, bool *created);
    int readMetadataNow(const QList<qint64> &ids, const QStringList &paths, int threadCount);
    bool stopped() const { return mStopping.load(std::memory_order_acquire); }

    mutable QMutex mMutex;
    ZNExploreParams mParams;
    QString mDatabaseGuid;
    QString mDatastore;
    bool mNewDatabase = true;
    bool mRecovered = false;
    std::atomic<bool> mStopping{false};
    bool mShutdown = false;
    bool mLoaderRunning = false;
    StringComparer mComparer;
    IZNToolsForFilterFactory *mToolsFactory = nullptr;
    ZNCloudConnect *mCloudConnect = nullptr;
    std::unique_ptr<ZNExploreDatabase> mDatabase;
    std::unique_ptr<ZNExploreCatalog> mCatalog;
    ZNExploreNotifier *mNotifier = nullptr;
    QThreadPool *mPool = nullptr;
    std::unique_ptr<ZNExploreDataSources> mDataSources;
};
