#pragma once

// Our layer for the decoding of GoPro's GPR files (DNG with VC-5 coded raw
// data). No library we build on decodes VC-5, so the call reports failure
// and the raw decoder refuses these files with its decompress message.

#include <cstddef>
#include <cstdint>

// Decodes the VC-5 raw data of a whole GPR file (fileData, fileSize) into
// out (outSize bytes of 16-bit samples, rows padded to 16 bytes). True on
// success; out is left untouched on failure.
bool decodeGPRCompressedV5(const uint8_t *fileData, size_t fileSize, void *out, size_t outSize);
