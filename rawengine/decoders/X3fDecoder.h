#pragma once

// Sigma X3F files: three stacked sensor layers, decoded into a
// three-component image (not a CFA image). X3fParser reads the container
// and fills the directory, images and properties; this decoder finds the
// camera name and decodes the raw image section (formats 6, 30 and 35).

#include "rawengine/decoders/BitReaders.h"
#include "rawengine/decoders/ByteStream.h"
#include "rawengine/decoders/RawDecoder.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace RawSpeed {

class FileMap;

struct X3fDirectoryEntry {
    uint32_t offset = 0;
    uint32_t length = 0;
    std::string id;        // the type in the directory ("IMA2", "PROP", ...)
    std::string sectionId; // the 4 characters at the section's start
};

struct X3fImage {
    uint32_t type = 0;
    uint32_t format = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    // Bytes per row; 0 when it equals the data size.
    uint32_t pitch = 0;
    uint32_t dataOffset = 0;
    uint32_t dataSize = 0;
};

class X3fDecoder : public RawDecoder {
public:
    explicit X3fDecoder(const FileMap *file);
    ~X3fDecoder() override;

    RawImage decodeRaw() override;
    void decodeMetaData(const CameraMetaData *meta) override;
    void checkSupport(const CameraMetaData *meta) override;
    void decodeRows(RawDecoderThread *t) override;

    bool hasProp(const std::string &key) const { return mProperties.count(key) != 0; }
    std::string getProp(const std::string &key) const;
    // A view over the data of the first raw image section (type 1 or 3),
    // owned by the caller; null when there is none.
    std::unique_ptr<FileMap> compressedData() const;

    // Filled by X3fParser, in file order.
    std::vector<X3fDirectoryEntry> mDirectory;
    std::vector<X3fImage> mImages;
    std::map<std::string, std::string> mProperties;

    // Caps of the format 6 lookup: codes of up to 26 bits.
    static constexpr uint32_t kMaxCodeLength = 26;

private:
    // Whether make and model are known: from the properties, else from the
    // Exif of the JPEG preview (then also stored as properties).
    bool readName();
    void decompressSigma(const X3fImage &image);
    void readFormat6Tables(ByteStream &input, const X3fImage &image);
    void buildSigmaTables(ByteStream &input, int codes);
    int32_t sigmaDecode(MsbBitReader &bits) const;
    void sigmaSkipOne(MsbBitReader &bits) const;
    void decodeRowsFormat6(RawDecoderThread *t);
    void decodePlane(uint32_t plane);
    void expandHalfPlanes();

    std::string mMake;
    std::string mModel;
    ByteStream mBytes;
    X3fImage mCurr;

    // Format 6.
    std::array<int16_t, 1024> mCurve{};
    std::vector<uint16_t> mLookup; // 2^mCodeLength entries, 0xFFFF: no code
    uint32_t mCodeLength = 0;
    std::vector<uint32_t> mRowOffsets; // absolute file offsets

    // Formats 30 and 35.
    std::array<uint8_t, 256> mCodeTable{};
    std::vector<int32_t> mFastTable;
    uint32_t mPredictor[3] = {};
    iPoint2D mPlaneDim[3];
    uint32_t mPlaneSize[3] = {};
    uint32_t mPlaneOffset[3] = {};
};

} // namespace RawSpeed
