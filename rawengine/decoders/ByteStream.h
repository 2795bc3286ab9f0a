#pragma once

// A read cursor over a region of a FileMap, with a stack of saved positions.
// Values are little-endian; reads past the region throw IOException.

#include <cstdint>
#include <vector>

namespace RawSpeed {

class FileMap;

class ByteStream {
public:
    // offset .. end of the file.
    ByteStream(const FileMap *file, uint32_t offset);
    // count bytes from offset.
    ByteStream(const FileMap *file, uint32_t offset, uint32_t count);
    // Bytes the caller keeps alive.
    ByteStream(const uint8_t *data, uint32_t size);
    ByteStream(const ByteStream &) = default;
    ByteStream &operator=(const ByteStream &) = default;

    uint32_t getInt();
    uint16_t getShort();
    uint8_t getByte();
    void skipBytes(uint32_t n);
    void setAbsoluteOffset(uint32_t offset);
    void pushOffset() { mStack.push_back(mOff); }
    void popOffset();

    uint32_t getOffset() const { return mOff; }
    uint32_t getSize() const { return mSize; }
    uint32_t getRemainSize() const { return mSize - mOff; }
    // The bytes from the current position on (getRemainSize of them).
    const uint8_t *getData() const { return mData + mOff; }

private:
    const uint8_t *mData = nullptr;
    uint32_t mSize = 0;
    uint32_t mOff = 0;
    std::vector<uint32_t> mStack;
};

} // namespace RawSpeed
