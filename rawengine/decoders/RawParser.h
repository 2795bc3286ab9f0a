#pragma once

// Recognises the container of a raw file and makes its decoder.

#include "rawengine/decoders/RawDecoder.h"

#include <memory>

namespace RawSpeed {

class CameraMetaData;
class FileMap;

class RawParser {
public:
    // The parser reads input and does not own it; decoders it makes read
    // from the same bytes, which must outlive them.
    explicit RawParser(const FileMap *input);
    virtual ~RawParser();

    // A new decoder for the file, owned by the caller; each call makes an
    // independent one. Throws RawDecoderException when no decoder fits (the
    // texts of the TIFF parser and of file errors are handed on as they
    // are). meta is the camera list, or null.
    virtual std::unique_ptr<RawDecoder> makeDecoder(const CameraMetaData *meta = nullptr);

private:
    const FileMap *mInput;
};

} // namespace RawSpeed
