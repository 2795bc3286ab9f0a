#pragma once

// The one-byte scramble of the camera properties and the ISO data
// files: every byte is exclusive-ored with this key, both when the data
// tool writes them and when the engine reads them. It keeps the files from
// being edited by hand by accident; it is not a protection of any kind.

#include <cstddef>
#include <cstdint>

namespace RawkitCameraData {

inline constexpr std::uint8_t kScrambleKey = 0xA7;

inline void scramble(char *bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(static_cast<std::uint8_t>(bytes[i]) ^ kScrambleKey);
}

} // namespace RawkitCameraData
