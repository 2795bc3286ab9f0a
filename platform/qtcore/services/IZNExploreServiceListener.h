#pragma once

// A receiver of the catalog's change notices. Registered with
// ZNExploreService::addListener, which keeps a reference until
// removeListener. Notices arrive on the main (GUI) thread, in batches, in
// the order the changes were made.

#include "platform/core/CBaseCore.h"
#include "platform/qtcore/services/types/ZNExploreServiceChange.h"

#include <QtCore/QList>

class IZNExploreServiceListener : public CBaseCore {
public:
    virtual void exploreServiceChanged(const QList<ZNExploreServiceChange> &changes) = 0;
};
