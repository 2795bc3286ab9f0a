// Photo files are outside input: whatever bytes arrive, the readers give an
// image or an error code, never a crash, a hang or a read out of bounds.

#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNImage.h"
#include "platform/corefoundation/CFData.h"
#include "platform/document/ZNDocImageReader.h"
#include "platform/document/ZNImageFormatRead.h"

#include <QtCore/QByteArray>
#include <QtCore/QSize>
#include <QtGui/QImage>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The display reader, scaled as thumbnails and previews are read, and at
    // full size.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QImage image;
    ZNDocDecodeImageData(bytes, QSize(160, 160), image);
    ZNDocDecodeImageData(bytes, QSize(), image);

    // The document reader, in the depth the file stores, with its profile.
    CFDataRef cfData = CFDataCreate(nullptr, data, CFIndex(size));
    ZNImageRef pixels = nullptr;
    ZNColorProfileRef profile = nullptr;
    ZNImageFormatCreateImageFromData2(cfData, kZNImageFormatTypeUnknown, nullptr, &pixels, &profile);
    ZNImageRelease(pixels);
    ZNColorProfileRelease(profile);
    CFRelease(cfData);
    return 0;
}
