#pragma once

// The X3F container: header, the directory named by the file's last four
// bytes, image sections and the property section. Values are
// little-endian.

#include "rawengine/decoders/ByteStream.h"
#include "rawengine/decoders/X3fDecoder.h"

#include <memory>

namespace RawSpeed {

class FileMap;

class X3fParser {
public:
    // Checks the header and reads the directory; throws RawDecoderException
    // (IOException for reads outside the file).
    explicit X3fParser(const FileMap *file);
    virtual ~X3fParser();

    // The decoder built from the file; ownership passes to the caller. A
    // second call throws "X3fParser: No decoder found!".
    virtual std::unique_ptr<RawDecoder> decoder();

private:
    void readDirectory();
    void readImage(const X3fDirectoryEntry &entry);
    void readProperties(const X3fDirectoryEntry &entry);

    const FileMap *mFile;
    ByteStream mBytes;
    std::unique_ptr<X3fDecoder> mDecoder;
};

} // namespace RawSpeed
