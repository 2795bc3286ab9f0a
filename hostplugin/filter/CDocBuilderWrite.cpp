// Writing the main program's results back into the host's document.

#include "hostplugin/filter/CDocBuilder.h"

#include "hostplugin/filter/PSOwned.h"
#include "hostplugin/filter/PSSuites.h"
#include "platform/corefoundation/CFData.h"
#include "platform/document/ZNMask.h"

#include <climits>
#include <cstring>

int32_t CDocBuilder::WriteLayerPixels(ZNDocRef doc, uint32_t layerID, bool mask)
{
    PIDocumentDesc *info = documentInfo();
    ZNLayerRef layer = ZNDocGetLayerWithID(doc, layerID);
    if (!info || !layer)
        return 1005;
    ZNMaskRef layerMask = ZNLayerGetLayerMask(layer);
    const bool selectionDoc = ZNDocGetSelectionDoc(doc);
    ZNSelectionRef selection = ZNDocGetSelection(doc);
    if (mask && !layerMask)
        return 1005;
    ZNImageRef image = mask ? ZNMaskGetImage(layerMask) : ZNLayerGetImage(layer);
    CFArrayRef channels = mask ? ZNMaskGetChannels(layerMask) : ZNLayerGetChannels(layer);
    if (!image || !channels)
        return 1016;
    const ZNRect kept = ZNImageGetBounds(image);
    const int lo = ZNImageGetLoPlane(image);
    const int hi = ZNImageGetHiPlane(image);

    PSChannels host;
    host.composite = info->targetCompositeChannels;
    host.transparency = info->targetTransparency;
    host.layerMask = info->targetLayerMask;

    if (hostSignature() != kPSHostAdobe)
        return filterRecord ? WriteFilterTiles(filterRecord, image) : 1005;

    PSOwnedArray colors;
    PSOwnedArray masks;
    if (CollectLayerChannels(host, colors.out(), masks.out()) != 0)
        return -1;
    ZNRect imageBounds = ZNLayerGetBounds(layer);
    ZNRect area = imageBounds;
    if (selectionDoc) {
        imageBounds = area = ZNSelectionGetBounds(selection);
    } else if (selection) {
        area = ZNSelectionGetBounds(selection);
    }
    if (int rc = ZNImageAdjustBounds(image, imageBounds, lo, hi))
        return rc;
    const int32_t status
        = WriteChannelPorts(image, channels, mask ? masks.get() : colors.get(), PSRectToHost(area), false);
    if (status == 0)
        ZNImageAdjustBounds(image, kept, lo, hi);
    return status;
}

int32_t CDocBuilder::WriteAlphaChannels(ZNDocRef doc)
{
    PIDocumentDesc *info = documentInfo();
    ZNAlphaRef alpha = ZNDocGetAlphaGroup(doc);
    if (!info || !alpha)
        return 1005;
    PSOwnedArray descriptions;
    if (PSCopyChannelList(info->alphaChannels, descriptions.out()) != 0)
        return -1;
    return WriteChannelPorts(ZNAlphaGetImage(alpha), ZNAlphaGetChannels(alpha), descriptions.get(),
                             PSRectToHost(ZNAlphaGetBounds(alpha)), false);
}

int32_t CDocBuilder::WriteNewSelection(ZNDocRef doc)
{
    ZNSelectionRef selection = ZNDocGetNewSelection(doc);
    if (!selectionRecord || !selection)
        return 1005;
    PSOwnedArray descriptions;
    if (PSCopyChannelList(selectionRecord->newSelection, descriptions.out()) != 0)
        return -1;
    // The host's output mask takes the selection through its read port.
    return WriteChannelPorts(ZNSelectionGetImage(selection), ZNSelectionGetChannels(selection), descriptions.get(),
                             PSRectToHost(ZNSelectionGetBounds(selection)), true);
}

int32_t CDocBuilder::WriteSelectionPath(ZNDocRef doc)
{
    if (!selectionRecord)
        return 1005;
    CFDataRef data = ZNDocGetSelectionPath(doc);
    const CFIndex n = data ? CFDataGetLength(data) : 0;
    if (n > INT32_MAX)
        return -1;
    const PIHandleSuiteProcs *handles = PSHandleSuite();
    if (!handles->New || !handles->SetLock)
        return -1;
    PIHandle handle = handles->New(int32_t(n));
    // The record owns the handle from here on, also when it cannot be
    // filled: the host disposes of it.
    selectionRecord->newPath = handle;
    if (!handle)
        return -1;
    if (n > 0) {
        char *bytes = nullptr;
        uint8_t oldLock = 0;
        handles->SetLock(handle, 1, &bytes, &oldLock);
        if (!bytes)
            return -1;
        std::memcpy(bytes, CFDataGetBytePtr(data), size_t(n));
        handles->SetLock(handle, 0, nullptr, &oldLock);
    }
    selectionRecord->treatment = int16_t(ZNDocGetSelectionPathTreatment(doc));
    return 0;
}
