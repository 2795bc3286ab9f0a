#pragma once

// What the document-builder tests share: a test host with the plug-in's
// entry state, a builder holding the host's filter record, a document, and
// readers of what ended up in the document.

#include "HostPluginTestSupport.h"
#include "hostplugin/filter/CDocBuilder.h"
#include "hostplugin/filter/PSOwned.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

inline std::string toUTF8(CFStringRef text)
{
    if (!text)
        return "(null)";
    char buffer[1024] = {};
    CFStringGetCString(text, buffer, sizeof buffer, kCFStringEncodingUTF8);
    return buffer;
}

inline std::vector<std::string> externalIDs(CFArrayRef channels)
{
    std::vector<std::string> ids;
    for (CFIndex i = 0; channels && i < CFArrayGetCount(channels); ++i)
        ids.push_back(toUTF8(ZNChannelGetExternalID(
            static_cast<ZNChannelRef>(const_cast<void *>(CFArrayGetValueAtIndex(channels, i))))));
    return ids;
}

inline ZNChannelRef channelAt(CFArrayRef channels, CFIndex i)
{
    return static_cast<ZNChannelRef>(const_cast<void *>(CFArrayGetValueAtIndex(channels, i)));
}

// One plane of an image as packed samples.
inline std::vector<uint8_t> planeOf(ZNImageRef image, int plane)
{
    const ZNRect b = ZNImageGetBounds(image);
    std::vector<uint8_t> out(size_t(b.width) * size_t(b.height) * size_t(ZNImageGetPlaneBytes(image)));
    EXPECT_EQ(ZNImageRead2(image, b, plane, plane, out.data(), -1, 0), 0);
    return out;
}

inline void fillPlane(ZNImageRef image, int plane, uint32_t value)
{
    const ZNRect b = ZNImageGetBounds(image);
    const int bytes = ZNImageGetPlaneBytes(image);
    std::vector<uint8_t> row(size_t(b.width) * size_t(bytes));
    for (int32_t x = 0; x < b.width; ++x) {
        if (bytes == 2) {
            const uint16_t v = uint16_t(value);
            std::memcpy(row.data() + size_t(x) * 2, &v, 2);
        } else {
            row[size_t(x)] = uint8_t(value);
        }
    }
    for (int32_t y = 0; y < b.height; ++y)
        ASSERT_EQ(ZNImageWrite2(image, ZNRect{b.x, b.y + y, b.width, 1}, plane, plane, row.data(), -1, 0), 0);
}

inline void fillChannel(THChannel &c, uint32_t seed)
{
    const uint32_t top = c.depth == 16 ? 32768 : 255;
    for (int32_t y = c.bounds.top; y < c.bounds.bottom; ++y)
        for (int32_t x = c.bounds.left; x < c.bounds.right; ++x)
            c.setSample(x, y, (uint32_t(x) * 7 + uint32_t(y) * 13 + seed * 31) % (top + 1));
}

inline void fillChannelWith(THChannel &c, uint32_t value)
{
    for (int32_t y = c.bounds.top; y < c.bounds.bottom; ++y)
        for (int32_t x = c.bounds.left; x < c.bounds.right; ++x)
            c.setSample(x, y, value);
}

// A host, the plug-in's state of one filter entry call and a builder over
// the host's filter record (rebuilt by record()).
struct BuilderSetup {
    std::unique_ptr<THHost> host;
    std::unique_ptr<EntryCall> entry;
    CDocBuilder builder;
    PSOwned<ZNDocRef, ZNDocRelease> doc{ZNDocCreate()};

    BuilderSetup(int16_t mode, int32_t width, int32_t height, PIType signature = kPSHostAdobe,
                 double resolution = 72.0)
        : host(std::make_unique<THHost>(mode, width, height, resolution))
    {
        host->hostSig = signature;
        entry = std::make_unique<EntryCall>(*host);
    }
    explicit BuilderSetup(std::unique_ptr<THHost> loaded, PIType signature = kPSHostAdobe) : host(std::move(loaded))
    {
        host->hostSig = signature;
        entry = std::make_unique<EntryCall>(*host);
    }
    ~BuilderSetup()
    {
        doc.reset();
        entry.reset();
    }
    PIFilterRecord *record()
    {
        builder.filterRecord = host->filterRecord();
        builder.selectionRecord = nullptr;
        return builder.filterRecord;
    }
    ZNDocRef d() const { return doc.get(); }
};
