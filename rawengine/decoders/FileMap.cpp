#include "rawengine/decoders/FileMap.h"

#include "rawengine/decoders/RawExceptions.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace RawSpeed {

FileMap::FileMap(uint32_t size)
{
    if (size == 0)
        throwIOError("Filemap of 0 bytes not possible");
    allocate(size);
}

void FileMap::allocate(uint32_t size)
{
    const size_t bytes = size_t(size) + kSpare;
    mBuffer = static_cast<uint8_t *>(::operator new(bytes, std::align_val_t(16), std::nothrow));
    if (!mBuffer)
        throwIOError("Not enough memory to open file.");
    std::memset(mBuffer, 0, bytes);
    mData = mBuffer;
    mSize = size;
    mReadAhead = kSpare;
    mOwner = true;
}

FileMap::FileMap(const uint8_t *data, uint32_t size, uint32_t readAhead)
    : mData(data), mSize(size), mReadAhead(readAhead)
{
}

FileMap::FileMap(const FileMap *parent, uint32_t offset)
{
    if (!parent->isValid(offset))
        throwIOError("FileMap: Attempting to read file out of bounds.");
    mData = parent->getData(offset, 1);
    mSize = parent->mSize - offset;
    mReadAhead = parent->mReadAhead;
}

FileMap::FileMap(const FileMap *parent, uint32_t offset, uint32_t count)
{
    if (count == 0)
        throwIOError("FileMap: Trying to get a zero sized buffer?!");
    const uint64_t end = uint64_t(offset) + count;
    if (offset < parent->mBase || end > parent->mSize)
        throwIOError("FileMap: Attempting to read file out of bounds.");
    mData = parent->getData(offset, count);
    mSize = count;
    // What the parent may read after its end is still readable after ours.
    const uint64_t behind = uint64_t(parent->mSize) + parent->mReadAhead - end;
    mReadAhead = uint32_t(std::min<uint64_t>(behind, kSpare));
}

std::unique_ptr<FileMap> FileMap::rebasedView(const FileMap *parent, uint32_t parentOffset, uint32_t count,
                                              uint32_t base)
{
    if (uint64_t(base) + count > 0xFFFFFFFFull)
        throwIOError("FileMap: Attempting to read file out of bounds.");
    FileMap inner(parent, parentOffset, count);
    std::unique_ptr<FileMap> map(new FileMap());
    map->mData = inner.mData;
    map->mReadAhead = inner.mReadAhead;
    map->mBase = base;
    map->mSize = base + count;
    return map;
}

FileMap::~FileMap()
{
    if (mOwner)
        ::operator delete(mBuffer, std::align_val_t(16));
}

bool FileMap::isValid(uint32_t offset, uint32_t count) const
{
    if (count == 0 || offset < mBase || offset >= mSize)
        return false;
    return uint64_t(offset) + count - 1 < uint64_t(mSize) + mReadAhead;
}

const uint8_t *FileMap::getData(uint32_t offset, uint32_t count) const
{
    if (count == 0)
        throwIOError("FileMap: Trying to get a zero sized buffer?!");
    if (!isValid(offset, count))
        throwIOError("FileMap: Attempting to read file out of bounds.");
    return mData + (offset - mBase);
}

} // namespace RawSpeed
