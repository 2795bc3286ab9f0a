#pragma once

// Where a photo is: its file path and, when the catalog knows it, its
// catalog key and id. Locations are what one module hands another to say
// "these photos". Reference counted: made with one reference by
// ZNPhotoLocationFactory, shared with ZNPhotoLocationUtil::AddRef and given
// back with ZNPhotoLocationUtil::Release (or addRef/release); the last
// release deletes it. The counting is atomic; the fields are set before a
// location is shared and only read afterwards.

#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <QtCore/QString>

#include <atomic>

class ZNPhotoLocation
{
public:
    explicit ZNPhotoLocation(const ZNQtPath &path, const ZNExploreKey &key = ZNExploreKey());
    ZNPhotoLocation(const ZNPhotoLocation &) = delete;
    ZNPhotoLocation &operator=(const ZNPhotoLocation &) = delete;

    void addRef();
    void release();
    int refCount() const;

    const ZNQtPath &path() const { return mPath; }
    // The file name with its extension.
    QString name() const { return mPath.fileName(); }
    QString suffix() const { return mPath.suffix(); }
    // True unless the path names a folder (by its flag or on disk).
    bool isFile() const;

    const ZNExploreKey &exploreKey() const { return mKey; }
    void setExploreKey(const ZNExploreKey &key) { mKey = key; }
    // The catalog's id of the photo; empty when not catalogued.
    const QString &guid() const { return mGuid; }
    void setGuid(const QString &guid) { mGuid = guid; }
    // A virtual version of a photo (its own settings, the same file).
    bool isVersion() const { return mIsVersion; }
    void setIsVersion(bool isVersion) { mIsVersion = isVersion; }

private:
    ~ZNPhotoLocation() = default;

    std::atomic<int> mRefs{1};
    ZNQtPath mPath;
    ZNExploreKey mKey;
    QString mGuid;
    bool mIsVersion = false;
};
