#pragma once

// The document contexts a module hands over with the photos of a module
// switch, one per catalog key. Reference counted; the map holds one
// reference on each context it keeps.

#include "platform/core/CBaseCore.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <QtCore/QHash>
#include <QtCore/QList>

class TYLDocContext;

class TYLDocContextMap : public CBaseCore
{
public:
    TYLDocContextMap() = default;

    // Takes a reference on the context and gives up the one held for the
    // key; null removes the key.
    void setContext(const ZNExploreKey &key, TYLDocContext *context);
    // Null when the key has none; the map keeps its reference.
    TYLDocContext *context(const ZNExploreKey &key) const;
    QList<ZNExploreKey> keys() const { return mContexts.keys(); }
    bool isEmpty() const { return mContexts.isEmpty(); }
    int size() const { return int(mContexts.size()); }

protected:
    ~TYLDocContextMap() override;

private:
    QHash<ZNExploreKey, TYLDocContext *> mContexts;
};
