#pragma once

// Reads a TIFF-based raw file into its IFD tree and chooses the decoder by
// the file's DNG version, Make or Software text.

#include "rawengine/decoders/RawDecoder.h"
#include "rawengine/decoders/TiffIFD.h"

#include <memory>

namespace RawSpeed {

class FileMap;

class TiffParser {
public:
    // The chain of top-level IFDs may hold at most this many.
    static constexpr size_t kMaxChainLength = 100; // as kMaxTiffChainLength

    explicit TiffParser(const FileMap *input);
    virtual ~TiffParser();

    TiffParser(const TiffParser &) = delete;
    TiffParser &operator=(const TiffParser &) = delete;

    // Reads the header and the IFD chain (replacing an earlier tree).
    virtual void parse();
    // A new decoder for the file (parsing first if needed). The decoder takes
    // the IFD tree; RootIFD is null afterwards.
    virtual std::unique_ptr<RawDecoder> makeDecoder();

    TiffIFD *RootIFD() const { return mRootIFD.get(); }
    bool isLittleEndian() const { return mLittleEndian; }

    // Whether data (at least 4 bytes) starts with a header this parser
    // takes: "II" with 0x2A, "R" or "U" at byte 2, or "MM" with 0x2A at
    // byte 3 or "O" at byte 2.
    static bool isTiffHeader(const uint8_t *data, uint32_t size);

protected:
    const FileMap *mInput;
    std::unique_ptr<TiffIFD> mRootIFD;
    bool mLittleEndian = true;
};

} // namespace RawSpeed
