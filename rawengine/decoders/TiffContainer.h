#pragma once

// The TIFF container of a file: the header and the chain of top-level IFDs,
// read into one root directory. The raw parser and the DNG reader of the
// platform layer share it, so the file structure is read one way only.

#include "rawengine/decoders/TiffIFD.h"

#include <memory>

namespace RawSpeed {

class FileMap;

// The chain of top-level IFDs may hold at most this many.
constexpr size_t kMaxTiffChainLength = 100;

// Reads the header and the IFD chain of input. Throws TiffParserException
// for a file that is not TIFF or whose chain is too long, IOException for
// reads outside the file.
std::unique_ptr<TiffIFD> readTiffContainer(const FileMap *input, bool *littleEndian = nullptr);

} // namespace RawSpeed
