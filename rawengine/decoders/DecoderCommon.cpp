#include "rawengine/decoders/DecoderCommon.h"

#include <cstdarg>
#include <cstdio>

namespace RawSpeed {

std::atomic<int> rawDecoderThreadCount{1};

namespace {
std::atomic<DecoderLogSink> gLogSink{nullptr};
}

void trimSpaces(std::string &text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    const auto last = text.find_last_not_of(" \t");
    text = text.substr(first, last - first + 1);
}

void setDecoderLogSink(DecoderLogSink sink) { gLogSink.store(sink); }

void writeDecoderLog(const char *fmt, ...)
{
    DecoderLogSink sink = gLogSink.load();
    if (!sink)
        return;
    char buf[8192];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    sink(buf);
}

} // namespace RawSpeed
