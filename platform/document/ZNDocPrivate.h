#pragma once

// The document object itself, for the sources of the document model.

#include "platform/core/CBaseCore.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNDocHostPrivate.h"

#include <memory>
#include <vector>

struct ZNDoc : CBaseCore {
    ZNRect bounds;
    int colorSpaceType = kZNImageModelRGB;
    int depth = 8;
    int planes = 3;
    int originalDepth = 0;  // 0: the depth
    int options = 0;
    double densityX = 72.0;
    double densityY = 72.0;
    int densityUnit = kZNDocDensityUnitInch;
    int sizeUnitX = 0;
    int sizeUnitY = 0;
    ZNColorProfileRef profile = nullptr;
    ZNMetaDataRef metaData = nullptr;
    CFURLRef path = nullptr;
    CFStringRef name = nullptr;
    int status = 0;
    bool lensCorrectionBurned = false;
    bool znPhoto = false;
    bool smartPhoto = false;
    bool scaledProxy = false;
    ZNDocRef child = nullptr;
    ZNDocPhotoSettingsRef photoSettings = nullptr;
    ZNImageRef composite = nullptr;
    ZNImageRef thumbnail = nullptr;
    std::vector<ZNImageRef> previews;
    std::vector<ZNLayerRef> layers;  // bottom first, one reference each
    CFMutableArrayRef layerArray = nullptr;
    std::shared_ptr<ZNDocRawData> rawData;
    CFDataRef originalRawBytes = nullptr;
    ZNDocHostState host;

    ~ZNDoc()
    {
        if (profile)
            ZNColorProfileRelease(profile);
        if (metaData)
            ZNMetaDataRelease(metaData);
        if (path)
            CFRelease(path);
        if (name)
            CFRelease(name);
        ZNDocRelease(child);
        ZNDocPhotoSettingsRelease(photoSettings);
        if (composite)
            ZNImageRelease(composite);
        if (thumbnail)
            ZNImageRelease(thumbnail);
        for (ZNImageRef image : previews)
            ZNImageRelease(image);
        for (ZNLayerRef layer : layers)
            ZNLayerRelease(layer);
        if (layerArray)
            CFRelease(layerArray);
        if (originalRawBytes)
            CFRelease(originalRawBytes);
    }
};
