#include "platform/document/ZNImageFormatOptions.h"
#include "platform/core/CBaseCore.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

struct ZNImageFormatOptions : CBaseCore {
    int previewTypes = 0;
    int32_t previewWidth = 0;
    int32_t previewHeight = 0;
    bool metaDataOnly = false;
    bool noMetaData = false;
    bool compositeOnly = false;
    bool addTransparency = false;
    int threadCount = 0;
    bool loadGPUData = false;
    bool normalizePSDLayerMasks = false;
    bool computeMatchRef = false;
    std::vector<uint8_t> rawParams;
    int jpegQuality = 90;
    int compressType = 0;
};

namespace {
constexpr int kNullHandle = 1005;
}

ZNImageFormatOptionsRef ZNImageFormatOptionsCreate()
{
    return new ZNImageFormatOptions;
}

ZNImageFormatOptionsRef ZNImageFormatOptionsRetain(ZNImageFormatOptionsRef options)
{
    if (options)
        options->AddRef();
    return options;
}

void ZNImageFormatOptionsRelease(ZNImageFormatOptionsRef options)
{
    if (options)
        options->Release();
}

ZNImageFormatOptionsRef ZNImageFormatOptionsCreateCopy(ZNImageFormatOptionsRef options)
{
    if (!options)
        return nullptr;
    auto *copy = new ZNImageFormatOptions;
    copy->previewTypes = options->previewTypes;
    copy->previewWidth = options->previewWidth;
    copy->previewHeight = options->previewHeight;
    copy->metaDataOnly = options->metaDataOnly;
    copy->noMetaData = options->noMetaData;
    copy->compositeOnly = options->compositeOnly;
    copy->addTransparency = options->addTransparency;
    copy->threadCount = options->threadCount;
    copy->loadGPUData = options->loadGPUData;
    copy->normalizePSDLayerMasks = options->normalizePSDLayerMasks;
    copy->computeMatchRef = options->computeMatchRef;
    copy->rawParams = options->rawParams;
    copy->jpegQuality = options->jpegQuality;
    copy->compressType = options->compressType;
    return copy;
}

#define ZN_OPTION(Name, field, type, fallback)                                                                         \
    int ZNImageFormatOptionsSet##Name(ZNImageFormatOptionsRef options, type value)                                    \
    {                                                                                                                  \
        if (!options)                                                                                                  \
            return kNullHandle;                                                                                        \
        options->field = value;                                                                                        \
        return 0;                                                                                                      \
    }                                                                                                                  \
    type ZNImageFormatOptionsGet##Name(ZNImageFormatOptionsRef options) { return options ? options->field : fallback; }

ZN_OPTION(PreviewTypes, previewTypes, int, 0)
ZN_OPTION(MetaDataOnly, metaDataOnly, bool, false)
ZN_OPTION(NoMetaData, noMetaData, bool, false)
ZN_OPTION(CompositeOnly, compositeOnly, bool, false)
ZN_OPTION(AddTransparency, addTransparency, bool, false)
ZN_OPTION(LoadGPUData, loadGPUData, bool, false)
ZN_OPTION(NormalizePSDLayerMasks, normalizePSDLayerMasks, bool, false)
ZN_OPTION(ComputeMatchRef, computeMatchRef, bool, false)
ZN_OPTION(CompressType, compressType, int, 0)

#undef ZN_OPTION

int ZNImageFormatOptionsSetThreadCount(ZNImageFormatOptionsRef options, int threadCount)
{
    if (!options)
        return kNullHandle;
    options->threadCount = std::max(0, threadCount);
    return 0;
}

int ZNImageFormatOptionsGetThreadCount(ZNImageFormatOptionsRef options)
{
    return options ? options->threadCount : 0;
}

int ZNImageFormatOptionsSetRequestedPreviewSize(ZNImageFormatOptionsRef options, int32_t width, int32_t height)
{
    if (!options)
        return kNullHandle;
    options->previewWidth = std::max(0, width);
    options->previewHeight = std::max(0, height);
    return 0;
}

void ZNImageFormatOptionsGetRequestedPreviewSize(ZNImageFormatOptionsRef options, int32_t *width, int32_t *height)
{
    if (width)
        *width = options ? options->previewWidth : 0;
    if (height)
        *height = options ? options->previewHeight : 0;
}

int ZNImageFormatOptionsSetRawParams(ZNImageFormatOptionsRef options, const void *params, size_t size)
{
    if (!options)
        return kNullHandle;
    if (!params || size == 0)
        options->rawParams.clear();
    else
        options->rawParams.assign(static_cast<const uint8_t *>(params), static_cast<const uint8_t *>(params) + size);
    return 0;
}

const void *ZNImageFormatOptionsGetRawParams(ZNImageFormatOptionsRef options, size_t *size)
{
    const bool has = options && !options->rawParams.empty();
    if (size)
        *size = has ? options->rawParams.size() : 0;
    return has ? options->rawParams.data() : nullptr;
}

int ZNImageFormatOptionsSetJpegQuality(ZNImageFormatOptionsRef options, int quality)
{
    if (!options)
        return kNullHandle;
    options->jpegQuality = std::clamp(quality, 1, 100);
    return 0;
}

int ZNImageFormatOptionsGetJpegQuality(ZNImageFormatOptionsRef options)
{
    return options ? options->jpegQuality : 90;
}
