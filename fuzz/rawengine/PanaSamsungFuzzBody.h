#pragma once

// Arbitrary bytes through one TIFF-based decoder: the TIFF tree is parsed,
// and when it makes a decoder of class D, its camera check, decode and
// metadata run without a camera list. The last byte of the input picks
// camera hints (a seed file stays a valid file), so that the hint-chosen
// codings and levels are reached as well. Only the decoders' own
// exceptions may come out.

#include "fuzz/rawengine/DecoderFuzzBody.h"
#include "rawengine/decoders/DecoderCommon.h"

#include <initializer_list>

namespace rawfuzz {

template <typename D>
void runTiffDecoder(const uint8_t *data, size_t size, std::initializer_list<const char *> hintNames)
{
    RawSpeed::rawDecoderThreadCount = 2;
    decodeTiff<D>(data, size, [&](D &d) {
        const uint8_t pick = data[size - 1];
        int bit = 0;
        for (const char *name : hintNames)
            if (pick & (1u << (bit++ & 7)))
                d.hints[name] = (pick & 0x80) ? "true" : "false";
    });
}

} // namespace rawfuzz
