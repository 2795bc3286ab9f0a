#pragma once

// The cache of develop settings found in another catalog application's
// catalog, by photo. The photo builders ask it whether a photo without
// settings of its own has settings waiting there to be migrated.
//
// This edition reads no other catalog: no cache manager is installed, and
// sharedInstance answers null, so no photo is migrated. A cache of its own
// kind (a subclass) can be installed; the installed manager must outlive
// every builder that may ask it.

#include <QtCore/QString>

class ZNQtPath;

class ELLrMigrationCacheMgr
{
public:
    virtual ~ELLrMigrationCacheMgr() = default;

    // The installed manager, or null. Any thread.
    static ELLrMigrationCacheMgr *sharedInstance();
    // Not owned; null removes it.
    static void setSharedInstance(ELLrMigrationCacheMgr *manager);

    // Whether the cache holds settings for the photo at path. The empty
    // cache holds none.
    virtual bool containsPath(const ZNQtPath &path) const;
    // The same for a photo named by its path text (a version: the text it
    // is known by).
    virtual bool containsPathString(const QString &pathString) const;
};
