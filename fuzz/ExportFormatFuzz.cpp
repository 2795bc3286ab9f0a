// JPEG 2000 and JPEG XL files are outside input like any photo: whatever
// bytes arrive, their readers give pixels or an error code, never a crash,
// a hang, an allocation past the size cap or a read out of bounds. The
// first byte picks how the bytes are read (full, header only, reduced for
// a preview, metadata boxes); the rest is the file.

#include "platform/document/ZNImageFormatExportPrivate.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    ZNDocDecodeRequest request;
    request.threads = 1;
    request.headerOnly = (mode & 3) == 1;
    if ((mode & 3) == 2) {
        request.boxWidth = 16 + (mode >> 2);
        request.boxHeight = 16 + (mode >> 2);
    }
    if ((mode & 3) == 3) {
        std::string exif, xmp;
        ZNImageFormatExport::jxlMetadataBoxes(data, size, &exif, &xmp);
        return 0;
    }
    const QByteArray head = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(std::min<size_t>(size, 256)));
    const ZNDocFileKind kind = ZNImageFormatExport::detectKind(head);
    // Both decoders see every input: the signature check is part of what is
    // tested.
    if (kind != ZNDocFileKind::Jxl)
        ZNImageFormatExport::decodeJp2(data, size, request);
    if (kind != ZNDocFileKind::Jp2)
        ZNImageFormatExport::decodeJxl(data, size, request);
    return 0;
}
