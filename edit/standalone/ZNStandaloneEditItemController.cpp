#include "edit/standalone/ZNStandaloneEditItemController.h"

#include "browse/model/BRModelAdaptor.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/ZNConfig.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNPhotoLocationFactory.h"
#include "platform/qtcore/services/ZNExploreResultView.h"
#include "platform/qtcore/services/ZNExploreResults.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/types/ZNExploreBaseItem.h"
#include "platform/qtcore/services/types/ZNExplorePhoto.h"

#include <QtCore/QFileInfo>

namespace {

// The catalog's read and path flags for the photo's own record and file.
constexpr int kReadFlags = 16;
constexpr int kPhotoPathFlags = 64;
// Sorted as given: the list keeps the order the photos were opened in.
constexpr int kSortAsGiven = 8;

} // namespace

ZNStandaloneEditItem::~ZNStandaloneEditItem()
{
    if (mLocation)
        mLocation->release();
    if (mItem)
        mItem->Release();
}

int ZNStandaloneEditItem::load(const ZNExploreKey &key)
{
    mKey = key;
    ZNExploreService *catalog = ZNExploreService::sharedInstanceAddRef();
    if (!catalog)
        return ZNExploreResult::kNoService;
    ZNExploreBaseItem *read = nullptr;
    int result = catalog->readCopy(key, kReadFlags, read);
    ZNQtPath path;
    if (result == 0)
        result = catalog->pathFromKey(key, path);
    if (result == 0)
        result = catalog->makePhotoPath(key, kPhotoPathFlags, mPath);
    if (result == 0 && !dynamic_cast<ZNExplorePhoto *>(read))
        result = ZNExploreResult::kBadArgument;
    if (result == 0) {
        ZNReplaceReference(mItem, read);
        ZNPhotoLocation *location = nullptr;
        result = ZNPhotoLocationFactory::initialize(key, location);
        if (result == 0 && location) {
            if (mLocation)
                mLocation->release();
            mLocation = location;  // the factory's reference becomes ours
        }
    }
    if (read)
        read->Release();
    catalog->Release();
    return result;
}

bool ZNStandaloneEditItem::isUsable() const
{
    return mKey.isValid() && mItem && mLocation && !mPath.isEmpty() && QFileInfo::exists(mPath.toString());
}

ZNStandaloneEditItemController::ZNStandaloneEditItemController(const ZNImageCacheParams *cacheParams)
    : mModel(new BRModelAdaptor)
{
    mModel->setIsBrowser(true);
    mModel->setSortType(kSortAsGiven);
    BRModelAdaptor::applyLogConfig(mModel, ZNConfig::sharedInstance());
    mModel->setFolderPreviews(false);
    BRModelAdaptor::setImageCacheParams(mModel, cacheParams);
    mModel->activate();
}

ZNStandaloneEditItemController::~ZNStandaloneEditItemController()
{
    mModel->deactivate();
    BRModelAdaptor::shutdown(mModel);
    delete mModel;
    if (mResultView)
        mResultView->Release();
    clearItems();
}

void ZNStandaloneEditItemController::clearItems()
{
    for (ZNStandaloneEditItem *item : std::as_const(mItems))
        item->Release();
    mItems.clear();
}

int ZNStandaloneEditItemController::addItems(const std::vector<ZNExploreKey> &keys)
{
    for (const ZNExploreKey &key : keys) {
        auto *item = new ZNStandaloneEditItem;
        const int result = item->load(key);
        if (result != 0) {
            item->Release();
            return ZN_LOG_FAILURE(result);
        }
        if (item->isUsable())
            mItems.append(item);
        else
            item->Release();
    }
    return ZN_LOG_FAILURE(rebuildResultView());
}

std::vector<ZNExploreKey> ZNStandaloneEditItemController::keys() const
{
    std::vector<ZNExploreKey> result;
    result.reserve(size_t(mItems.size()));
    for (const ZNStandaloneEditItem *item : mItems)
        result.push_back(item->key());
    return result;
}

bool ZNStandaloneEditItemController::containsKey(const ZNExploreKey &key) const
{
    for (const ZNStandaloneEditItem *item : mItems)
        if (item->key().compare(key))
            return true;
    return false;
}

QString ZNStandaloneEditItemController::pathForKey(const ZNExploreKey &key) const
{
    for (const ZNStandaloneEditItem *item : mItems)
        if (item->key().compare(key))
            return item->path().toString();
    return QString();
}

int ZNStandaloneEditItemController::rebuildResultView()
{
    auto *set = new ZNExploreResultSet;
    for (const ZNStandaloneEditItem *item : std::as_const(mItems))
        set->set(item->key(), item->item());
    auto *view = new ZNExploreResultView(set);
    set->Release();
    view->setSortedResultList(keys());
    ZNReplaceReference(mResultView, view);
    view->Release();
    return 0;
}
