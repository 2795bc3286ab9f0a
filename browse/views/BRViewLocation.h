#pragma once

// Where the browser was looking: a kind of location with a folder path, a
// catalog key or a smart album. Reference counted; the settings store keeps
// the last one between runs in its XML property-list form:
//   "LocationType" integer; "Path" string (folders, when not empty);
//   "ExploreKey" string (the key's stored text, for folders, albums, smart
//   albums and cloud locations, when the key is set). "SmartAlbum" is read
//   but never written.

#include "platform/core/CBaseCore.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

class BRViewLocation : public CBaseCore
{
public:
    enum Type : int {
        kTypeNone = 0,
        kTypeFolder = 1,
        kTypeAlbum = 2,
        kTypeSmartAlbum = 3,
        kTypeCloud = 9,
    };

    // An empty location (type 0) with one reference.
    BRViewLocation();

    // The property-list bytes; empty bytes (logged) when none can be made.
    QByteArray data() const;
    // Fills the location from property-list bytes. 0; 1002 when the bytes
    // cannot be taken; 1003 (logged, location unchanged) when they are not
    // a dictionary.
    int setData(const QByteArray &bytes);

    int type() const { return mType; }
    void setType(int type) { mType = type; }
    const ZNExploreKey &exploreKey() const { return mExploreKey; }
    void setExploreKey(const ZNExploreKey &key) { mExploreKey = key; }
    const QString &smartAlbum() const { return mSmartAlbum; }
    void setSmartAlbum(const QString &smartAlbum) { mSmartAlbum = smartAlbum; }
    const ZNQtPath &path() const { return mPath; }
    void setPath(const ZNQtPath &path) { mPath = path; }

protected:
    ~BRViewLocation() override;

private:
    int mType = kTypeNone;
    ZNExploreKey mExploreKey;
    QString mSmartAlbum;
    ZNQtPath mPath;
};
