#include "rawengine/decoders/TiffContainer.h"

#include "rawengine/decoders/DecoderCommon.h"
#include "rawengine/decoders/FileMap.h"
#include "rawengine/decoders/RawExceptions.h"

namespace RawSpeed {

std::unique_ptr<TiffIFD> readTiffContainer(const FileMap *input, bool *littleEndianOut)
{
    if (input->getSize() < 16)
        throwTiffError("Not a TIFF file (size too small)");
    const uint8_t *d = input->getData(0, 16);
    bool littleEndian = true;
    if (d[0] == 'I' && d[1] == 'I') {
        if (d[2] != 0x2A && d[2] != 'R' && d[2] != 'U')
            throwTiffError("Not a TIFF file (magic 42)");
    } else if (d[0] == 'M' && d[1] == 'M') {
        littleEndian = false;
        if (d[3] != 0x2A && d[2] != 'O')
            throwTiffError("Not a TIFF file (magic 42)");
    } else {
        throwTiffError("Not a TIFF file (ID)");
    }
    if (littleEndianOut)
        *littleEndianOut = littleEndian;

    std::unique_ptr<TiffIFD> root(littleEndian ? new TiffIFD() : new TiffIFDBE());
    TiffParseContext ctx;
    uint32_t next = littleEndian ? get4LE(d + 4) : get4BE(d + 4);
    while (next) {
        std::unique_ptr<TiffIFD> ifd = TiffIFD::read(input, next, 0, littleEndian, &ctx);
        if (!ifd)
            break; // the chain leads back to an IFD read before
        next = ifd->getNextIFD();
        root->mSubIFD.push_back(std::move(ifd));
        if (root->mSubIFD.size() > kMaxTiffChainLength)
            throwTiffError("TIFF file has too many SubIFDs, probably broken");
    }
    return root;
}

} // namespace RawSpeed
