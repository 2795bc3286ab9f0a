#pragma once

// The photos opened directly for editing (command line, open dialog, drops,
// second launches), in the order they came: one item per photo, published as
// a catalog result view that the standalone-edit filmstrip shows, with the
// browse model adaptor under which their previews are cached. GUI thread
// only.

#include "platform/core/CBaseCore.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <vector>

class BRModelAdaptor;
class ZNExploreBaseItem;
class ZNExploreResultView;
class ZNImageCacheParams;
class ZNPhotoLocation;

class ZNStandaloneEditItem : public CBaseCore
{
public:
    ZNStandaloneEditItem() = default;

    // Fills the item from the catalog; 0 or the code of the failing step
    // (1005 for a key that is not a photo).
    int load(const ZNExploreKey &key);
    // A photo whose file still exists.
    bool isUsable() const;

    const ZNExploreKey &key() const { return mKey; }
    ZNPhotoLocation *location() const { return mLocation; }
    ZNExploreBaseItem *item() const { return mItem; }
    const ZNQtPath &path() const { return mPath; }

protected:
    ~ZNStandaloneEditItem() override;

private:
    ZNExploreKey mKey;
    ZNPhotoLocation *mLocation = nullptr;
    ZNExploreBaseItem *mItem = nullptr;
    ZNQtPath mPath;
};

class ZNStandaloneEditItemController
{
public:
    // cacheParams: where the items' previews are cached (copied; null for
    // no disk cache).
    explicit ZNStandaloneEditItemController(const ZNImageCacheParams *cacheParams = nullptr);
    virtual ~ZNStandaloneEditItemController();

    ZNStandaloneEditItemController(const ZNStandaloneEditItemController &) = delete;
    ZNStandaloneEditItemController &operator=(const ZNStandaloneEditItemController &) = delete;

    // Empties the list; the published result view stays as it was.
    void clearItems();
    // Appends one item per key in order (a key given twice is listed
    // twice); photos whose file is gone are left out. Stops at the first
    // failure and returns it (the items before it stay; the view is not
    // rebuilt); else rebuilds the result view and returns 0.
    int addItems(const std::vector<ZNExploreKey> &keys);

    int count() const { return int(mItems.size()); }
    std::vector<ZNExploreKey> keys() const;
    bool containsKey(const ZNExploreKey &key) const;
    QString pathForKey(const ZNExploreKey &key) const;

    // Not retained for the caller; null until the first rebuild.
    ZNExploreResultView *resultView() const { return mResultView; }
    BRModelAdaptor *model() const { return mModel; }

private:
    int rebuildResultView();

    QList<ZNStandaloneEditItem *> mItems;
    ZNExploreResultView *mResultView = nullptr;
    BRModelAdaptor *mModel = nullptr;
};
