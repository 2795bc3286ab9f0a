// Layered PSD and PSB files come from anywhere (opened, dropped, found in
// folders): any bytes give a document or an error code, never a crash, a
// hang or an allocation beyond what the bytes can fill.
//
// Every read a caller makes is tried on each input: in full, the
// structure, the composite, the previews and thumbnail, and the metadata
// alone.

#include "platform/document/ZNImageFormatPSD.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const int previewTypes[] = {kZNImageFormatPreviewFull, kZNImageFormatPreviewStructureOnly,
                                kZNImageFormatPreviewCompositeOnly,
                                kZNImageFormatPreviewBest | kZNImageFormatPreviewThumbnail};
    for (int types : previewTypes) {
        ZNDocNative::Request request;
        request.previewTypes = types;
        request.compositeOnly = types == kZNImageFormatPreviewCompositeOnly;
        request.previewWidth = request.previewHeight = 64;
        request.threads = 1;
        ZNDocRef doc = nullptr;
        ZNDocPSD::readData(data, size, nullptr, request, types == kZNImageFormatPreviewFull, nullptr, &doc);
        ZNDocRelease(doc);
    }
    ZNDocNative::Request metaDataOnly;
    metaDataOnly.metaDataOnly = true;
    ZNDocRef doc = nullptr;
    ZNDocPSD::readData(data, size, nullptr, metaDataOnly, false, nullptr, &doc);
    ZNDocRelease(doc);
    return 0;
}
