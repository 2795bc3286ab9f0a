#pragma once

// Makes photo locations from paths and from catalog keys. The returned
// location carries one reference for the caller.
//
// A key becomes a location through the key resolver that the catalog layer
// installs (setKeyResolver); without one, keys cannot be resolved.

#include <QtCore/QList>

#include <functional>

class QString;
class ZNExploreKey;
class ZNPhotoLocation;
class ZNQtPath;

class ZNPhotoLocationFactory
{
public:
    // Fills path (required), guid and isVersion for a key; returns 0 or an
    // error code.
    using KeyResolver = std::function<int(const ZNExploreKey &key, ZNQtPath &path, QString &guid, bool &isVersion)>;
    static void setKeyResolver(KeyResolver resolver);

    // 0; 1026 for an empty path; 1059 when nothing exists there. out is null
    // on failure.
    static int initialize(const ZNQtPath &path, ZNPhotoLocation *&out);
    // 0; 1026 for an invalid key; 1016 without a key resolver; else the
    // resolver's code.
    static int initialize(const ZNExploreKey &key, ZNPhotoLocation *&out);
    // One location per key, in order; stops at the first failure, releasing
    // what it made, and returns that code.
    static int initialize(const QList<ZNExploreKey> &keys, QList<ZNPhotoLocation *> &out);
};
