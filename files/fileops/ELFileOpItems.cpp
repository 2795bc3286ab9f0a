#include "files/fileops/ELFileOpItems.h"

#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNPhotoLocationUtil.h"

#include <algorithm>

ELFileOpItem::~ELFileOpItem()
{
    ZNPhotoLocationUtil::Release(mLocation);
}

void ELFileOpItem::setLocation(ZNPhotoLocation *location, int itemRole)
{
    ZNPhotoLocationUtil::AddRef(location);
    ZNPhotoLocationUtil::Release(mLocation);
    mLocation = location;
    role = itemRole;
    initialPath = location ? location->path() : ZNQtPath();
}

ZNExploreKey ELFileOpItem::exploreKey() const
{
    return mLocation ? mLocation->exploreKey() : ZNExploreKey();
}

ZNQtPath ELFileOpItem::sourcePath() const
{
    if (!mLocation || mLocation->isVersion())
        return ZNQtPath();
    return mLocation->path();
}

bool ELFileOpItem::isFile() const
{
    return mLocation && mLocation->isFile();
}

bool ELFileOpItem::isVersion() const
{
    return mLocation && mLocation->isVersion();
}

bool ELFileOpItem::isXMPSidecar() const
{
    return mLocation && !mLocation->isVersion() && mLocation->path().isXMP();
}

bool ELFileOpItem::isSettingsSidecar() const
{
    return mLocation && !mLocation->isVersion() && mLocation->path().isCorvel();
}

ELFileOpItemGroup::~ELFileOpItemGroup()
{
    for (ELFileOpItem *item : std::as_const(mItems))
        item->Release();
}

ELFileOpItem *ELFileOpItemGroup::addItem(ZNPhotoLocation *location, int role, const ZNQtPath &destination,
                                         bool keepSource)
{
    auto *item = new ELFileOpItem;
    item->setLocation(location, role);
    item->keepSource = keepSource;
    if (!destination.isEmpty())
        destinationFolder = destination;
    mItems.append(item);
    return item;
}

ELFileOpItem *ELFileOpItemGroup::primaryItem() const
{
    for (ELFileOpItem *item : mItems) {
        if (item->role == ELFileOpItem::kPrimary)
            return item;
    }
    return nullptr;
}

int ELFileOpItemGroup::versionCount() const
{
    return int(std::count_if(mItems.cbegin(), mItems.cend(),
                             [](const ELFileOpItem *item) { return item->isVersion(); }));
}

int ELFileOpItemGroup::mediaFileCount() const
{
    return int(std::count_if(mItems.cbegin(), mItems.cend(), [](const ELFileOpItem *item) {
        return !item->isXMPSidecar() && !item->isSettingsSidecar();
    }));
}

QList<ZNPhotoLocation *> ELFileOpItemGroup::locations(int role) const
{
    QList<ZNPhotoLocation *> out;
    for (const ELFileOpItem *item : mItems) {
        if ((role == 0 || item->role == role) && item->location())
            out.append(item->location());
    }
    return out;
}

ELFileOpItemGroups::~ELFileOpItemGroups()
{
    for (ELFileOpItemGroup *group : std::as_const(mGroups))
        group->Release();
}

void ELFileOpItemGroups::addGroup(ELFileOpItemGroup *group)
{
    if (!group)
        return;
    group->AddRef();
    mGroups.append(group);
}

void ELFileOpItemGroups::removeGroup(ELFileOpItemGroup *group)
{
    if (mGroups.removeOne(group))
        group->Release();
}

int ELFileOpItemGroups::versionCount() const
{
    int count = 0;
    for (const ELFileOpItemGroup *group : mGroups)
        count += group->versionCount();
    return count;
}

int ELFileOpItemGroups::mediaFileCount() const
{
    int count = 0;
    for (const ELFileOpItemGroup *group : mGroups)
        count += group->mediaFileCount();
    return count;
}

QList<ZNPhotoLocation *> ELFileOpItemGroups::locations(int role) const
{
    QList<ZNPhotoLocation *> out;
    for (const ELFileOpItemGroup *group : mGroups)
        out.append(group->locations(role));
    return out;
}

QList<ZNPhotoLocation *> ELFileOpItemGroups::uniqueLocations() const
{
    QList<ZNPhotoLocation *> out;
    for (ZNPhotoLocation *location : locations(0)) {
        if (!out.contains(location))
            out.append(location);
    }
    return out;
}
