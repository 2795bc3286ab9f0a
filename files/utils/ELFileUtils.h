#pragma once

// File operations shared by the browse and file commands.

#include <QtCore/QStringList>

class ELFileUtils
{
public:
    // The extensions of the sidecar files that travel with a photo when it
    // is copied, moved or renamed: "xmp", "corvel", "corvelx".
    static QStringList metadataFileExtensions();
};
