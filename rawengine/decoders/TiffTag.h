#pragma once

// TIFF field types and the tag numbers the parser and decoders name.

#include <cstdint>

namespace RawSpeed {

enum TiffDataType : uint16_t {
    TIFF_NOTYPE = 0,
    TIFF_BYTE = 1,
    TIFF_ASCII = 2,
    TIFF_SHORT = 3,
    TIFF_LONG = 4,
    TIFF_RATIONAL = 5,
    TIFF_SBYTE = 6,
    TIFF_UNDEFINED = 7,
    TIFF_SSHORT = 8,
    TIFF_SLONG = 9,
    TIFF_SRATIONAL = 10,
    TIFF_FLOAT = 11,
    TIFF_DOUBLE = 12,
    TIFF_OFFSET = 13,
};

// Element sizes as shifts, by type 0 .. 13.
inline constexpr uint32_t kTiffTypeShift[14] = {0, 0, 0, 1, 2, 3, 0, 0, 1, 2, 3, 2, 3, 2};

enum TiffTag : uint16_t {
    TIFFTAG_PANASONIC_MAKERNOTE = 0x002E,
    IMAGEWIDTH = 0x0100,
    IMAGELENGTH = 0x0101,
    BITSPERSAMPLE = 0x0102,
    COMPRESSION = 0x0103,
    MAKE = 0x010F,
    MODEL = 0x0110,
    STRIPOFFSETS = 0x0111,
    SAMPLESPERPIXEL = 0x0115,
    ROWSPERSTRIP = 0x0116,
    STRIPBYTECOUNTS = 0x0117,
    SOFTWARE = 0x0131,
    SUBIFDS = 0x014A,
    EXIFIFDPOINTER = 0x8769,
    ISOSPEEDRATINGS = 0x8827,
    MAKERNOTE = 0x927C,
    DNGVERSION = 0xC612,
    DNGPRIVATEDATA = 0xC634,
    FUJI_RAW_IFD = 0xF000,
};

} // namespace RawSpeed
