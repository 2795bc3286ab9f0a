#pragma once

// A version of a photo (item type 6): the same file with its own settings
// and metadata. Its parent is the photo; it has no children.

#include "platform/qtcore/services/types/ZNExplorePhoto.h"

class ZNExploreVersion : public ZNExplorePhoto {
public:
    ZNExploreVersion() : ZNExplorePhoto(6) { mHoldsChildren = false; }

    // The GUID of the photo this is a version of.
    const QString &original() const { return mOriginal; }

private:
    friend class ZNExploreCatalog;
    QString mOriginal;
};
