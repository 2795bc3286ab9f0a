#pragma once

// Bit readers over byte buffers. Reading past the data supplies zero bits so
// that inner loops need no checks; checkPos, called once per row or block,
// throws IOException "Out of buffer read" once more bits were consumed than
// the data holds. Asking for more bits at once than a reader supports throws
// IOException "Too many bits requested".

#include "rawengine/decoders/DecoderCommon.h"
#include "rawengine/decoders/RawExceptions.h"

#include <cstdint>

namespace RawSpeed {

class FileMap;

namespace detail {

// Most-significant-bit-first reading of WordBytes-byte little-endian words
// (1: plain bytes).
template <unsigned WordBytes, unsigned MaxBits>
class MsbPump {
public:
    MsbPump(const uint8_t *data, uint32_t size) : mData(data), mSize(size) {}

    uint32_t peekBits(uint32_t nbits)
    {
        if (nbits > MaxBits)
            throwIOError("Too many bits requested");
        if (nbits == 0)
            return 0;
        fill();
        return uint32_t(mCache >> (mLeft - nbits)) & ((1u << nbits) - 1u);
    }
    void skipBits(uint32_t nbits)
    {
        while (nbits > 0) {
            const uint32_t n = nbits > MaxBits ? MaxBits : nbits;
            fill();
            mLeft -= n;
            nbits -= n;
        }
    }
    uint32_t getBits(uint32_t nbits)
    {
        const uint32_t v = peekBits(nbits);
        mLeft -= nbits;
        return v;
    }
    uint32_t getBit() { return getBits(1); }
    void checkPos() const
    {
        if (consumedBits() > uint64_t(mSize) * 8)
            throwIOError("Out of buffer read");
    }
    // Bytes consumed so far, rounded down.
    uint32_t getOffset() const { return uint32_t(consumedBits() / 8); }

private:
    uint64_t consumedBits() const { return uint64_t(mOff) * 8 - mLeft; }
    void fill()
    {
        while (mLeft <= 64 - 8 * WordBytes) {
            uint32_t word = 0;
            for (unsigned i = 0; i < WordBytes; ++i) {
                const uint64_t at = uint64_t(mOff) + i;
                if (at < mSize)
                    word |= uint32_t(mData[at]) << (8 * i);
            }
            if constexpr (WordBytes == 4)
                mCache = mCache << 32 | word;
            else
                mCache = (mCache << (8 * WordBytes)) | word;
            mLeft += 8 * WordBytes;
            mOff += WordBytes;
        }
    }

    const uint8_t *mData;
    uint32_t mSize;
    uint32_t mOff = 0; // bytes fetched into the cache
    uint32_t mLeft = 0; // bits in the cache
    uint64_t mCache = 0;
};

} // namespace detail

// 32-bit little-endian words, bits most significant first; up to 31 bits per
// request.
class BitPumpMSB32 : public detail::MsbPump<4, 31> {
public:
    BitPumpMSB32(const FileMap *file, uint32_t offset, uint32_t size);
    BitPumpMSB32(const uint8_t *data, uint32_t size) : MsbPump(data, size) {}
};

// Plain bytes, bits most significant first; refills up to 64 bits and hands
// out up to 25 bits per request.
class MsbBitReader : public detail::MsbPump<1, 25> {
public:
    MsbBitReader(const uint8_t *data, uint32_t size) : MsbPump(data, size) {}
};

// 16-bit little-endian words, bits most significant first.
class BitPumpMSB16 : public detail::MsbPump<2, 31> {
public:
    BitPumpMSB16(const uint8_t *data, uint32_t size) : MsbPump(data, size) {}
};

// Plain bytes, bits least significant first.
class BitPumpPlain {
public:
    BitPumpPlain(const uint8_t *data, uint32_t size) : mData(data), mSize(size) {}
    uint32_t getBits(uint32_t nbits)
    {
        if (nbits > 31)
            throwIOError("Too many bits requested");
        if (nbits == 0)
            return 0;
        while (mLeft < nbits) {
            const uint64_t byte = mOff < mSize ? mData[mOff] : 0;
            mCache |= byte << mLeft;
            mLeft += 8;
            ++mOff;
        }
        const uint32_t v = uint32_t(mCache) & ((1u << nbits) - 1u);
        mCache >>= nbits;
        mLeft -= nbits;
        return v;
    }
    void skipBits(uint32_t nbits)
    {
        while (nbits > 0) {
            const uint32_t n = nbits > 24 ? 24 : nbits;
            getBits(n);
            nbits -= n;
        }
    }
    void checkPos() const
    {
        if (uint64_t(mOff) * 8 - mLeft > uint64_t(mSize) * 8)
            throwIOError("Out of buffer read");
    }

private:
    const uint8_t *mData;
    uint32_t mSize;
    uint32_t mOff = 0;
    uint32_t mLeft = 0;
    uint64_t mCache = 0;
};

} // namespace RawSpeed
