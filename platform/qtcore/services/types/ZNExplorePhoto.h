#pragma once

// A catalogued photo or video file (item type 2 or 7), and the base of a
// photo's versions. The facts about the file beyond its metadata live in
// attributes, so the catalog keeps whatever other subsystems add.

#include "platform/qtcore/services/types/ZNExploreBaseItem.h"

class ZNExplorePhoto : public ZNExploreBaseItem {
public:
    explicit ZNExplorePhoto(int itemType = 2);

    bool isRaw() const { return path().isRawPhoto(); }
    bool isVideo() const { return type() == 7; }
    // The file cannot be read as an image (set by the catalog when reading
    // its metadata fails).
    bool corrupt() const;
    void setCorrupt(bool corrupt);
    // The program can open the file.
    bool supported() const;
    void setSupported(bool supported);
    void setSuported(bool supported) { setSupported(supported); }
    // 0 plain photo, 3 a layered document made from a photo, ...: the
    // editors' own numbering.
    int getPhotoType() const;
    void setPhotoType(int photoType);
    int layerCount() const;
    void setLayerCount(int count);
    // A layered document of ours with more than one layer.
    bool isMultiLayerCorvel() const { return path().isZNPhoto() && layerCount() > 1; }
    QString colorProfile() const;
    void setColorProfile(const QString &name);
    QDateTime lastEditDate() const;
    void setLastEditDate(const QDateTime &date);
    // Bits of the edit settings in use (kNdeHasSettings: the photo has
    // settings at all); 0 for an unedited photo.
    enum NdeSettingsBits : uint64_t { kNdeHasSettings = 0x1 };
    uint64_t ndeSettings() const;
    void setNdeSettings(uint64_t bits);
    // The preview is large enough for the browser's fit view.
    bool meetsCatalogSize() const;
    void setMeetsCatalogSize(bool meets);

    // The metadata as stored (not a copy); null when the item has none. Use
    // under a ZNExploreItemLocker when the item is shared.
    ZNExploreMetadataProperties *metadata() const;
};
