#pragma once

// A catalogued folder (item type 1). Its children are the catalogued
// folders and files directly inside it.

#include "platform/qtcore/services/types/ZNExploreBaseItem.h"

class ZNExploreFolder : public ZNExploreBaseItem {
public:
    ZNExploreFolder() : ZNExploreBaseItem(1) {}

    // The catalog the folder belongs to (a key of item type 5); invalid when
    // the folder is in none.
    const ZNExploreKey &catalog() const { return mCatalog; }
    // The folder is the root of its catalog.
    bool catalogRoot() const { return mCatalogRoot; }
    bool favorite() const { return attribute(QStringLiteral("favorite")).toBool(); }
    void setFavorite(bool favorite) { setAttribute(QStringLiteral("favorite"), favorite ? QVariant(true) : QVariant()); }

private:
    friend class ZNExploreCatalog;
    ZNExploreKey mCatalog;
    bool mCatalogRoot = false;
};
