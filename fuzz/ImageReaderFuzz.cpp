// Photo files are outside input: whatever bytes arrive, the reader gives an
// image or an error code, never a crash, a hang or a read out of bounds.

#include "platform/document/ZNDocImageReader.h"

#include <QtCore/QByteArray>
#include <QtCore/QSize>
#include <QtGui/QImage>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QImage image;
    // Scaled, as thumbnails and previews are read, and at full size.
    ZNDocDecodeImageData(bytes, QSize(160, 160), image);
    ZNDocDecodeImageData(bytes, QSize(), image);
    return 0;
}
