#pragma once

// The browse model adaptor: what a photo list (the grid, a filmstrip) asks
// of the catalog about its items: their kind, file and label, their serial
// numbers, and their cached previews under the adaptor's image-cache
// parameters. The browse grid builds its full model on it; the standalone
// editors use it for their strip's labels and preview cache.
//
// Used on the GUI thread, except cachedPreviewForItem and
// createCacheCollection, which preview workers may call too.

#include "platform/qtcore/services/ZNExploreSortParams.h"
#include "platform/qtcore/services/ZNImageCacheParams.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <memory>

class ZNConfig;
class ZNExploreBaseItem;
class ZNImageCacheCollection;
class ZNQtPath;
struct ZNRenderContext;

class BRModelAdaptor : public QObject
{
    Q_OBJECT
public:
    // The cache kind of the single-purpose editions' fast-browse cache.
    static constexpr int kFastCacheKind = 7;
    // Item kinds getTypeByID answers besides the catalog's own.
    static constexpr int kItemTypeFolder = 1;

    explicit BRModelAdaptor(QObject *parent = nullptr);
    ~BRModelAdaptor() override;

    // Set-up, before activate.
    void setIsBrowser(bool isBrowser) { mIsBrowser = isBrowser; }
    bool isBrowser() const { return mIsBrowser; }
    void setSortType(int sortType) { mSortParams.sortType = sortType; }
    int sortType() const { return mSortParams.sortType; }
    void setSortParams(const ZNExploreSortParams &params) { mSortParams = params; }
    const ZNExploreSortParams &sortParams() const { return mSortParams; }
    // When on, an item's preview photo key is resolved before its preview
    // is loaded (on by default).
    void setPreviewKeyLookup(bool on) { mPreviewKeyLookup = on; }
    bool previewKeyLookup() const { return mPreviewKeyLookup; }
    void setFolderPreviews(bool on) { mFolderPreviews = on; }
    bool folderPreviews() const { return mFolderPreviews; }
    // The configuration flag browse / browse_model_logging: level 3 when
    // set, else 0.
    static void applyLogConfig(BRModelAdaptor *adaptor, const ZNConfig *config);
    int logLevel() const { return mLogLevel; }
    // A copy of the parameters is kept; null clears them.
    static void setImageCacheParams(BRModelAdaptor *adaptor, const ZNImageCacheParams *params);
    const ZNImageCacheParams *imageCacheParams() const { return mCacheParams.get(); }

    void activate();
    void deactivate();
    bool isActive() const { return mActive; }
    // Stops the adaptor for good: later preview requests answer nothing.
    static void shutdown(BRModelAdaptor *adaptor);
    bool isShutdown() const { return mShutdown; }

    // A number per key, starting at 1, that grows each time the key is
    // given again (a changed photo gets a new serial).
    static int makeSerial(BRModelAdaptor *adaptor, const QString &key);

    // The item's kind (ZNExploreItemType, kItemTypeFolder for folders), -1
    // for a key the catalog does not know.
    int getTypeByID(const ZNExploreKey &key) const;
    ZNQtPath getObjectPathByID(const ZNExploreKey &key) const;
    // The file name (any label type); empty for an unknown key.
    QString labelForItem(const ZNExploreKey &key, int labelType) const;
    bool isContainer(const ZNExploreKey &key) const;

    // The image-cache collection of the item's previews (one reference for
    // the caller): the fast-browse cache under the adaptor's parameters. One
    // collection serves every call, so its database is opened once.
    ZNImageCacheCollection *createCacheCollection(const ZNExploreKey &key, ZNExploreBaseItem *item) const;
    // The cached preview of the item at the size, when the cache holds one.
    // outValid is false for a photo the catalog marks as unreadable.
    QImage cachedPreviewForItem(const ZNExploreKey &key, const QSize &size, ZNRenderContext *renderContext,
                                bool request, int flags, bool *outValid, int *outSerial, int *outExtra) const;

private:
    bool mIsBrowser = false;
    ZNExploreSortParams mSortParams;
    bool mPreviewKeyLookup = true;
    bool mFolderPreviews = true;
    int mLogLevel = 0;
    bool mActive = false;
    bool mShutdown = false;
    std::unique_ptr<ZNImageCacheParams> mCacheParams;
    mutable QMutex mSerialMutex;
    QHash<QString, int> mSerials;
    mutable QMutex mCacheMutex;
    mutable ZNImageCacheCollection *mCache = nullptr;  // made on first use
};
