#pragma once

// Four-character codes: the view and brush libraries name their modes and
// zoom stops with four printable characters packed big-end first into 32
// bits, so that the values read well in a debugger and in stored settings.

#include <cstdint>

constexpr uint32_t ZNFourCharCode(const char (&code)[5])
{
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16)
        | (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}
