#pragma once

// A DNG opcode list (the payload of OpcodeList1, 2 or 3): read within the
// bounds of its entry and applied to an image. Built here: MapTable,
// MapPolynomial and FixBadPixelsConstant; opcodes flagged optional are
// skipped, any other opcode is refused. Every failure is a
// RawDecoderException whose text begins "DngOpcodes:".
//
// Areas are taken relative to the image as it is handed in and clipped to
// it; planes and pitches are checked before any pixel is touched.

#include "rawengine/decoders/RawImage.h"

#include <cstdint>
#include <vector>

namespace RawSpeed {

class TiffEntry;

class DngOpcodes {
public:
    enum Id : uint32_t {
        FixBadPixelsConstant = 4,
        MapTable = 7,
        MapPolynomial = 8,
    };

    explicit DngOpcodes(const TiffEntry *entry);
    // The list's bytes (always big-endian).
    DngOpcodes(const uint8_t *data, uint32_t size);

    // Applies the opcodes in order and returns the image (the same one: the
    // opcodes built here work in place). Bad pixels found by
    // FixBadPixelsConstant are added to the image's bad-pixel list.
    RawImage applyOpCodes(RawImage image) const;

    size_t size() const { return mOps.size(); }

private:
    struct Area {
        uint32_t top = 0, left = 0, bottom = 0, right = 0;
        uint32_t plane = 0, planes = 1, rowPitch = 1, colPitch = 1;
    };
    struct Op {
        uint32_t id = 0;
        Area area;
        std::vector<uint16_t> table; // MapTable, MapPolynomial (as a table)
        uint32_t constant = 0;       // FixBadPixelsConstant
        uint32_t bayerPhase = 0;
    };

    void parse(const uint8_t *data, uint32_t size);
    void applyTable(RawImageData &img, const Op &op) const;
    void applyBadPixels(RawImageData &img, const Op &op) const;

    std::vector<Op> mOps;
};

} // namespace RawSpeed
