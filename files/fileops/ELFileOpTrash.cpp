#include "files/fileops/ELFileOpTrash.h"

#include "files/fileops/ELFileOpItems.h"
#include "files/fileops/ELFileOpMsg.h"
#include "files/fileops/ELFileOpService.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProcessInit.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/ZNExploreService.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

#include <functional>

namespace {

constexpr int kFailed = 1002;
constexpr int kAlreadyExists = 80;
constexpr int kNotFound = 1059;

ZNQtPath homeTrash()
{
    return ZNQtPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash"),
                    true);
}

// A version has no file of its own: removing it means removing it from the
// catalog. The catalog keeps no snapshot of it, so no undo brings it back.
int removeVersion(ELFileOpItem &item)
{
    ZNExploreService *catalog = ZNExploreService::sharedInstanceAddRef();
    if (!catalog)
        return 0;
    const int result = catalog->remove(item.exploreKey(), QStringLiteral("Delete Versions"));
    catalog->Release();
    if (result == 0)
        item.done = true;
    return result;
}

// Runs one operation between the delegates' notifications; work gets each
// item and answers 0 or the failure that ends the operation.
int runOperation(ELFileOpItemGroups &groups, uint32_t kind, bool isUndo,
                 const std::function<int(ELFileOpItem &item)> &work)
{
    ELFileOpService *service = ELFileOpService::sharedInstance();
    ELFileOpMsg message;
    message.kind = kind;
    message.isUndo = isUndo;
    int result = service->fileOperationBegin(message);
    for (int g = 0; result == 0 && g < groups.count(); ++g) {
        ELFileOpItemGroup *group = groups.groupAt(g);
        for (int i = 0; result == 0 && i < group->itemCount(); ++i)
            result = work(*group->itemAt(i));
    }
    ZN_LOG_FAILURE(result);
    message.result = uint32_t(result);
    if (result == 0)
        service->fileOperationSucceeded(message);
    service->fileOperationEnd(message);
    return result;
}

int recycleItem(ELFileOpItem &item)
{
    item.done = false;
    item.resultPath.clear();
    if (item.keepSource)
        return 0;
    if (item.isVersion())
        return removeVersion(item);
    CFURLRef url = item.sourcePath().toUrl();
    CFURLRef trashed = nullptr;
    const int result = ZNFileMgrRecycleItemCopy(url, &trashed);
    if (url)
        CFRelease(url);
    if (result == kNotFound)
        return 0;
    if (result != 0)
        return result;
    item.resultPath = ZNQtPath::fromUrl(trashed);
    item.done = true;
    CFRelease(trashed);
    return 0;
}

int restoreItem(ELFileOpItem &item)
{
    if (!item.done || item.isVersion() || item.resultPath.isEmpty())
        return 0;
    const QString inTrash = item.resultPath.path();
    const QString original = item.initialPath.path();
    if (QFileInfo(original).exists() || QFileInfo(original).isSymLink())
        return kAlreadyExists;
    if (!QDir().mkpath(QFileInfo(original).absolutePath()) || !QDir().rename(inTrash, original))
        return kFailed;
    // The trash's record of the item, beside the "files" folder it was in.
    const QFileInfo trashed(inTrash);
    QFile::remove(QDir::cleanPath(trashed.absolutePath() + QStringLiteral("/../info/") + trashed.fileName() +
                                  QStringLiteral(".trashinfo")));
    item.done = false;
    item.resultPath.clear();
    return 0;
}

int deleteItem(ELFileOpItem &item)
{
    item.done = false;
    if (item.keepSource)
        return 0;
    if (item.isVersion())
        return removeVersion(item);
    const int result = item.sourcePath().remove();
    if (result == kNotFound)
        return 0;
    item.done = result == 0;
    return result;
}

} // namespace

bool ELFileOpTrash::canRecycle(const ELFileOpItemGroups &groups)
{
    const QString trashVolume = homeTrash().volume();
    if (trashVolume.isEmpty())
        return false;
    for (const ZNPhotoLocation *location : groups.uniqueLocations()) {
        if (!location->isVersion() && location->path().volume() != trashVolume)
            return false;
    }
    return true;
}

int ELFileOpTrash::recycle(ELFileOpItemGroups &groups)
{
    return runOperation(groups, ELFileOpMsg::kRecycle, false, recycleItem);
}

int ELFileOpTrash::restore(ELFileOpItemGroups &groups)
{
    return runOperation(groups, ELFileOpMsg::kRestore, true, restoreItem);
}

int ELFileOpTrash::deletePermanently(ELFileOpItemGroups &groups)
{
    return runOperation(groups, ELFileOpMsg::kDelete, false, deleteItem);
}

ELFileOpUndoRecycle::ELFileOpUndoRecycle(ELFileOpItemGroups *groups)
    : mGroups(groups)
{
    if (mGroups)
        mGroups->AddRef();
    setText(QStringLiteral("Move to Trash"));
}

ELFileOpUndoRecycle::~ELFileOpUndoRecycle()
{
    if (mGroups)
        mGroups->Release();
}

void ELFileOpUndoRecycle::redo()
{
    mResult = mGroups ? ELFileOpTrash::recycle(*mGroups) : 0;
}

void ELFileOpUndoRecycle::undo()
{
    mResult = mGroups ? ELFileOpTrash::restore(*mGroups) : 0;
}
