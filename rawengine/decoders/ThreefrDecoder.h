#pragma once

// Hasselblad 3FR files: a TIFF tree whose second strip IFD holds the raw
// data as a Hasselblad lossless-JPEG strip (the first is the preview).

#include "rawengine/decoders/TiffBasedDecoder.h"

namespace RawSpeed {

class ThreefrDecoder : public TiffBasedDecoder {
public:
    ThreefrDecoder(std::unique_ptr<TiffIFD> root, const FileMap *file);

    // A stream that ends early keeps the rows decoded so far and records
    // the error in the image.
    RawImage decodeRaw() override;
    // RGGB, names and the as-shot neutral white balance.
    void decodeMetaData(const CameraMetaData *meta) override;
    void checkSupport(const CameraMetaData *meta) override;
};

} // namespace RawSpeed
