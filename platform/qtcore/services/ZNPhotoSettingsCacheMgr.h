#pragma once

// The shared cache of rendered intermediate results that photo settings
// refer to (so that equal settings on many photos are computed once): one
// 16-bit TIFF per image under <application data>/PhotoSettingsCache, with
// an SQLite index of the keys, their sizes and how many settings refer to
// them. Images no settings refer to go, least recently used first, once the
// cache passes its size ("photo_settings_cache_size" of the group
// "photo_settings_cache", in MB; 0 no limit; 5000 by default). Images being
// used by an open document are also held in memory for it.
//
// Thread-safe. A damaged index is moved aside and made anew, empty; a file
// deleted behind the index reads as a miss.

#include "platform/core/ZNProgressRef.h"
#include "platform/qtcore/services/types/ZNNDServiceMsg.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

struct sqlite3;
class ZNNDMessageForwarder;
struct ZNImage;
typedef ZNImage *ZNImageRef;

class ZNPhotoSettingsCacheMgr {
public:
    // Called with the settings service's messages, on the service's thread.
    using Callback = std::function<void(const QList<ZNNDServiceMsg> &messages)>;
    static constexpr int64_t kDefaultSizeMB = 5000;

    static ZNPhotoSettingsCacheMgr *sharedInstance();

    // Opens the cache in the product's application-data folder.
    int initialize(const QString &productName);
    // The same in a folder of the caller's choice.
    int initializeInFolder(const QString &folder);
    // Closes the index and drops the memory images and the callback; 0.
    int shutdown();
    bool isInitialized() const;
    QString folder() const;

    // Given the settings service's photo-settings messages (stored 203,
    // removed 208) by whoever listens to the service.
    void setCB(Callback callback);
    Callback callback() const;
    void handleMessages(const QList<ZNNDServiceMsg> &messages);

    // Stores the image (written as 16 bits) under the key; owner (may be
    // null) is the document controller that keeps using it in memory. 0;
    // 1026 for an empty key or a null image; 1063 before initialize; the
    // writer's code when the file cannot be written.
    int store(const QString &key, ZNImageRef image, const void *owner = nullptr);
    // A new reference to the key's image, from memory or from its file; 1006
    // when the cache does not hold it.
    int copyImage(const QString &key, ZNImageRef *outImage);
    bool contains(const QString &key);
    // Settings that refer to these keys; unreferenced images may be evicted.
    int addRefs(const QStringList &keys);
    int removeRefs(const QStringList &keys);
    int refCount(const QString &key);
    // Removes every image; progress (may be null) counts them and may
    // cancel (1007).
    int purge(ZNProgressRef progress = nullptr);
    // Drops the memory images of a document controller that is going away.
    void purgeMemoryTexturesForDocCtrlr(const void *owner);
    // The most bytes kept on disk (0: no limit).
    void setMaxBytes(int64_t bytes);
    // Logs the keys, sizes and references.
    void dumpImages();

private:
    ZNPhotoSettingsCacheMgr() = default;
    struct MemoryImage {
        ZNImageRef image = nullptr;
        const void *owner = nullptr;
    };
    int openLocked();
    void evictLocked();
    QString filePathLocked(const QString &key) const;
    int changeRefs(const QStringList &keys, int delta);
    void dropMemoryLocked(const QString &key);

    mutable QMutex mMutex;
    QString mFolder;
    sqlite3 *mDb = nullptr;
    int64_t mMaxBytes = kDefaultSizeMB * 1024 * 1024;
    qint64 mUseCounter = 0;
    Callback mCallback;
    ZNNDMessageForwarder *mSettingsListener = nullptr;  // from initialize to shutdown
    QHash<QString, MemoryImage> mMemory;
};
