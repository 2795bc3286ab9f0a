#pragma once

// A copy of one catalog item, as ZNExploreService::readCopy hands it out:
// reference counted, owned by the caller (who releases it), detached from
// the catalog. Changing it changes nothing until the caller gives it back
// with ZNExploreService::update, which stores only the parts that were
// changed on this copy (see changes()).
//
// Copies shared between threads are read and written under a
// ZNExploreItemLocker.

#include "platform/core/CBaseCore.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QMutex>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <cstdint>

class ZNExploreCatalog;
class ZNExploreMetadataProperties;

class ZNExploreBaseItem : public CBaseCore {
public:
    // Parts of the item changed on this copy since it was read or stored.
    enum Change : uint32_t {
        kChangedName = 0x1,
        kChangedPath = 0x2,
        kChangedParent = 0x4,
        kChangedMetadata = 0x8,
        kChangedAttributes = 0x10,
        kChangedMembers = 0x20,     // the items of an album or stack
        kChangedOrder = 0x40        // the custom order of the children
    };

    // Where the metadata of a photo stands.
    enum MetadataState : int {
        kMetadataPending = 0,       // not read from the file yet
        kMetadataRead = 1,
        kMetadataUnreadable = 2     // the file could not be read (see ZNExplorePhoto::corrupt)
    };

    explicit ZNExploreBaseItem(int itemType);
    ~ZNExploreBaseItem() override;

    int type() const { return mType; }
    // The catalog key; invalid until the item is stored.
    const ZNExploreKey &key() const { return mKey; }
    const QString &guid() const { return mGuid; }
    // The GUID of a new item; the catalog makes one when none is given.
    void setID(const QString &guid);

    const QString &name() const { return mName; }
    void setName(const QString &name);
    // Folders, photos and videos: their place on disk; versions: the file of
    // their photo.
    const ZNQtPath &path() const { return mPath; }
    void setPath(const ZNQtPath &path);
    // The containing folder (of a folder, photo or video), the photo (of a
    // version), or the album folder; invalid for roots.
    const ZNExploreKey &parent() const { return mParent; }
    void setParent(const ZNExploreKey &parent);

    // The file's size in bytes and last change, as seen when the catalog
    // last looked at the file; -1 and invalid when unknown.
    qint64 size() const { return mSize; }
    const QDateTime &fileModified() const { return mFileModified; }
    const QDateTime &createdDate() const { return mCreated; }
    const QDateTime &modifiedDate() const { return mModified; }

    // A copy of the metadata with one reference for the caller, or null when
    // the item has none (not read yet, or read with kReadSkipMetadata).
    ZNExploreMetadataProperties *metadataCopy() const;
    // Takes a reference on props (null removes the item's metadata from this
    // copy, which update does not store).
    void setMetadata(ZNExploreMetadataProperties *props);
    bool hasMetadata() const { return mMetadata != nullptr; }
    int metadataState() const { return mMetadataState; }

    // The children in catalog order: a folder's folders and files, a photo's
    // versions, an album's or stack's members. 0, or 1025 for an item that
    // holds no children (a version, a video).
    int getChildren(QList<ZNExploreKey> &keys) const;
    const QList<ZNExploreKey> &children() const { return mChildren; }
    // The custom order of the children (key to order number); only the
    // children that have one.
    int getChildrenOrder(QMap<ZNExploreKey, int> &order) const;
    void setChildOrder(const ZNExploreKey &child, int order);
    void clearChildrenOrder();

    // Free-form named values that the catalog keeps with the item (display
    // colour, cloud state, photo type, ...). A null variant removes one.
    QVariant attribute(const QString &name) const;
    void setAttribute(const QString &name, const QVariant &value);
    const QJsonObject &attributes() const { return mAttributes; }

    QString displayColor() const;
    void setDisplayColor(const QString &color);

    // The access token of a file the user granted the program; kept on the
    // copy only.
    const QByteArray &securityToken() const { return mSecurityToken; }
    void setSecurityToken(const QByteArray &token) { mSecurityToken = token; }

    uint32_t changes() const { return mChanges; }
    void clearChanges();

    QMutex *mutex() const { return &mMutex; }

protected:
    ZNExploreMetadataProperties *storedMetadata() const { return mMetadata; }
    void markChanged(uint32_t change) { mChanges |= change; }
    QList<ZNExploreKey> mChildren;
    bool mHoldsChildren = true;

private:
    friend class ZNExploreCatalog;

    mutable QMutex mMutex;
    int mType;
    ZNExploreKey mKey;
    QString mGuid;
    QString mName;
    ZNQtPath mPath;
    ZNExploreKey mParent;
    qint64 mSize = -1;
    QDateTime mFileModified;
    QDateTime mCreated;
    QDateTime mModified;
    ZNExploreMetadataProperties *mMetadata = nullptr;
    int mMetadataState = kMetadataPending;
    QMap<ZNExploreKey, int> mChildOrder;
    QMap<ZNExploreKey, int> mChangedOrder;   // -1: order removed
    QJsonObject mAttributes;
    QStringList mRemovedAttributes;
    QByteArray mSecurityToken;
    uint32_t mChanges = 0;
};
