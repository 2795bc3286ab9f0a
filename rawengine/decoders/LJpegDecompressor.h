#pragma once

// Decoder of lossless JPEG (ITU T.81 process 14, SOF3): predictors 1 to 7,
// 2 to 16 bits, 1 to 4 interleaved components, restart intervals and the
// point transform. Everything it reads comes from a file: markers, table
// sizes and the frame size are checked, a scan that runs out of data is an
// error, and output is written only inside the buffer the caller names.

#include "rawengine/decoders/RawExceptions.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace RawSpeed {

struct LJpegFrame {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t components = 0;
    uint32_t precision = 0;
    uint32_t predictor = 0;
    uint32_t pointTransform = 0;
    uint32_t restartInterval = 0;
    // Samples per frame row (width x components) and in the whole frame.
    uint64_t rowSamples() const { return uint64_t(width) * components; }
    uint64_t samples() const { return rowSamples() * height; }
};

class LJpegDecompressor {
public:
    static constexpr uint32_t kMaxComponents = 4;

    // data must stay valid while the decoder is used.
    LJpegDecompressor(const uint8_t *data, uint32_t size);

    // Reads the markers up to the start of the scan. Throws
    // RawDecoderException "LJpegDecompressor: ..." for streams that are not
    // lossless JPEG or whose headers are broken, IOException when they end.
    const LJpegFrame &readHeader();

    // Decodes the scan (readHeader first if it has not run). The frame's
    // samples, row by row with the components of a pixel next to each
    // other, are laid out one after the other over rows of rowSamples
    // samples of out (row r starting at out + r * pitch, pitch in samples);
    // this is how a DNG tile packs a frame whose width differs from the
    // tile's. The frame must hold exactly rowSamples x rows samples.
    void decode(uint16_t *out, size_t pitch, uint32_t rowSamples, uint32_t rows);

    static constexpr uint32_t kLookupBits = 11;

    // A DHT table of difference sizes. Bit readers given to it hand out bits
    // most significant first through peek(n), skip(n) and get(n), and hold
    // at least 16 bits when a size is decoded.
    struct HuffTable {
        // Lookup entries: bits 0-4 the bits the entry consumes, bits 8-12
        // the difference size; bit 5 set when the consumed bits include the
        // difference itself, held in bits 16-31 (signed). 0 means "code
        // longer than the table".
        static constexpr uint32_t kFull = 1u << 5;

        bool defined = false;
        // Fast path: indexed by the next kLookupBits bits.
        std::vector<uint32_t> lookup;
        // Slow path, by code length 1..16 (T.81 F.2.2.3).
        int32_t maxCode[18] = {};
        int32_t valPtr[17] = {};
        int32_t minCode[17] = {};
        uint8_t values[256] = {};

        // The next difference size (0..16): its code is consumed, the
        // difference bits are left to the caller, for codings that place
        // them elsewhere than right after their code.
        template <class Bits>
        uint32_t decodeSize(Bits &bits) const
        {
            const uint32_t entry = lookup[bits.peek(kLookupBits)];
            if (entry) {
                const uint32_t size = (entry >> 8) & 0x1F;
                bits.skip((entry & 0x1F) - ((entry & kFull) ? size : 0));
                return size;
            }
            return decodeLongCode(bits);
        }

        // A code longer than the lookup: walks the lengths from 12 on.
        template <class Bits>
        uint32_t decodeLongCode(Bits &bits) const
        {
            uint32_t len = kLookupBits + 1;
            uint32_t code = bits.get(len);
            while (len <= 16 && int32_t(code) > maxCode[len]) {
                code = (code << 1) | bits.get(1);
                ++len;
            }
            if (len > 16)
                throwDecoderError("LJpegDecompressor: Invalid Huffman code");
            return values[valPtr[len] + int32_t(code) - minCode[len]];
        }
    };

    // After readHeader: the table the scan names for component c, and the
    // offset of the scan's first byte in the data.
    const HuffTable &scanTable(uint32_t c) const { return mTables[mComponentTable[c]]; }
    uint32_t scanStart() const { return mScanStart; }

private:
    void parseSOF(uint32_t length, uint32_t at);
    void parseDHT(uint32_t length, uint32_t at);
    void parseSOS(uint32_t length, uint32_t at);
    void buildTable(HuffTable &t, const uint8_t counts[16], const uint8_t *values, uint32_t nValues);

    const uint8_t *mData;
    uint32_t mSize;
    uint32_t mScanStart = 0;
    bool mHeaderRead = false;
    LJpegFrame mFrame;
    uint8_t mComponentIds[kMaxComponents] = {};
    uint32_t mComponentTable[kMaxComponents] = {};
    HuffTable mTables[4];

    friend class LJpegScan;
};

} // namespace RawSpeed
