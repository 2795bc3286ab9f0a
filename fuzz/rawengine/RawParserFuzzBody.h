#pragma once

// One fuzz input through the raw parser: the container is recognised, the
// TIFF tree parsed and a decoder chosen; then every accessor is called on
// every entry of the tree, and the decoder's camera check, metadata and
// decode run without a camera list. Only the decoders' own exceptions may
// come out; they are caught here. Shared by the fuzz target and the test
// that replays the regression inputs.

#include "rawengine/decoders/FileMap.h"
#include "rawengine/decoders/RawExceptions.h"
#include "rawengine/decoders/RawParser.h"
#include "rawengine/decoders/TiffParser.h"

#include <cstring>

namespace rawfuzz {

inline void touchEntry(const RawSpeed::TiffEntry &e)
{
    using namespace RawSpeed;
    // A few indexes: the first, the last and one past the end.
    const uint32_t last = e.count ? e.count - 1 : 0;
    for (uint32_t i : {0u, last, e.count}) {
        try { (void)e.getInt(i); } catch (const TiffParserException &) {}
        try { (void)e.getSInt(i); } catch (const TiffParserException &) {}
        try { (void)e.getShort(i); } catch (const TiffParserException &) {}
        try { (void)e.getSShort(i); } catch (const TiffParserException &) {}
        try { (void)e.getFloat(i); } catch (const TiffParserException &) {}
        try { (void)e.getByte(i); } catch (const TiffParserException &) {}
    }
    try { (void)e.getString(); } catch (const TiffParserException &) {}
    if (const uint8_t *d = e.getData()) {
        volatile uint8_t sink = d[0] ^ d[e.getByteSize() - 1];
        (void)sink;
    }
}

inline void touchTree(RawSpeed::TiffIFD &ifd)
{
    for (auto &[tag, entry] : ifd.mEntry)
        touchEntry(*entry);
    for (auto &sub : ifd.mSubIFD)
        touchTree(*sub);
    (void)ifd.findEntry(RawSpeed::MAKE);
    (void)ifd.containsTag(RawSpeed::DNGVERSION);
    (void)ifd.ifdsWithTag(RawSpeed::MODEL);
}

inline void runRawParser(const uint8_t *data, size_t size)
{
    using namespace RawSpeed;
    if (size == 0 || size > 64u << 20)
        return;
    FileMap file{uint32_t(size)};
    std::memcpy(file.writableData(), data, size);

    try {
        TiffParser parser(&file);
        parser.parse();
        touchTree(*parser.RootIFD());
    } catch (const TiffParserException &) {
    } catch (const IOException &) {
    } catch (const RawDecoderException &) {
    }

    try {
        RawParser raw(&file);
        std::unique_ptr<RawDecoder> decoder = raw.makeDecoder(nullptr);
        if (TiffIFD *root = decoder->rootDirectory())
            touchTree(*root);
        try {
            decoder->verifySupport(nullptr);
            decoder->decodeMetadata(nullptr);
            decoder->decodeImage();
        } catch (const RawDecoderException &) {
        }
    } catch (const RawDecoderException &) {
    }
}

} // namespace rawfuzz
