#pragma once

// What a file operation works on. An item is one file or folder that takes
// part: a photo, one of its companion files (XMP sidecar, settings
// sidecar), a folder, or a version (catalog only, no file of its own). A
// group is one photo with its companions, or one folder, the primary first
// and its companions after it. A set holds the groups of one operation in
// the order of the photos it was built from.
//
// All three are reference counted: a set holds one reference to each of its
// groups, a group one to each of its items, an item one to its location.
// A set is built before it is handed to an operation and is not changed
// while the operation runs, so none of them is locked.

#include "platform/core/CBaseCore.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <QtCore/QList>

class ZNPhotoLocation;

class ELFileOpItem : public CBaseCore
{
public:
    enum Role : int { kPrimary = 1, kCompanion = 2 };

    ELFileOpItem() = default;
    ~ELFileOpItem() override;

    // Takes a reference to the location and records its path as the
    // initial path.
    void setLocation(ZNPhotoLocation *location, int role);
    ZNPhotoLocation *location() const { return mLocation; }

    ZNExploreKey exploreKey() const;
    // The location's current path; empty for a version.
    ZNQtPath sourcePath() const;
    bool isFile() const;
    bool isVersion() const;
    bool isXMPSidecar() const;
    bool isSettingsSidecar() const;

    int role = kPrimary;
    // A settings sidecar that other photos outside the operation still use:
    // it stays where it is.
    bool keepSource = false;
    // The path when the item was set up.
    ZNQtPath initialPath;
    // Where the file is after the operation (the path in the trash after a
    // recycle); empty when nothing was done to it.
    ZNQtPath resultPath;
    // The file itself was acted upon.
    bool done = false;

private:
    ZNPhotoLocation *mLocation = nullptr;
};

class ELFileOpItemGroup : public CBaseCore
{
public:
    ELFileOpItemGroup() = default;
    ~ELFileOpItemGroup() override;

    // Appends a new item for the location; a non-empty destination becomes
    // the group's destination folder. Returns the item (held by the group).
    ELFileOpItem *addItem(ZNPhotoLocation *location, int role, const ZNQtPath &destination, bool keepSource);

    int itemCount() const { return int(mItems.size()); }
    ELFileOpItem *itemAt(int index) const { return mItems.at(index); }
    // The first item of the primary role, or null.
    ELFileOpItem *primaryItem() const;
    // Items that are versions; items that are not sidecars (photos,
    // videos, versions, folders).
    int versionCount() const;
    int mediaFileCount() const;
    // The locations of the items of a role (0: every role), in item order.
    QList<ZNPhotoLocation *> locations(int role) const;

    ZNQtPath destinationFolder;
    ZNExploreKey groupKey;

private:
    QList<ELFileOpItem *> mItems;
};

class ELFileOpItemGroups : public CBaseCore
{
public:
    ELFileOpItemGroups() = default;
    ~ELFileOpItemGroups() override;

    int count() const { return int(mGroups.size()); }
    ELFileOpItemGroup *groupAt(int index) const { return mGroups.at(index); }
    // Takes a reference.
    void addGroup(ELFileOpItemGroup *group);
    // Drops the first occurrence and its reference; nothing when absent.
    void removeGroup(ELFileOpItemGroup *group);

    int versionCount() const;
    int mediaFileCount() const;
    QList<ZNPhotoLocation *> locations(int role) const;
    // Every item's location once, in first-seen order.
    QList<ZNPhotoLocation *> uniqueLocations() const;

private:
    QList<ELFileOpItemGroup *> mGroups;
};
