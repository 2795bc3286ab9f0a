#pragma once

// The run the decoder fuzz targets share: arbitrary bytes (up to 16 MiB)
// as a file, and a decoder's camera check, decode and metadata without a
// camera list. The camera check and the decode may refuse a file and the
// metadata still runs. Only the decoders' own exceptions may come out;
// they are caught here.

#include "rawengine/decoders/FileMap.h"
#include "rawengine/decoders/RawDecoder.h"
#include "rawengine/decoders/RawExceptions.h"
#include "rawengine/decoders/TiffParser.h"

#include <cstring>
#include <memory>

namespace rawfuzz {

// Calls body(file) on a copy of the bytes.
template <typename Body>
void withDecoderInput(const uint8_t *data, size_t size, Body body)
{
    using namespace RawSpeed;
    if (size == 0 || size > (16u << 20))
        return;
    FileMap file{uint32_t(size)};
    std::memcpy(file.writableData(), data, size);
    try {
        body(file);
    } catch (const RawDecoderException &) {
    } catch (const TiffParserException &) {
    } catch (const IOException &) {
    }
}

inline void runDecoder(RawSpeed::RawDecoder &d)
{
    using namespace RawSpeed;
    try {
        d.verifySupport(nullptr);
    } catch (const RawDecoderException &) {
    }
    try {
        d.decodeImage();
    } catch (const RawDecoderException &) {
    }
    d.decodeMetadata(nullptr);
}

// Parses the TIFF tree and, when it makes a decoder of class D, calls
// prepare(decoder) and runs it.
template <typename D, typename Prepare>
void decodeTiff(const uint8_t *data, size_t size, Prepare prepare)
{
    withDecoderInput(data, size, [&](RawSpeed::FileMap &file) {
        RawSpeed::TiffParser parser(&file);
        std::unique_ptr<RawSpeed::RawDecoder> decoder = parser.makeDecoder();
        if (auto *d = dynamic_cast<D *>(decoder.get())) {
            prepare(*d);
            runDecoder(*d);
        }
    });
}

} // namespace rawfuzz
