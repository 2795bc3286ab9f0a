// rawprobe --demosaic [--data DIR] [--hot] OUTDIR FILE...: renders each file
// through the raw source, the simple debayer, the gradient smoothing and the
// chroma filter in bands on all cores (hot-pixel cleaning with --hot), then
// applies the camera white balance and a plain 2.2 gamma for viewing and
// writes OUTDIR/<file name>.demosaic.png (8-bit RGB). Prints the time of
// the three filters.

#include "RawprobeCommon.h"

#include "rawengine/camera/ZNRawFileSupport.h"
#include "rawengine/core/ZNRawImage.h"
#include "rawengine/processing/ZNRawBandRender.h"
#include "rawengine/processing/ZNRawChroma.h"
#include "rawengine/processing/ZNRawGradientSmooth.h"
#include "rawengine/processing/ZNRawSimpleDebayer.h"
#include "rawengine/processing/ZNRawSource.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QImage>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

int demosaicProbe(const QString &outDir, const char *path, bool hot)
{
    std::printf("== %s\n", path);
    ZNRawFileSupport support;
    if (!rawprobeDecode(support, path))
        return 1;
    ZNRawImage image;
    ZNRawSource *source = rawprobeCreateSource(image, support);
    if (!source)
        return 1;
    const bool bayer = !image.levels().xtrans;
    ZNRawSimpleDebayer debayer;
    ZNRawGradientSmooth smooth;
    ZNRawChroma chroma;
    debayer.setSource(source);
    debayer.setIsBayer(bayer);
    debayer.setRemoveHotPixels(hot);
    smooth.setSource(&debayer);
    smooth.setIsBayer(bayer);
    chroma.setSource(&smooth);
    chroma.setRawSource(source);
    chroma.setIsBayer(bayer);
    chroma.setRemoveHotPixels(hot);

    const int w = image.width(), h = image.height();
    const int threads = int(std::max(1u, std::thread::hardware_concurrency()));
    const auto start = std::chrono::steady_clock::now();
    const std::vector<std::uint16_t> rgb = znraw::renderBands(chroma, w, h, threads, bayer ? 2 : 6);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    source->Release();
    if (rgb.empty()) {
        std::printf("rendering failed\n");
        return 1;
    }
    std::printf("%d x %d %s, %d threads: %.1f ms, %.1f MP/s\n", w, h, bayer ? "Bayer" : "X-Trans", threads,
                seconds * 1e3, double(w) * h / seconds / 1e6);

    float wb[3];
    image.wbCoef(wb[0], wb[1], wb[2]);
    std::array<std::uint8_t, 65536> gamma;
    for (int v = 0; v < 65536; ++v)
        gamma[size_t(v)] = std::uint8_t(std::lround(255.0 * std::pow(v / 65535.0, 1.0 / 2.2)));
    QImage png(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        uchar *row = png.scanLine(y);
        const std::uint16_t *in = rgb.data() + std::size_t(y) * w * 3;
        for (int i = 0; i < w * 3; ++i)
            row[i] = gamma[size_t(std::min(65535.0f, std::round(in[i] * wb[i % 3])))];
    }
    const QString out =
        QDir(outDir).filePath(QFileInfo(QString::fromLocal8Bit(path)).fileName() + QStringLiteral(".demosaic.png"));
    if (!png.save(out, "PNG")) {
        std::printf("cannot write %s\n", qPrintable(out));
        return 1;
    }
    std::printf("image: %s\n", qPrintable(out));
    return 0;
}

} // namespace

int rawprobeDemosaic(int argc, char **argv)
{
    QString dir = QStringLiteral(RAWPROBE_DATA_DIR);
    int first = 2;
    bool hot = false;
    for (;;) {
        if (argc > first + 1 && std::strcmp(argv[first], "--data") == 0) {
            dir = QString::fromLocal8Bit(argv[first + 1]);
            first += 2;
        } else if (argc > first && std::strcmp(argv[first], "--hot") == 0) {
            hot = true;
            ++first;
        } else {
            break;
        }
    }
    if (argc < first + 2) {
        std::fprintf(stderr, "usage: rawprobe --demosaic [--data DIR] [--hot] OUTDIR FILE...\n");
        return 2;
    }
    if (!rawprobeLoadCameraData(dir))
        return 2;
    const QString outDir = QString::fromLocal8Bit(argv[first]);
    int rc = 0;
    for (int i = first + 1; i < argc; ++i)
        rc |= demosaicProbe(outDir, argv[i], hot);
    return rc;
}
