#pragma once

// One input for the readers of the host bridge's messages: the HTTP-style
// framing with the limits of a peer that has not proved itself and of one
// that has, and the binary dictionary form on its own. The first byte picks the path:
// 0 the dictionary form, 1 a request before authentication, 2 a request
// and 3 an answer after it.
// A message that reads is handed on as the bridge hands it on: its content
// to the tile and run-information readers.
// Shared by the fuzz target and by bridge_tests, which replays the
// regression inputs through it.
#include "bridge/CRunInfo.h"
#include "platform/core/ZNBinaryPlist.h"
#include "platform/core/ZNHttpMessage.h"
#include "platform/core/ZNStream.h"
#include "platform/core/ZNTile.h"
#include "platform/corefoundation/CFData.h"

#include <cstddef>
#include <cstdint>

inline void bridgeMessageFuzzOne(const uint8_t *data, size_t size)
{
    if (size < 1)
        return;
    const uint8_t mode = data[0] % 4;
    ++data;
    --size;
    if (mode == 0) {
        if (CFTypeRef value = ZNBinaryPlistCreate(data, size))
            CFRelease(value);
        return;
    }
    CFDataRef bytes = CFDataCreate(nullptr, data, CFIndex(size));
    ZNStreamRef stream = ZNStreamCreateForData(bytes);
    CFRelease(bytes);
    ZNHttpMessageRef message = mode == 3 ? ZNHttpMessageCreateResponse() : ZNHttpMessageCreateRequest(nullptr, nullptr);
    ZNHttpMessageSetLimits(message, mode == 1 ? 4096 : kZNHttpMaxHeaderBytes, mode == 1 ? 0 : 1 << 20);
    // Messages one after the other, as on a connection, until one fails.
    for (int i = 0; i < 8 && ZNHttpMessageRead(message, stream) == 0; ++i) {
        CFDictionaryRef content = ZNHttpMessageGetContent(message);
        if (!content)
            continue;
        ZNTileRef tile = nullptr;
        if (ZNTileCreateWithInfo(content, &tile) == 0 && tile)
            ZNTileRelease(tile);
        CRunInfo *run = new CRunInfo;
        run->fromDictionary(content);
        run->Release();
    }
    ZNHttpMessageRelease(message);
    ZNStreamRelease(stream);
    return;
}
