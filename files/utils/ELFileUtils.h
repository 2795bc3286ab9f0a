#pragma once

// File operations shared by the browse and file commands.

#include <QtCore/QList>
#include <QtCore/QStringList>

class ELFileOpItemGroups;
class ZNPhotoLocation;
class ZNQtPath;

class ELFileUtils
{
public:
    // The extensions of the sidecar files that travel with a photo when it
    // is copied, moved or renamed: "xmp", "corvel", "corvelx".
    static QStringList metadataFileExtensions();
    static QStringList metadataFileSuffixes() { return metadataFileExtensions(); }

    // A photo's companions lie in its folder under its base name: the XMP
    // sidecar with ".xmp", the settings sidecar with ".corvel".
    static ZNQtPath xmpSidecarPath(const ZNQtPath &photo);
    static ZNQtPath settingsSidecarPath(const ZNQtPath &photo);

    // One group per location, in order: the location as primary and, for a
    // file, its companions that exist as regular files, the XMP sidecar
    // (raw photos and videos only, not versions) before the settings
    // sidecar. A settings sidecar that another photo outside the list
    // shares (same folder, same base name) is marked to stay where it is.
    // A non-empty destination becomes every group's destination folder.
    // option is kept for callers and changes nothing. A new set with one
    // reference for the caller; null when there are no locations.
    static ELFileOpItemGroups *buildFileOpItemGroups(const QList<ZNPhotoLocation *> &locations,
                                                     const ZNQtPath &destination, int option = 0);
};
