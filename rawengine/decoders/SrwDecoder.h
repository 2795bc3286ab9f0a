#pragma once

// Samsung raw files. The TIFF Compression tag chooses the storage:
// uncompressed strips (32769, and 32770 without a line table), the
// line-table coding (32770 with tag 40976), the Huffman-like coding with
// vertical predictors (32772) and the block coding with motion predictors
// (32773).

#include "rawengine/decoders/TiffBasedDecoder.h"

#include <memory>
#include <string>

namespace RawSpeed {

class SrwDecoder : public TiffBasedDecoder {
public:
    SrwDecoder(std::unique_ptr<TiffIFD> root, const FileMap *file);
    ~SrwDecoder() override;

    RawImage decodeRaw() override;
    void decodeMetaData(const CameraMetaData *meta) override;
    void checkSupport(const CameraMetaData *meta) override;
    // "<bits per sample>bit" of the IFD with the CFA pattern, or empty.
    std::string bitMode();

private:
    void decodeCompressed(TiffIFD *raw);
    // The rows of decodeCompressed, before the red-blue swap.
    void decodeLines(TiffIFD *raw, uint32_t start);
    void decodeCompressed2(TiffIFD *raw, uint32_t bits);
    void decodeCompressed3(TiffIFD *raw, uint32_t bits);

    std::unique_ptr<ByteStream> mInput;
};

} // namespace RawSpeed
