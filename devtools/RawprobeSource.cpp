// rawprobe --source [--data DIR] OUTDIR FILE...: runs each file through the
// engine's raw source creation (with the camera support data of DIR, the
// build's own by default) and prints the crop, origin, levels, white
// balance, exposure bias and colour matrix; the calibrated mosaic of the
// crop goes to OUTDIR/<file name>.mosaic.png as a 16-bit grey PNG.

#include "RawprobeCommon.h"

#include "rawengine/camera/ZNRawFileSupport.h"
#include "rawengine/core/ZNRawImage.h"
#include "rawengine/processing/ZNRawSource.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QImage>

#include <cstdio>
#include <cstring>

namespace {

int sourceProbe(const QString &outDir, const char *path)
{
    std::printf("== %s\n", path);
    ZNRawFileSupport support;
    if (!rawprobeDecode(support, path))
        return 1;
    ZNRawImage image;
    ZNRawSource *source = rawprobeCreateSource(image, support);
    if (!source)
        return 1;
    const ZNRawImage::Levels &lv = image.levels();
    std::printf("buffer %d x %d, black %d, white %d (%d bits)\n", source->width(), source->height(), lv.black,
                lv.white, lv.bits);
    std::printf("crop %d x %d at (%d, %d), active area t%d l%d b%d r%d\n", image.width(), image.height(), lv.crop.cropX,
                lv.crop.cropY, lv.crop.top, lv.crop.left, lv.crop.bottom, lv.crop.right);
    std::printf("origin (%d, %d), %s\n", source->originX(), source->originY(), lv.xtrans ? "X-Trans" : "Bayer");
    float r, g, b;
    image.wbCoef(r, g, b);
    std::printf("white balance %.4f %.4f %.4f, exposure bias %.4f\n", r, g, b, image.exposureBias());
    float m[3][3];
    image.colorMatrix(m);
    std::printf("matrix (%s):\n", lv.matrixName.isEmpty() ? "identity" : qPrintable(lv.matrixName));
    for (const auto &row : m)
        std::printf("  %9.5f %9.5f %9.5f\n", row[0], row[1], row[2]);

    int rc = 0;
    auto *tile = static_cast<const uint16_t *>(source->rect(0, 0, image.width(), image.height()));
    if (tile) {
        QImage png(image.width(), image.height(), QImage::Format_Grayscale16);
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(png.scanLine(y), tile + qsizetype(y) * image.width(), size_t(image.width()) * 2);
        const QString out = QDir(outDir).filePath(QFileInfo(QString::fromLocal8Bit(path)).fileName()
                                                  + QStringLiteral(".mosaic.png"));
        if (png.save(out, "PNG")) {
            std::printf("mosaic: %s\n", qPrintable(out));
        } else {
            std::printf("cannot write %s\n", qPrintable(out));
            rc = 1;
        }
        source->release(const_cast<uint16_t *>(tile));
    } else {
        rc = 1;
    }
    source->Release();
    return rc;
}

} // namespace

int rawprobeSource(int argc, char **argv)
{
    QString dir;
    const int first = rawprobeDataOption(argc, argv, dir);
    if (argc < first + 2) {
        std::fprintf(stderr, "usage: rawprobe --source [--data DIR] OUTDIR FILE...\n");
        return 2;
    }
    if (!rawprobeLoadCameraData(dir))
        return 2;
    const QString outDir = QString::fromLocal8Bit(argv[first]);
    int rc = 0;
    for (int i = first + 1; i < argc; ++i)
        rc |= sourceProbe(outDir, argv[i]);
    return rc;
}
