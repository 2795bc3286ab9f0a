#pragma once

// Answers the settings service's questions about photos from the catalog:
// where a photo's settings sidecar lies (its folder, its base name, the
// sidecar extension; a version shares the sidecar of the photo it was made
// from), which GUID belongs to a path and which path to a GUID, and whether
// a photo's file is on this computer.
//
// Called from many threads at once. The last sidecar path answered for each
// GUID is kept only to tell the service when it moved; the cache is read
// under a shared lock and written under an exclusive one, and the catalog
// is asked outside the lock, so two callers resolving one GUID at the same
// time both ask the catalog and the later write wins. The cache only grows.

#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/IZNNDSidecarPathResolver.h"

#include <QtCore/QMap>
#include <QtCore/QString>

#include <shared_mutex>

class ZNExploreService;

class ELNDSidecarPathResolver : public IZNNDSidecarPathResolver
{
public:
    // Result codes beyond the catalog's own.
    enum : int {
        kNoVersionSource = 1001,     // a version that names no photo it was made from
        kNoArgument = 1005,          // an empty GUID or path
        kNoCatalog = 1063,           // made without a catalog
        kNotAVersion = 1076,         // an item of the version kind that is no version object
        kVersionSourceMissing = 1077 // the photo a version was made from is not in the catalog
    };

    // Keeps a reference on the catalog (which may be null: then every
    // question is answered with kNoCatalog or false).
    explicit ELNDSidecarPathResolver(ZNExploreService *catalog);
    ~ELNDSidecarPathResolver() override;

    bool isLocal(const QString &guid) override;
    // Photos and videos: the sidecar beside the file; versions: their source
    // photo's sidecar; other items: an empty path. changed tells that the
    // answer differs from the one last given for this GUID (no answer
    // before counts as empty). A GUID the catalog does not know gives 0 and
    // an empty path and leaves the remembered answer alone.
    int sidecarPath(const QString &guid, ZNQtPath &path, bool &changed) override;
    // 0 with an empty GUID when the catalog has no photo at the path.
    int guidForPath(const ZNQtPath &path, QString &guid) override;
    // 0 with an empty path when the catalog has no photo with the GUID.
    int pathForGuid(const QString &guid, ZNQtPath &path) override;

private:
    // The sidecar path for the catalog item of guid; 0 with found false
    // when the catalog has no such item.
    int resolve(const QString &guid, ZNQtPath &path, bool &found) const;

    ZNExploreService *mCatalog;
    // The standard reader-writer lock rather than Qt's: they behave alike,
    // and thread checkers see through this one.
    mutable std::shared_mutex mLock;
    QMap<QString, ZNQtPath> mCache;
};
