// rawprobe --setup [--data DIR] FILE...: runs each file through the proxy
// builder's source set-up (with the camera support data of DIR, the
// build's own by default) and prints the builder state: camera, levels,
// crop, quad offsets, white balance and matrices. The raw source of the same
// file is created afterwards and its crop, origin and white balance printed
// beside, so that the two can be compared.

#include "rawengine/builder/ZNRawProxyBuilder.h"
#include "RawprobeCommon.h"

#include "rawengine/camera/ZNRawFileSupport.h"
#include "rawengine/core/ZNRawImage.h"
#include "rawengine/processing/ZNRawSource.h"

#include <cstdio>
#include <exception>

namespace {

int setupProbe(const char *path)
{
    std::printf("== %s\n", path);
    ZNRawFileSupport support;
    if (!rawprobeDecode(support, path))
        return 1;
    ZNRawProxyBuilder *builder = rawprobeSetUpBuilder(support);
    if (!builder)
        return 1;
    int fw, fh;
    builder->fullFrameSize(fw, fh);
    std::printf("camera \"%s\" \"%s\" (id %s), ISO %d, noise scale %.4f\n", qPrintable(builder->maker()),
                qPrintable(builder->model()), qPrintable(builder->altId()), builder->iso(), builder->noiseScale());
    std::printf("black %.0f, scale %.9g (x 65535 = %.6g), scaled white %.1f, pitch %d, frame %d bytes\n",
                builder->blackOffset(), builder->scale(), builder->scale() * 65535.0, builder->scaledWhitePoint(),
                builder->rowPitch(), builder->rawFrameSize());
    std::printf("crop %d x %d at (%d, %d), proxy %d x %d, %s\n", fw, fh, builder->cropX(), builder->cropY(),
                builder->width(), builder->height(), builder->isBayerLayout() ? "Bayer" : "X-Trans");
    int q[4];
    builder->quadOffsets(q);
    const int h = builder->rowPitch() / 2;
    std::printf("quad offsets:");
    const char *names[4] = {"red", "green", "green2", "blue"};
    for (int i = 0; i < 4; ++i)
        std::printf(" %s %d (%d, %d)", names[i], q[i], h ? q[i] % h : 0, h ? q[i] / h : 0);
    std::printf("\n");
    float r, g, b;
    builder->cameraWB(r, g, b);
    std::printf("white balance %.4f %.4f %.4f, exposure factor %.4f\n", r, g, b, builder->exposureFactor());
    const double *c = builder->xyzToCamera();
    std::printf("XYZ to camera:\n");
    for (int k = 0; k < 3; ++k)
        std::printf("  %9.5f %9.5f %9.5f\n", c[3 * k], c[3 * k + 1], c[3 * k + 2]);
    const float *m = builder->adjustments().colorMatrix;
    std::printf("develop matrix:\n");
    for (int k = 0; k < 3; ++k)
        std::printf("  %9.5f %9.5f %9.5f\n", m[3 * k], m[3 * k + 1], m[3 * k + 2]);
    const int32_t *t = builder->outputTable();
    std::printf("output table: %d %d %d %d %d\n", t[0], t[1024], t[4096], t[6144], t[8191]);
    builder->Release();

    // The raw source of the same file (it calibrates the samples, so it
    // comes second).
    ZNRawImage image;
    ZNRawSource *source = nullptr;
    try {
        source = image.createRawSource(&support);
    } catch (const std::exception &e) {
        std::printf("raw source: raw image error: %s\n", e.what());
        return 1;
    }
    if (!source) {
        std::printf("raw source: error %d\n", image.lastError());
        return 1;
    }
    const ZNRawImage::Levels &lv = image.levels();
    image.wbCoef(r, g, b);
    std::printf("raw source: crop %d x %d at (%d, %d), origin (%d, %d), black %d, %d bits, white balance %.4f %.4f %.4f\n",
                image.width(), image.height(), lv.crop.cropX, lv.crop.cropY, source->originX(), source->originY(),
                lv.black, lv.bits, r, g, b);
    source->Release();
    return 0;
}

} // namespace

int rawprobeSetup(int argc, char **argv)
{
    QString dir;
    const int first = rawprobeDataOption(argc, argv, dir);
    if (argc < first + 1) {
        std::fprintf(stderr, "usage: rawprobe --setup [--data DIR] FILE...\n");
        return 2;
    }
    if (!rawprobeLoadCameraData(dir))
        return 2;
    int rc = 0;
    for (int i = first; i < argc; ++i)
        rc |= setupProbe(argv[i]);
    return rc;
}
