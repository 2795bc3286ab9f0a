#pragma once

// Helpers of the benchmarks that write photos through our document layer
// and hand the same pixels to a command-line tool: a flat document of an
// image, one save of it, the 8-bit PPM most tools read, and the photo and
// tiny image the comparisons start from.

#include "platform/core/ZNImage.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNDocURLPath.h"
#include "platform/document/ZNImageFormatOptions.h"
#include "platform/document/ZNImageFormatRead.h"
#include "platform/document/ZNImageFormatWrite.h"

#include <QtCore/QFile>
#include <QtCore/QString>

#include <cstdint>
#include <vector>

namespace bench {

// A one-image document at 300 ppi; one reference for the caller.
inline ZNDocRef docOf(ZNImageRef image)
{
    ZNDocRef doc = ZNDocCreateWithParams(ZNImageGetBounds(image), 2, ZNImageGetDepth(image),
                                         ZNImageGetNumPlanes(image), 1, 300.0, 300.0);
    ZNDocSetCompositeImage(doc, image);
    return doc;
}

// The photo of a file at width x height, as read (one reference); null
// when the file does not read.
inline ZNImageRef photoAt(const QString &path, int32_t width, int32_t height)
{
    ZNDocRef photo = nullptr;
    if (ZNImageFormatCreateDocFromFile(path, nullptr, nullptr, &photo) != 0)
        return nullptr;
    ZNImageRef image = ZNImageFormatCreateThumbnailFromImage(ZNDocGetCompositeOrFirstLayerImage(photo), width, height);
    ZNDocRelease(photo);
    return image;
}

// A 16 x 16 8-bit RGB image (one reference): the tools' runs on a file
// this small time their start-up.
inline ZNImageRef tinyImage()
{
    ZNImageRef tiny = nullptr;
    ZNImageCreateWithParams2(ZNRect{0, 0, 16, 16}, 8, 3, kZNImageModelRGB, &tiny);
    return tiny;
}

inline int save(ZNDocRef doc, const QString &path, int type, int quality = 90, int threads = 0)
{
    ZNImageFormatOptionsRef options = ZNImageFormatOptionsCreate();
    ZNImageFormatOptionsSetJpegQuality(options, quality);
    ZNImageFormatOptionsSetThreadCount(options, threads);
    CFURLRef url = ZNDocCreateURLForPath(path);
    const int code = ZNImageFormatSaveDoc(url, type, options, doc, nullptr);
    CFRelease(url);
    ZNImageFormatOptionsRelease(options);
    return code;
}

inline int save(ZNImageRef image, const QString &path, int type)
{
    ZNDocRef doc = docOf(image);
    const int code = save(doc, path, type);
    ZNDocRelease(doc);
    return code;
}

inline bool writePpm(ZNImageRef image, const QString &path)
{
    const ZNRect bounds = ZNImageGetBounds(image);
    std::vector<uint8_t> rgb(size_t(bounds.width) * size_t(bounds.height) * 3);
    if (ZNImageRead(image, bounds, 0, 2, rgb.data(), 0) != 0)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QStringLiteral("P6\n%1 %2\n255\n").arg(bounds.width).arg(bounds.height).toLatin1());
    return file.write(reinterpret_cast<const char *>(rgb.data()), qint64(rgb.size())) == qint64(rgb.size());
}

} // namespace bench
