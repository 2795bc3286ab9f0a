#pragma once

// Small helpers shared by the decoders: byte-order reads, the point type of
// image geometry, text trimming, the thread count and the decoders' notice
// log.

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

namespace RawSpeed {

// How many worker threads a decoder starts. Process-wide and set before
// every decode; several decodes may run at once, and then the last one set
// wins. Decoders read it once per threaded step.
extern std::atomic<int> rawDecoderThreadCount;

// Removes leading and trailing blanks and tabs in place.
void trimSpaces(std::string &text);

// Diagnostics of the decoders (a camera missing from the list and the like);
// silent until a sink is set. Not for user messages.
using DecoderLogSink = void (*)(const char *line);
void setDecoderLogSink(DecoderLogSink sink);
void writeDecoderLog(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

inline uint16_t get2LE(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint16_t get2BE(const uint8_t *p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t get4LE(const uint8_t *p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint32_t get4BE(const uint8_t *p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline uint64_t get8LE(const uint8_t *p) { return uint64_t(get4LE(p)) | (uint64_t(get4LE(p + 4)) << 32); }
inline uint64_t get8BE(const uint8_t *p) { return (uint64_t(get4BE(p)) << 32) | uint64_t(get4BE(p + 4)); }

struct iPoint2D {
    int x = 0;
    int y = 0;
    constexpr iPoint2D() = default;
    constexpr iPoint2D(int ax, int ay) : x(ax), y(ay) {}
    iPoint2D operator+(const iPoint2D &o) const { return {x + o.x, y + o.y}; }
    iPoint2D operator-(const iPoint2D &o) const { return {x - o.x, y - o.y}; }
    bool operator==(const iPoint2D &o) const = default;
    // Whether a rectangle of this size fits inside one of size other.
    bool isThisInside(const iPoint2D &other) const { return x <= other.x && y <= other.y; }
    uint64_t area() const { return uint64_t(x < 0 ? 0 : x) * uint64_t(y < 0 ? 0 : y); }
};

} // namespace RawSpeed
