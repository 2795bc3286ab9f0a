#include "rawengine/decoders/BitReaders.h"

#include "rawengine/decoders/FileMap.h"

namespace RawSpeed {

BitPumpMSB32::BitPumpMSB32(const FileMap *file, uint32_t offset, uint32_t size)
    : MsbPump(file->getData(offset, size), size)
{
}

} // namespace RawSpeed
