#pragma once

// One TIFF directory entry: tag, type, count and a view of its payload inside
// the file. Accessors check the type first, then the index against the
// payload's size, and throw TiffParserException with fixed texts.

#include "rawengine/decoders/TiffTag.h"

#include <cstdint>
#include <memory>
#include <string>

namespace RawSpeed {

class FileMap;

class TiffEntry {
public:
    // Reads the 12-byte entry at offset of an IFD at parentOffset,
    // little-endian. Throws TiffParserException for an unknown type or a
    // payload larger than 4 GiB, IOException when the entry or its payload
    // lies outside the file.
    TiffEntry(const FileMap *file, uint32_t offset, uint32_t parentOffset);
    // An entry made by a decoder: a private copy of count elements of type
    // (zeros when data is null).
    TiffEntry(uint16_t tag, TiffDataType type, uint32_t count, const uint8_t *data = nullptr);
    virtual ~TiffEntry();

    TiffEntry(const TiffEntry &) = delete;
    TiffEntry &operator=(const TiffEntry &) = delete;

    virtual uint32_t getInt(uint32_t index = 0) const;
    virtual int32_t getSInt(uint32_t index = 0) const;
    virtual uint16_t getShort(uint32_t index = 0) const;
    virtual int16_t getSShort(uint32_t index = 0) const;
    virtual float getFloat(uint32_t index = 0) const;
    // Overwrites the first n bytes of a private copy of the payload.
    virtual void replaceData(const uint8_t *bytes, uint32_t n);
    // Text of an ASCII or BYTE entry, up to its first zero byte. The first
    // call makes a private copy whose last byte is forced to zero.
    std::string getString() const;
    // One byte of a BYTE, SBYTE or UNDEFINED entry.
    uint8_t getByte(uint32_t index = 0) const;

    // The payload (the private copy once there is one); null when empty.
    const uint8_t *getData() const { return mOwnData ? mOwnData.get() : mData; }
    uint32_t getByteSize() const { return uint32_t(bytesize); }
    bool isBigEndian() const { return mBigEndian; }
    const FileMap *getFileMap() const { return mFile; }

    // For maker-note entries whose offsets count from their IFD: adds the
    // parent offset to the data offset, clears it and views the payload at
    // the new place.
    void rebaseToParent();

    uint16_t tag = 0;
    TiffDataType type = TIFF_UNDEFINED;
    uint32_t count = 0;
    uint32_t parent_offset = 0;
    uint64_t bytesize = 0;
    uint32_t data_offset = 0;

protected:
    TiffEntry(const FileMap *file, uint32_t offset, uint32_t parentOffset, bool bigEndian);
    uint16_t read16(uint64_t byteOffset) const;
    uint32_t read32(uint64_t byteOffset) const;
    uint64_t read64(uint64_t byteOffset) const;
    // Whether element index of elementBytes bytes lies inside the payload.
    bool inBounds(uint32_t index, uint32_t elementBytes) const;
    void makeOwnCopy() const;

    const uint8_t *mData = nullptr;
    mutable std::unique_ptr<uint8_t[]> mOwnData;
    const FileMap *mFile = nullptr;
    bool mBigEndian = false;
};

// An entry of a big-endian file.
class TiffEntryBE : public TiffEntry {
public:
    TiffEntryBE(const FileMap *file, uint32_t offset, uint32_t parentOffset);
    uint32_t getInt(uint32_t index = 0) const override;
    // Also takes BYTE entries (one byte per element).
    uint16_t getShort(uint32_t index = 0) const override;
    // Only for types with 1-byte elements.
    void replaceData(const uint8_t *bytes, uint32_t n) override;
};

} // namespace RawSpeed
