#pragma once

// Reads a whole raw file into one owned FileMap in a single sequential pass:
// the file is opened read-only with the sequential-access hint, sized, and
// read into the map's buffer until every byte is in. Nothing is copied
// afterwards; parser and decoders work on that buffer.

#include "rawengine/decoders/FileMap.h"

#include <cstdint>
#include <memory>

namespace RawSpeed {

class FileReader {
public:
    // fileName: the path as zero-terminated UTF-16; not copied, it must
    // outlive the reader.
    explicit FileReader(const char16_t *fileName);

    // Throws IOException: "Could not open file.", "File is 0 bytes.",
    // "File is too large." (4 GiB or more: offsets inside the map are 32-bit),
    // "Could not read file."; the map's own allocation errors pass through.
    std::unique_ptr<FileMap> readFile() const;

    const char16_t *fileName() const { return mFileName; }

    // The largest file that fits a map (its size and spare bytes are
    // counted in 32 bits).
    static constexpr std::uint64_t kMaxSize = 0xFFFFFFFFull - FileMap::kSpare;

private:
    const char16_t *mFileName;
};

} // namespace RawSpeed
