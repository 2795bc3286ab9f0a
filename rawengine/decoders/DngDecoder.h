#pragma once

// Decoder of DNG files. Uncompressed data is read by the base decoder's
// strip reader; lossless-JPEG, lossy-JPEG and JPEG XL data by the DNG
// reading layer (platform/dngsdk), whose stage-2 image is copied into the
// raw buffer; GoPro's VC-5 data by the GPR layer. After decoding come the
// white balance, the active area and default crop, opcode list 1, the
// linearisation table, white and black levels and, for three-component
// linear data, the conversion into a 2 x 2 mosaic.
//
// The decoder keeps the whole IFD tree, which the engine reads through
// rootDirectory.

#include "rawengine/decoders/TiffBasedDecoder.h"

struct dng_urational;

namespace RawSpeed {

class DngDecoder : public TiffBasedDecoder {
public:
    // Throws TiffParserException "TiffIFD: TIFF Parser entry 0x%x not found."
    // without a DNGVersion, RawDecoderException "Not a supported DNG image
    // format: v%u.%u.%u.%u" for one that does not start with 1.
    DngDecoder(std::unique_ptr<TiffIFD> root, const FileMap *file);
    ~DngDecoder() override;

    RawImage decodeRaw() override;
    void decodeMetaData(const CameraMetaData *meta) override;
    void checkSupport(const CameraMetaData *meta) override;
    TiffIFD *rootDirectory() const override { return mRootIFD.get(); }

    // The IFD that holds the raw image: the first full-size candidate, else
    // the first one not marked as a reduced-size image.
    TiffIFD *findRawIFD() const;

    // When origin < limit < origin + size, cuts size so that the crop ends at
    // limit (both as rationals with the origin's denominator).
    static void clipDefaultCrop(const dng_urational &origin, dng_urational &size, uint32_t limit);

    bool isMergedHDR = false;
    bool isMergedPanorama = false;
    bool decodedBySdk = false;

private:
    void decodeData(TiffIFD *raw, uint32_t width, uint32_t height, uint32_t bits, bool isFloat);
    void decodeStrips(TiffIFD *raw, uint32_t width, uint32_t height, uint32_t bits, bool isFloat);
    void decodeWithSdk(TiffIFD *raw, uint32_t width, uint32_t height);
    void decodeGpr(TiffIFD *raw, uint32_t width, uint32_t height);
    // Refuses sizes that the file cannot possibly hold before allocating.
    void checkPlausibleSize(uint32_t width, uint32_t height, uint32_t cpp, uint64_t samplesPerByte) const;
    void finishImage(TiffIFD *raw);
    void convertLinearToMosaic();
    bool decodeMaskedAreas(TiffIFD *raw);
    void decodeBlackLevels(TiffIFD *raw);
    // Make and model from Make and Model, or UniqueCameraModel for both
    // when either is missing; false when there is neither.
    bool cameraNames(std::string &make, std::string &model) const;
};

} // namespace RawSpeed
