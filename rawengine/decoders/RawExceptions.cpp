#include "rawengine/decoders/RawExceptions.h"

#include <cstdarg>
#include <cstdio>

namespace RawSpeed {

namespace {

std::string format(const char *fmt, va_list args)
{
    char buf[kDecoderMessageSize];
    std::vsnprintf(buf, sizeof buf, fmt, args);
    return buf;
}

} // namespace

#define RAWSPEED_THROW(Type)                   \
    va_list args;                              \
    va_start(args, fmt);                       \
    std::string msg = format(fmt, args);       \
    va_end(args);                              \
    throw Type(msg);

void throwIOError(const char *fmt, ...) { RAWSPEED_THROW(IOException) }
void throwDecoderError(const char *fmt, ...) { RAWSPEED_THROW(RawDecoderException) }
void throwTiffError(const char *fmt, ...) { RAWSPEED_THROW(TiffParserException) }
void throwCameraMetadataError(const char *fmt, ...) { RAWSPEED_THROW(CameraMetadataException) }

} // namespace RawSpeed
