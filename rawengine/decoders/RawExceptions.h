#pragma once

// The decoders' four error kinds. Each carries one message text that is
// formatted printf-style into a buffer of 8192 bytes (longer texts are cut).
// Texts that come from a file are passed as a "%s" argument, never as the
// format itself.

#include <stdexcept>
#include <string>

namespace RawSpeed {

// Reads past the data of a file, a stream or a bit reader.
class IOException : public std::runtime_error {
public:
    explicit IOException(const std::string &msg) : std::runtime_error(msg) {}
};

// A decoder refuses or fails to decode a file.
class RawDecoderException : public std::runtime_error {
public:
    explicit RawDecoderException(const std::string &msg) : std::runtime_error(msg) {}
};

// The TIFF structure of a file is broken or an entry is read wrongly.
class TiffParserException : public std::runtime_error {
public:
    explicit TiffParserException(const std::string &msg) : std::runtime_error(msg) {}
};

// The camera list cannot be read or parsed.
class CameraMetadataException : public std::runtime_error {
public:
    explicit CameraMetadataException(const std::string &msg) : std::runtime_error(msg) {}
};

#define RAWSPEED_PRINTF(a, b) __attribute__((format(printf, a, b)))

[[noreturn]] void throwIOError(const char *fmt, ...) RAWSPEED_PRINTF(1, 2);
[[noreturn]] void throwDecoderError(const char *fmt, ...) RAWSPEED_PRINTF(1, 2);
[[noreturn]] void throwTiffError(const char *fmt, ...) RAWSPEED_PRINTF(1, 2);
[[noreturn]] void throwCameraMetadataError(const char *fmt, ...) RAWSPEED_PRINTF(1, 2);

// The size of the buffer a message is formatted into.
constexpr int kDecoderMessageSize = 8192;

} // namespace RawSpeed
