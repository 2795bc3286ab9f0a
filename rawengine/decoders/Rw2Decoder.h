#pragma once

// Panasonic and Leica raw files (RW2, RWL and the older Panasonic TIFF
// layout). The file's compression tag, its bits per sample and the camera
// hints choose one of five codings: the classic block coding, the packed
// 12- and 14-bit rows, the three block codings of format 6 and the
// Huffman-coded strips of format 8.

#include "rawengine/decoders/TiffBasedDecoder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace RawSpeed {

// Reads the Panasonic block layout: the data comes in blocks of 0x4000
// bytes whose first loadOffset bytes are stored after the rest. In bit mode
// every 16-byte group of a block is a 128-bit little-endian number read
// from its most significant bits down; in byte mode the block's bytes come
// in order. Past the end of the input the block keeps its old bytes, so
// callers check beforehand how many rows the input really holds.
class PanaBitpump {
public:
    PanaBitpump(const ByteStream &input, uint32_t loadOffset);
    virtual ~PanaBitpump() = default;

    // n bits (n <= 16), or the next byte in byte mode.
    uint32_t readBits(uint32_t n)
    {
        if (mBits == 0)
            refill();
        if (mByteMode) {
            mBits = (mBits - 8) & 0x1FFFF;
            const uint32_t v = mBuf[mBytePos];
            mBytePos = (mBytePos + 1) & 0x3FFF;
            return v;
        }
        mBits = (mBits - n) & 0x1FFFF;
        const uint32_t b = (mBits ^ 0x1FF80) >> 3;
        return ((uint32_t(mBuf[b]) | (uint32_t(mBuf[b + 1]) << 8)) >> (mBits & 7)) & ((1u << n) - 1u);
    }
    // The next 16 bytes in byte mode.
    void readGroup(uint8_t out[16]);
    void setByteMode(bool on) { mByteMode = on; }
    ByteStream &input() { return *mInput; }

private:
    void refill();

    std::unique_ptr<ByteStream> mInput;
    uint8_t mBuf[0x4000 + 2] = {};
    uint32_t mBits = 0;
    uint32_t mBytePos = 0;
    bool mByteMode = false;
    uint32_t mLoadOffset;
};

class Rw2Decoder : public TiffBasedDecoder {
public:
    Rw2Decoder(std::unique_ptr<TiffIFD> root, const FileMap *file);
    ~Rw2Decoder() override;

    RawImage decodeRaw() override;
    void decodeMetaData(const CameraMetaData *meta) override;
    void checkSupport(const CameraMetaData *meta) override;
    void decodeRows(RawDecoderThread *t) override;
    // "16:9", "3:2", "4:3" or "1:1" by the nearest ratio of the decoded
    // image's size; empty before decoding.
    std::string aspectMode() const;

    // The rows of the block layout that lie wholly inside data bytes
    // following the data start, when every row takes bytesPerRow bytes of
    // blocks whose first loadOffset bytes are stored last.
    static uint32_t completeRows(uint64_t dataBytes, uint64_t bytesPerRow, uint32_t rows, uint32_t loadOffset);

private:
    struct Format8;

    void decodeOldLayout(TiffIFD *raw, uint32_t width, uint32_t height);
    void decodeCurrentLayout(TiffIFD *raw);
    // Classic and format-6 rows on the row threads.
    void decodeThreaded(uint32_t pixelsPerGroup);
    void decodePacked(bool fourteen);
    void decodeFormat8(TiffIFD *raw);
    void applyLevels(TiffIFD *raw);

    std::unique_ptr<ByteStream> mInput;
    uint32_t mLoadOffset = 0;
    uint32_t mCompression = 0;
    uint32_t mBitsPerSample = 14;
    // Rows of the threaded codings that the input holds.
    uint32_t mRowsInData = 0;
    std::unique_ptr<Format8> mFormat8;
};

} // namespace RawSpeed
