#pragma once

// The scrambling of the engine's own profile format, shared by its writer
// (ZNRaw3DLut::saveAsCCP) and its reader (ZNRawLutCorvel). Files written
// with one set of masks can only be read with the same set, so these values
// must never change.
//
// Layout (little-endian): signature 0xBAAB, record count N, N headers of ten
// bytes (tag u16, A i32, B i32, every byte masked by its position), then the
// payloads at the offsets the headers give.

#include <cstdint>

namespace corvel {

inline constexpr uint16_t kSignature = 0xBAAB; // bytes AB BA
inline constexpr int kHeaderSize = 10;

inline constexpr uint16_t kTagForwardMatrix = 16;
inline constexpr uint16_t kTagCurve = 17;
inline constexpr uint16_t kTagGrid = 18;
inline constexpr uint16_t kTagPreGamma = 20;

inline constexpr uint8_t kHeaderMask[kHeaderSize] = {0x5A, 0xC3, 0x17, 0x9E, 0x64, 0x2B, 0xD8, 0x71, 0xB5, 0x0F};

// Byte i of the 36-byte forward matrix is combined with this.
constexpr uint8_t matrixMask(int i)
{
    return uint8_t((i * 73 + 0x2D) ^ (i << 3));
}

// Each 32-bit curve value is combined with this in its low 16 bits.
inline constexpr uint32_t kCurveMask = 0x3C5A;

// Grid entry j's samples are combined with uint16(j - kEntryOffset).
inline constexpr uint32_t kEntryOffset = 0x1F3;

} // namespace corvel
