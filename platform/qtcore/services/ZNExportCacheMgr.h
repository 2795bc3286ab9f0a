#pragma once

// The cache of rendered photos that exports reuse instead of rendering
// again. One per process, made on first use.

#include <QtCore/QMutex>
#include <QtCore/QString>

#include "platform/core/ZNProgressRef.h"

struct ZNDoc;

class ZNExportCacheMgr
{
public:
    static ZNExportCacheMgr *sharedInstance();
    // Tests put a cache of their own in place of the process's (null goes
    // back to it); the caller keeps ownership.
    static void setSharedInstanceForTesting(ZNExportCacheMgr *instance);
    virtual ~ZNExportCacheMgr() = default;

    // Sets the product whose cache folder is used and the cache's size on
    // disk in megabytes. Returns 0.
    int initialize(const QString &productName, int sizeMB);

    bool isInitialized() const;
    QString productName() const;
    int sizeMB() const;

    // The pixel size of the rendering kept for a catalog id; 0 and 0 x 0
    // when none is kept. Returns 0 or an error code.
    virtual int getCachedSize(const QString &guid, int &width, int &height);
    // A copy of the kept rendering as a new document (one reference for the
    // caller), or null when none is kept. Returns 0 or an error code.
    virtual int copyCachedDoc(const QString &guid, ZNProgressRef progress, ZNDoc *&outDoc);

protected:
    ZNExportCacheMgr() = default;

private:

    mutable QMutex mMutex;
    bool mInitialized = false;
    QString mProductName;
    int mSizeMB = 0;
};
