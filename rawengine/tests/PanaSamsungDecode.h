#pragma once

// The decoding side of the Panasonic and Samsung coding tests: runs a
// built file through the parser and its decoder, and compares the result
// with the encoder's pixels.

#include "rawengine/tests/PanaSamsungEncoders.h"

#include "rawengine/decoders/FileMap.h"
#include "rawengine/decoders/RawExceptions.h"
#include "rawengine/decoders/RawParser.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace codingtest {

using Hints = std::map<std::string, std::string>;

struct Decoded {
    RawSpeed::RawImage img;
    std::string error;
    std::unique_ptr<RawSpeed::FileMap> file;
    std::unique_ptr<RawSpeed::RawDecoder> decoder;
};

// Parses, picks the decoder, sets the hints and decodes (metadata too when
// asked); a RawDecoderException lands in error.
inline Decoded decodeFile(const std::vector<uint8_t> &bytes, const Hints &hints, bool metadata,
                          bool interpolateBadPixels)
{
    Decoded d;
    d.file = tifftest::mapOf(bytes);
    try {
        RawSpeed::RawParser parser(d.file.get());
        d.decoder = parser.makeDecoder(nullptr);
        for (const auto &[k, v] : hints)
            d.decoder->hints[k] = v;
        d.decoder->interpolateBadPixels = interpolateBadPixels;
        d.img = d.decoder->decodeImage();
        if (metadata)
            d.decoder->decodeMetadata(nullptr);
    } catch (const RawSpeed::RawDecoderException &e) {
        d.error = e.what();
    }
    return d;
}

// The first pixel (in row order) where img and want differ, or "".
inline std::string firstDifference(const RawSpeed::RawImage &img, const Pixels &want)
{
    if (!img || img->dim.x != int(want.width) || img->dim.y != int(want.height))
        return "size differs";
    for (uint32_t y = 0; y < want.height; ++y) {
        const auto *row = reinterpret_cast<const uint16_t *>(img->getData(0, y));
        for (uint32_t x = 0; x < want.width; ++x)
            if (row[x] != want.at(x, y))
                return "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(row[x]) +
                       " != " + std::to_string(want.at(x, y));
    }
    return "";
}

} // namespace codingtest
