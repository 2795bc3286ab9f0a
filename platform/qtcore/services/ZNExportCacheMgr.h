#pragma once

// The cache of rendered photos that exports reuse instead of rendering
// again. One per process, made on first use.

#include <QtCore/QMutex>
#include <QtCore/QString>

class ZNExportCacheMgr
{
public:
    static ZNExportCacheMgr *sharedInstance();

    // Sets the product whose cache folder is used and the cache's size on
    // disk in megabytes. Returns 0.
    int initialize(const QString &productName, int sizeMB);

    bool isInitialized() const;
    QString productName() const;
    int sizeMB() const;

private:
    ZNExportCacheMgr() = default;

    mutable QMutex mMutex;
    bool mInitialized = false;
    QString mProductName;
    int mSizeMB = 0;
};
