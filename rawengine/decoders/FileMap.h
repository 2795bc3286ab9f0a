#pragma once

// A raw file (or a part of one) in memory. Every read of file bytes goes
// through getData, which checks the range: decoders take offsets and counts
// from the file itself.
//
// A map that owns its bytes allocates them 16-byte aligned with 16 zero bytes
// after the data, so that readers which fetch a few bytes ahead may run up to
// 16 bytes past the end and still stay inside the allocation. A view over
// other bytes allows only as much read-ahead as really lies behind it.

#include <cstdint>
#include <memory>

namespace RawSpeed {

class FileMap {
public:
    // Bytes a guarded read may run past the end of an owned map's data.
    static constexpr uint32_t kSpare = 16;

    // Owns a zero-filled buffer of size bytes (+16 spare). Throws IOException
    // "Filemap of 0 bytes not possible" for 0 and "Not enough memory to open
    // file." when the allocation fails.
    explicit FileMap(uint32_t size);
    // Views bytes owned by the caller; readAhead bytes after them may be read
    // as well (the caller guarantees they exist).
    FileMap(const uint8_t *data, uint32_t size, uint32_t readAhead = 0);
    // Views parent from offset to its end, or count bytes from offset. The
    // view owns nothing and must not outlive the parent's bytes. Offsets read
    // through the view count from its start.
    FileMap(const FileMap *parent, uint32_t offset);
    FileMap(const FileMap *parent, uint32_t offset, uint32_t count);
    ~FileMap();

    FileMap(const FileMap &) = delete;
    FileMap &operator=(const FileMap &) = delete;

    // A view of count bytes of parent from parentOffset on that is read at
    // offsets base .. base + count - 1, as if the bytes stood at that place
    // of a larger file. Offsets below base are out of bounds; nothing is
    // allocated for them.
    static std::unique_ptr<FileMap> rebasedView(const FileMap *parent, uint32_t parentOffset, uint32_t count,
                                                uint32_t base);

    // Pointer to offset when offset < size and offset + count - 1 lies within
    // the data or its read-ahead; otherwise IOException "FileMap: Attempting
    // to read file out of bounds.". count 0: IOException "FileMap: Trying to
    // get a zero sized buffer?!".
    const uint8_t *getData(uint32_t offset, uint32_t count) const;
    bool isValid(uint32_t offset, uint32_t count = 1) const;

    // The end of the readable offsets (for a rebased view: base + count).
    uint32_t getSize() const { return mSize; }
    // The first readable offset (0 except for rebased views).
    uint32_t getBase() const { return mBase; }
    bool isOwner() const { return mOwner; }
    // The owned buffer, for filling it once after construction; null for views.
    uint8_t *writableData() { return mOwner ? mBuffer : nullptr; }

private:
    FileMap() = default;
    void allocate(uint32_t size);

    const uint8_t *mData = nullptr; // the byte at offset mBase
    uint8_t *mBuffer = nullptr;     // owned allocation, or null
    uint32_t mSize = 0;
    uint32_t mBase = 0;
    uint32_t mReadAhead = 0;
    bool mOwner = false;
};

} // namespace RawSpeed
