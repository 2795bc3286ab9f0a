#pragma once

// TIFF image file directories: the entries of one directory and the
// directories nested in it (sub-IFDs, Exif IFDs, maker notes, and for the
// root the top-level chain), in the order they were read.
//
// Offsets, counts and sizes all come from the file. Every read is guarded;
// nesting is limited to 10 levels; and one parse remembers every directory
// it has read, reads none twice and stops with TiffParserException after
// kMaxIfdsPerParse directories or kMaxEntriesPerParse entries, so that
// pointers that repeat or point back cannot make a small file expensive.

#include "rawengine/decoders/TiffEntry.h"

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

namespace RawSpeed {

class FileMap;

// What one parse has read so far.
struct TiffParseContext {
    std::unordered_set<const uint8_t *> seen;
    uint32_t ifds = 0;
    uint64_t entries = 0;
    bool overLimit = false;
};

class TiffIFD {
public:
    static constexpr uint32_t kMaxDepth = 10;
    static constexpr uint32_t kMaxIfdsPerParse = 4096;
    static constexpr uint64_t kMaxEntriesPerParse = 1u << 18;

    // An empty directory (the root of a parse).
    TiffIFD();
    // Reads the directory at offset, little-endian, nested one level below
    // parentDepth (0 for the top-level chain).
    TiffIFD(const FileMap *file, uint32_t offset, uint32_t parentDepth);
    virtual ~TiffIFD();

    TiffIFD(const TiffIFD &) = delete;
    TiffIFD &operator=(const TiffIFD &) = delete;

    // Reads the directory at offset in the given byte order as part of the
    // parse that ctx records; null when that parse has read it already.
    static std::unique_ptr<TiffIFD> read(const FileMap *file, uint32_t offset, uint32_t parentDepth,
                                         bool littleEndian, TiffParseContext *ctx);
    // The maker note at offset: skips the makers' headers, takes their byte
    // order and reads the directory behind them. Null when already read.
    static std::unique_ptr<TiffIFD> readMakerNote(const FileMap *file, uint32_t offset, bool littleEndian,
                                                  uint32_t parentDepth, TiffParseContext *ctx);
    // The maker note that a DNG file keeps in its private data, read at the
    // offset it had in the camera's file.
    std::unique_ptr<TiffIFD> readDngPrivateData(const TiffEntry *entry, TiffParseContext *ctx) const;

    // This directory's entry; TiffParserException "TiffIFD: TIFF Parser
    // entry 0x%x not found." when it has none.
    TiffEntry *entry(uint16_t tag) const;
    bool hasEntry(uint16_t tag) const;
    // This directory (if it holds tag), then depth first the sub-IFDs.
    std::vector<TiffIFD *> ifdsWithTag(uint16_t tag);
    // This directory's entry, else the first found in the sub-IFDs in order.
    TiffEntry *findEntry(uint16_t tag) const;
    bool containsTag(uint16_t tag) const;

    // The engine's names of the two deep searches.
    TiffEntry *findEntryDeep(uint16_t tag) const { return findEntry(tag); }
    bool hasEntryDeep(uint16_t tag) const { return containsTag(tag); }

    bool isLittleEndian() const { return mLittleEndian; }
    uint32_t getNextIFD() const { return mNextIFD; }
    uint32_t getDepth() const { return mDepth; }
    uint32_t getOffset() const { return mOffset; }
    const FileMap *getFileMap() const { return mFile; }
    // Whether reading stopped because the directory ran past the file.
    bool wasCutShort() const { return mCutShort; }

    std::vector<std::unique_ptr<TiffIFD>> mSubIFD;
    std::map<uint16_t, std::unique_ptr<TiffEntry>> mEntry;

protected:
    explicit TiffIFD(bool littleEndian);
    void parse(const FileMap *file, uint32_t offset, uint32_t parentDepth, TiffParseContext *ctx);
    // Handles SubIFDs, Exif, maker notes and DNG private data; false when
    // the entry is to be kept as a plain entry.
    bool readSpecialTag(TiffEntry &t, TiffParseContext *ctx);

    bool mLittleEndian = true;
    uint32_t mNextIFD = 0;
    uint32_t mDepth = 0;
    uint32_t mOffset = 0;
    bool mCutShort = false;
    const FileMap *mFile = nullptr;

private:
    // Views and copies that the entries below this directory read through;
    // the destructor frees them after the entries and sub-IFDs.
    std::vector<std::unique_ptr<FileMap>> mOwnedMaps;
    friend class TiffIFDBE;
};

// A directory of a big-endian file.
class TiffIFDBE : public TiffIFD {
public:
    TiffIFDBE();
    TiffIFDBE(const FileMap *file, uint32_t offset, uint32_t parentDepth);
};

} // namespace RawSpeed
