#include "rawengine/processing/ZNRawFilter.h"

#include "rawengine/core/ZNRawDebug.h"

#include <chrono>
#include <limits>
#include <new>

ZNRawFilter::ZNRawFilter() = default;

ZNRawFilter::~ZNRawFilter() = default;

int ZNRawFilter::AddRef()
{
    return ZNRawBase::AddRef();
}

int ZNRawFilter::Release()
{
    return ZNRawBase::Release();
}

void *ZNRawFilter::rect(int, int, int, int)
{
    return nullptr;
}

void *ZNRawFilter::allocate(int w, int h, int channels, int bytesPerSample)
{
    if (w < 0 || h < 0 || channels < 0 || bytesPerSample < 0)
        return nullptr;
    const unsigned __int128 bytes = static_cast<unsigned __int128>(w) * static_cast<unsigned>(h)
                                    * static_cast<unsigned>(channels) * static_cast<unsigned>(bytesPerSample);
    if (bytes > std::numeric_limits<std::size_t>::max() / 2)
        return nullptr;
    return new (std::nothrow) unsigned char[static_cast<std::size_t>(bytes)];
}

void ZNRawFilter::release(void *buffer)
{
    delete[] static_cast<unsigned char *>(buffer);
}

std::int64_t ZNRawFilter::counter()
{
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

std::int64_t ZNRawFilter::counterFrequency()
{
    using period = std::chrono::steady_clock::period;
    return period::den / period::num;
}

void ZNRawFilter::enter()
{
    mStart.store(counter(), std::memory_order_relaxed);
}

void ZNRawFilter::leave()
{
    const std::int64_t ticks = counter() - mStart.load(std::memory_order_relaxed);
    const std::uint64_t micros =
        ticks > 0 ? static_cast<std::uint64_t>(static_cast<unsigned __int128>(ticks) * 1000000u
                                               / static_cast<std::uint64_t>(counterFrequency()))
                  : 0;
    const std::uint64_t total = mTime.fetch_add(micros, std::memory_order_relaxed) + micros;
    znrawDebug() << objectName() << "time" << micros << "us, total" << total << "us";
}
