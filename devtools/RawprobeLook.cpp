// rawprobe --lut LOOK IN OUT.png: applies a .cube (or, by its suffix, .3dl)
// look to the 8-bit RGB pixels of an image with the engine's lookup table
// and writes the result as a PNG, for looking at a look by eye.

#include "rawengine/processing/ZNRawLutReaders.h"

#include <QtCore/QFile>
#include <QtGui/QImage>

#include <cstdio>
#include <memory>

int rawprobeApplyLook(const char *lookPath, const char *inPath, const char *outPath)
{
    QFile file(QString::fromLocal8Bit(lookPath));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", lookPath);
        return 1;
    }
    QByteArray data = file.readAll();
    const bool is3dl = file.fileName().endsWith(QLatin1String(".3dl"), Qt::CaseInsensitive);
    ZNRaw3DLut *lut = is3dl ? static_cast<ZNRaw3DLut *>(new ZNRawLut3DL) : new ZNRawLutCUBE;
    std::unique_ptr<ZNRaw3DLut, void (*)(ZNRaw3DLut *)> owner(lut, [](ZNRaw3DLut *l) { l->Release(); });
    if (!lut->load(data) || !lut->build()) {
        std::fprintf(stderr, "%s is not a look table the engine reads\n", lookPath);
        return 1;
    }
    QImage image(QString::fromLocal8Bit(inPath));
    if (image.isNull()) {
        std::fprintf(stderr, "cannot read the image %s\n", inPath);
        return 1;
    }
    image = image.convertToFormat(QImage::Format_RGB888);
    // Rows of a QImage are padded to 4 bytes; the table maps packed pixels,
    // so go row by row.
    for (int y = 0; y < image.height(); ++y)
        lut->map(image.scanLine(y), image.width(), 1);
    if (!image.save(QString::fromLocal8Bit(outPath), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", outPath);
        return 1;
    }
    std::printf("%d x %d through a %d-point table -> %s\n", image.width(), image.height(), lut->dim(), outPath);
    return 0;
}
