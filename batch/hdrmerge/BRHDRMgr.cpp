#include "batch/hdrmerge/BRHDRMgr.h"

#include "platform/core/ZNLog.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/types/ZNExploreBaseItem.h"
#include "platform/widgets/VemoMessageBox.h"

namespace {

constexpr int kCancelled = 1007;
constexpr int kNotSupported = 1025;
constexpr int kNoCatalog = 1063;

} // namespace

BRHDRMgr::BRHDRMgr(QObject *parent)
    : QObject(parent)
{
}

BRHDRMgr::~BRHDRMgr() = default;

void BRHDRMgr::setItems(std::vector<ZNExploreKey> keys)
{
    mKeys = std::move(keys);
}

int BRHDRMgr::setItemsFromPaths(const QList<ZNQtPath> &paths)
{
    mKeys.clear();
    ZNExploreService *catalog = ZNExploreService::sharedInstanceAddRef();
    if (!catalog) {
        ZNLogEvent(kNoCatalog, __FILE__, __LINE__);
        return kNoCatalog;
    }
    int result = 0;
    for (const ZNQtPath &path : paths) {
        ZNExploreBaseItem *item = nullptr;
        result = catalog->discoverPhoto(path, item);
        if (result != 0) {
            if (result != kCancelled)
                ZNLogEvent(result, __FILE__, __LINE__);
            break;
        }
        if (item) {
            mKeys.push_back(item->key());
            item->Release();
        }
    }
    catalog->Release();
    return result;
}

void BRHDRMgr::showMessage(QWidget *parent, const QString &title, const QString &text)
{
    VemoMessageBox box(title, text, QMessageBox::Ok, parent);
    box.setIcon(QMessageBox::Warning);
    box.exec();
}

int BRHDRMgr::createHdr(QWidget *parent, OpenInHandler handler)
{
    Q_UNUSED(handler);
    const int count = int(mKeys.size());
    if (count < 2) {
        showMessage(parent, tr("Not Enough Photos to Create an HDR"),
                    tr("Too few valid photos were found. This can happen if we detect the photos metadata are not "
                       "similar. The camera, dimensions, focal length and aperture setting need to match."));
        return kCancelled;
    }
    if (count > kMaxPhotos) {
        showMessage(parent, tr("Too Many Photos for HDR creation"),
                    tr("The maximum number of photos for HDR creation is %1.  Please deselect some photos and try "
                       "again.")
                        .arg(kMaxPhotos));
        return kCancelled;
    }
    showMessage(parent, tr("HDR Not Available"),
                tr("Merging photos into an HDR photo is not part of this edition."));
    ZNLogEvent(kNotSupported, __FILE__, __LINE__);
    return kNotSupported;
}

int BRHDRMgr::openIn(const std::string &pluginID)
{
    Q_UNUSED(pluginID);
    return revealResult(mSavedKey);
}

int BRHDRMgr::revealResult(const ZNExploreKey &key)
{
    Q_UNUSED(key);
    return 0;
}
