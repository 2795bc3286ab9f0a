#pragma once

// One change of a catalog item, as the catalog service announces it to its
// listeners (a message carries a list of them, in the order they happened).

#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QString>

#include <cstdint>

// Bits of a change's `changeFlags`: what changed about the item.
enum ZNExploreServiceChangeHint : uint32_t {
    kZNExploreChangeHintNone = 0,
    kZNExploreChangeHintMetadata = 0x2,
    kZNExploreChangeHintAlbumContents = 0x4,
    kZNExploreChangeHintAlbumCriteria = 0x8,
    kZNExploreChangeHintSettings = 0x10,      // the photo's edit settings changed
    kZNExploreChangeHintName = 0x800
};

struct ZNExploreServiceChange {
    enum Kind : int32_t {
        kAdded = 1,
        kChanged = 2,
        kRemoved = 3,
        kReset = 13   // many items changed; listeners rebuild what they show
    };

    int32_t kind = 0;
    int32_t itemType = 0;         // the catalog item type (1 folder, 2 photo, 3 album, 6 version, 8 smart album)
    ZNExploreKey key;
    QString guid;
    uint32_t changeFlags = 0;     // ZNExploreServiceChangeHint bits
    ZNExploreKey previousKey;     // valid when the item was re-keyed
    bool metadataConfirmed = false;
    QString context;              // who made the change (an undo command's name, the cloud-sync context, ...)
    ZNQtPath path;

    friend bool operator==(const ZNExploreServiceChange &a, const ZNExploreServiceChange &b)
    {
        return a.kind == b.kind && a.itemType == b.itemType && a.key == b.key && a.guid == b.guid
            && a.changeFlags == b.changeFlags && a.previousKey == b.previousKey
            && a.metadataConfirmed == b.metadataConfirmed && a.context == b.context && a.path == b.path;
    }
};

// The bus message name of a change record.
using _ZNExploreServiceChange = ZNExploreServiceChange;

Q_DECLARE_METATYPE(ZNExploreServiceChange)
Q_DECLARE_METATYPE(ZNExploreServiceChangeHint)
