#pragma once

// One fuzz input through the raw parser into the LibRaw-backed decoders:
// when the parser gives the bytes to one of them, its camera check, decode
// and metadata run in the engine's order (and the metadata once more
// without a decode, as a fresh decoder). Only the decoders' own exceptions
// may come out; they are caught here. Shared by the fuzz target and the
// test that replays the regression inputs.

#include "rawengine/decoders/FileMap.h"
#include "rawengine/decoders/LibRawDecoder.h"
#include "rawengine/decoders/RawExceptions.h"
#include "rawengine/decoders/RawParser.h"

#include <cstring>
#include <memory>

namespace rawfuzz {

inline void runLibRawDecoder(const uint8_t *data, size_t size)
{
    using namespace RawSpeed;
    if (size == 0 || size > 64u << 20)
        return;
    FileMap file{uint32_t(size)};
    std::memcpy(file.writableData(), data, size);
    for (int pass = 0; pass < 2; ++pass) {
        try {
            RawParser parser(&file);
            std::unique_ptr<RawDecoder> decoder = parser.makeDecoder(nullptr);
            if (!dynamic_cast<LibRawDecoder *>(decoder.get()))
                return;
            if (pass == 0) {
                decoder->verifySupport(nullptr);
                RawImage img = decoder->decodeImage();
                decoder->decodeMetadata(nullptr);
                if (img->isAllocated() && img->dim.x > 0 && img->dim.y > 0) {
                    // Touch the corners of the crop.
                    volatile uint8_t sink = img->getData(0, 0)[0] ^
                                            img->getData(uint32_t(img->dim.x - 1), uint32_t(img->dim.y - 1))[1];
                    (void)sink;
                }
            } else {
                decoder->decodeMetadata(nullptr);
            }
        } catch (const RawDecoderException &) {
        }
    }
}

} // namespace rawfuzz
