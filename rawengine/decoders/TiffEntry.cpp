#include "rawengine/decoders/TiffEntry.h"

#include "rawengine/decoders/DecoderCommon.h"
#include "rawengine/decoders/FileMap.h"
#include "rawengine/decoders/RawExceptions.h"

#include <cstring>

namespace RawSpeed {

TiffEntry::TiffEntry(const FileMap *file, uint32_t offset, uint32_t parentOffset)
    : TiffEntry(file, offset, parentOffset, false)
{
}

TiffEntry::TiffEntry(const FileMap *file, uint32_t offset, uint32_t parentOffset, bool bigEndian)
    : parent_offset(parentOffset), mFile(file), mBigEndian(bigEndian)
{
    const uint8_t *p = file->getData(offset, 8);
    tag = bigEndian ? get2BE(p) : get2LE(p);
    const uint16_t rawType = bigEndian ? get2BE(p + 2) : get2LE(p + 2);
    count = bigEndian ? get4BE(p + 4) : get4LE(p + 4);
    if (rawType > TIFF_OFFSET)
        throwTiffError("Error reading TIFF structure. Unknown Type 0x%x encountered.", rawType);
    type = TiffDataType(rawType);
    bytesize = uint64_t(count) << kTiffTypeShift[type];
    if (bytesize > 0xFFFFFFFFull)
        throwTiffError("TIFF entry is supposedly %llu bytes", static_cast<unsigned long long>(bytesize));
    // The value field: the payload itself when it fits, else its offset.
    const uint64_t valueField = uint64_t(offset) + 8;
    if (valueField > 0xFFFFFFFFull)
        throwIOError("FileMap: Attempting to read file out of bounds.");
    if (bytesize <= 4) {
        data_offset = uint32_t(valueField);
        if (bytesize > 0)
            mData = file->getData(data_offset, uint32_t(bytesize));
    } else {
        const uint8_t *v = file->getData(uint32_t(valueField), 4);
        data_offset = bigEndian ? get4BE(v) : get4LE(v);
        mData = file->getData(data_offset, uint32_t(bytesize));
    }
}

TiffEntry::TiffEntry(uint16_t aTag, TiffDataType aType, uint32_t aCount, const uint8_t *data)
    : tag(aTag), type(aType), count(aCount)
{
    if (aType > TIFF_OFFSET)
        throwTiffError("Error reading TIFF structure. Unknown Type 0x%x encountered.", unsigned(aType));
    bytesize = uint64_t(aCount) << kTiffTypeShift[aType];
    if (bytesize > 0xFFFFFFFFull)
        throwTiffError("TIFF entry is supposedly %llu bytes", static_cast<unsigned long long>(bytesize));
    if (bytesize > 0) {
        mOwnData.reset(new uint8_t[bytesize]());
        if (data)
            std::memcpy(mOwnData.get(), data, bytesize);
    }
}

TiffEntry::~TiffEntry() = default;

bool TiffEntry::inBounds(uint32_t index, uint32_t elementBytes) const
{
    return (uint64_t(index) + 1) * elementBytes <= bytesize;
}

uint16_t TiffEntry::read16(uint64_t at) const
{
    const uint8_t *p = getData() + at;
    return mBigEndian ? get2BE(p) : get2LE(p);
}

uint32_t TiffEntry::read32(uint64_t at) const
{
    const uint8_t *p = getData() + at;
    return mBigEndian ? get4BE(p) : get4LE(p);
}

uint64_t TiffEntry::read64(uint64_t at) const
{
    const uint8_t *p = getData() + at;
    return mBigEndian ? get8BE(p) : get8LE(p);
}

uint16_t TiffEntry::getShort(uint32_t index) const
{
    if (type != TIFF_SHORT && type != TIFF_UNDEFINED)
        throwTiffError("TIFF, getShort: Wrong type %u encountered. Expected Short or Undefined on 0x%x", type, tag);
    if (!inBounds(index, 2))
        throwTiffError("TIFF, getShort: Trying to read out of bounds");
    return read16(uint64_t(index) * 2);
}

int16_t TiffEntry::getSShort(uint32_t index) const
{
    if (type != TIFF_SSHORT && type != TIFF_UNDEFINED)
        throwTiffError("TIFF, getSShort: Wrong type %u encountered. Expected Short or Undefined on 0x%x", type, tag);
    if (!inBounds(index, 2))
        throwTiffError("TIFF, getSShort: Trying to read out of bounds");
    return int16_t(read16(uint64_t(index) * 2));
}

uint32_t TiffEntry::getInt(uint32_t index) const
{
    if (type == TIFF_SHORT)
        return getShort(index);
    if (!(type == TIFF_LONG || type == TIFF_OFFSET || type == TIFF_BYTE || type == TIFF_UNDEFINED ||
          type == TIFF_RATIONAL || type == TIFF_SRATIONAL))
        throwTiffError("TIFF, getInt: Wrong type %u encountered. Expected Long, Offset, Rational or Undefined on 0x%x",
                       type, tag);
    if (!inBounds(index, 4))
        throwTiffError("TIFF, getInt: Trying to read out of bounds");
    return read32(uint64_t(index) * 4);
}

int32_t TiffEntry::getSInt(uint32_t index) const
{
    if (type == TIFF_SSHORT)
        return getSShort(index);
    if (type != TIFF_SLONG && type != TIFF_UNDEFINED)
        throwTiffError("TIFF, getSInt: Wrong type %u encountered. Expected SLong or Undefined on 0x%x", type, tag);
    if (!inBounds(index, 4))
        throwTiffError("TIFF, getSInt: Trying to read out of bounds");
    return int32_t(read32(uint64_t(index) * 4));
}

float TiffEntry::getFloat(uint32_t index) const
{
    switch (type) {
    case TIFF_SHORT: case TIFF_LONG: case TIFF_RATIONAL: case TIFF_SSHORT: case TIFF_SLONG:
    case TIFF_SRATIONAL: case TIFF_FLOAT: case TIFF_DOUBLE:
        break;
    default:
        throwTiffError("TIFF, getFloat: Wrong type 0x%x encountered. Expected Float or something convertible on 0x%x",
                       type, tag);
    }
    if (!inBounds(index, 1u << kTiffTypeShift[type]))
        throwTiffError("TIFF, getFloat: Trying to read out of bounds");
    switch (type) {
    case TIFF_SHORT:
    case TIFF_LONG:
        return float(getInt(index));
    case TIFF_SSHORT:
    case TIFF_SLONG:
        return float(getSInt(index));
    case TIFF_RATIONAL: {
        const uint32_t num = read32(uint64_t(index) * 8);
        const uint32_t den = read32(uint64_t(index) * 8 + 4);
        return den ? float(double(num) / double(den)) : 0.0f;
    }
    case TIFF_SRATIONAL: {
        const int32_t num = int32_t(read32(uint64_t(index) * 8));
        const int32_t den = int32_t(read32(uint64_t(index) * 8 + 4));
        return den ? float(double(num) / double(den)) : 0.0f;
    }
    case TIFF_FLOAT: {
        const uint32_t bits = read32(uint64_t(index) * 4);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    default: {
        const uint64_t bits = read64(uint64_t(index) * 8);
        double d;
        std::memcpy(&d, &bits, 8);
        return float(d);
    }
    }
}

uint8_t TiffEntry::getByte(uint32_t index) const
{
    if (type != TIFF_BYTE && type != TIFF_SBYTE && type != TIFF_UNDEFINED)
        throwTiffError("TIFF, getByte: Wrong type %u encountered. Expected Byte on 0x%x", type, tag);
    if (!inBounds(index, 1))
        throwTiffError("TIFF, getByte: Trying to read out of bounds");
    return getData()[index];
}

void TiffEntry::makeOwnCopy() const
{
    if (mOwnData || bytesize == 0)
        return;
    mOwnData.reset(new uint8_t[bytesize]);
    std::memcpy(mOwnData.get(), mData, bytesize);
}

std::string TiffEntry::getString() const
{
    if (type != TIFF_ASCII && type != TIFF_BYTE)
        throwTiffError("TIFF, getString: Wrong type 0x%x encountered. Expected Ascii or Byte", type);
    if (count == 0)
        return std::string();
    if (!mOwnData) {
        makeOwnCopy();
        mOwnData[count - 1] = 0;
    }
    const char *text = reinterpret_cast<const char *>(mOwnData.get());
    return std::string(text, strnlen(text, count));
}

void TiffEntry::replaceData(const uint8_t *bytes, uint32_t n)
{
    if (n > bytesize)
        throwTiffError("TIFF, data set larger than entry size given");
    if (n == 0)
        return;
    makeOwnCopy();
    std::memcpy(mOwnData.get(), bytes, n);
}

void TiffEntry::rebaseToParent()
{
    const uint64_t moved = uint64_t(data_offset) + parent_offset;
    if (moved > 0xFFFFFFFFull)
        throwIOError("FileMap: Attempting to read file out of bounds.");
    const uint8_t *data = nullptr;
    if (bytesize > 0) {
        if (!mFile)
            throwTiffError("TIFF, rebaseToParent: entry has no file");
        data = mFile->getData(uint32_t(moved), uint32_t(bytesize));
    }
    data_offset = uint32_t(moved);
    parent_offset = 0;
    mData = data;
    mOwnData.reset();
}

TiffEntryBE::TiffEntryBE(const FileMap *file, uint32_t offset, uint32_t parentOffset)
    : TiffEntry(file, offset, parentOffset, true)
{
}

uint32_t TiffEntryBE::getInt(uint32_t index) const
{
    if (type == TIFF_SHORT)
        return getShort(index);
    if (!(type == TIFF_LONG || type == TIFF_OFFSET || type == TIFF_BYTE || type == TIFF_UNDEFINED ||
          type == TIFF_RATIONAL || type == TIFF_SRATIONAL))
        throwTiffError("TIFF, getInt: Wrong type %u encountered. Expected Long, Offset or Undefined on 0x%x", type, tag);
    if (!inBounds(index, 4))
        throwTiffError("TIFF, getInt: Trying to read out of bounds");
    return read32(uint64_t(index) * 4);
}

uint16_t TiffEntryBE::getShort(uint32_t index) const
{
    if (type == TIFF_BYTE) {
        if (!inBounds(index, 1))
            throwTiffError("TIFF, getByte: Trying to read out of bounds");
        return getData()[index];
    }
    return TiffEntry::getShort(index);
}

void TiffEntryBE::replaceData(const uint8_t *bytes, uint32_t n)
{
    if (kTiffTypeShift[type] != 0)
        throwTiffError("TIFF, Unable to set data on byteswapped platforms (unsupported)");
    TiffEntry::replaceData(bytes, n);
}

} // namespace RawSpeed
