#include "rawengine/decoders/ByteStream.h"

#include "rawengine/decoders/DecoderCommon.h"
#include "rawengine/decoders/FileMap.h"
#include "rawengine/decoders/RawExceptions.h"

namespace RawSpeed {

ByteStream::ByteStream(const FileMap *file, uint32_t offset)
{
    if (offset >= file->getSize())
        throwIOError("FileMap: Attempting to read file out of bounds.");
    mSize = file->getSize() - offset;
    mData = file->getData(offset, mSize);
}

ByteStream::ByteStream(const FileMap *file, uint32_t offset, uint32_t count)
    : mData(file->getData(offset, count)), mSize(count)
{
}

ByteStream::ByteStream(const uint8_t *data, uint32_t size) : mData(data), mSize(size) {}

uint32_t ByteStream::getInt()
{
    if (uint64_t(mOff) + 4 > mSize)
        throwIOError("getInt:Out of buffer read");
    const uint32_t v = get4LE(mData + mOff);
    mOff += 4;
    return v;
}

uint16_t ByteStream::getShort()
{
    if (uint64_t(mOff) + 2 > mSize)
        throwIOError("getShort: Out of buffer read");
    const uint16_t v = get2LE(mData + mOff);
    mOff += 2;
    return v;
}

uint8_t ByteStream::getByte()
{
    if (mOff >= mSize)
        throwIOError("getByte:Out of buffer read");
    return mData[mOff++];
}

void ByteStream::skipBytes(uint32_t n)
{
    if (uint64_t(mOff) + n > mSize)
        throwIOError("Skipped out of buffer");
    mOff += n;
}

void ByteStream::setAbsoluteOffset(uint32_t offset)
{
    if (offset >= mSize)
        throwIOError("setAbsoluteOffset:Offset set out of buffer");
    mOff = offset;
}

void ByteStream::popOffset()
{
    if (mStack.empty())
        throwIOError("Pop Offset: Stack empty");
    mOff = mStack.back();
    mStack.pop_back();
}

} // namespace RawSpeed
