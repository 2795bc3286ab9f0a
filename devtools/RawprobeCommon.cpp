#include "RawprobeCommon.h"

#include "rawengine/builder/ZNRawProxyBuilder.h"
#include "rawengine/camera/ZNRawFileSupport.h"
#include "rawengine/core/ZNRawImage.h"
#include "rawengine/processing/ZNRawSource.h"

#include <cstdio>
#include <cstring>
#include <exception>

int rawprobeDataOption(int argc, char **argv, QString &dir)
{
    dir = QStringLiteral(RAWPROBE_DATA_DIR);
    if (argc > 3 && std::strcmp(argv[2], "--data") == 0) {
        dir = QString::fromLocal8Bit(argv[3]);
        return 4;
    }
    return 2;
}

bool rawprobeLoadCameraData(const QString &dir)
{
    if (ZNRawFileSupport::loadCameraSupportFiles(dir + QStringLiteral("/cameras.xml"),
                                                 dir + QStringLiteral("/camera_spec.jsn"),
                                                 dir + QStringLiteral("/iso_spec.jsn"), true))
        return true;
    std::fprintf(stderr, "cannot load the camera support data of %s\n", qPrintable(dir));
    return false;
}

bool rawprobeDecode(ZNRawFileSupport &support, const char *path)
{
    if (support.parseFile(QString::fromLocal8Bit(path)) && support.decodeFile())
        return true;
    std::printf("not decoded (status %d)\n", support.lastError());
    return false;
}

ZNRawSource *rawprobeCreateSource(ZNRawImage &image, ZNRawFileSupport &support)
{
    ZNRawSource *source = nullptr;
    try {
        source = image.createRawSource(&support);
    } catch (const std::exception &e) {
        std::printf("raw image error: %s\n", e.what());
        return nullptr;
    }
    if (!source)
        std::printf("no source, error %d\n", image.lastError());
    return source;
}

ZNRawProxyBuilder *rawprobeSetUpBuilder(ZNRawFileSupport &support)
{
    auto *builder = new ZNRawProxyBuilder;
    bool ok = false;
    try {
        ok = builder->setupSource(&support);
    } catch (const std::exception &e) {
        std::printf("raw image error: %s\n", e.what());
    }
    if (ok)
        return builder;
    // A failed set-up leaves the builder half written: only its error is
    // worth reading.
    std::printf("set-up failed, error %d\n", builder->lastError());
    builder->Release();
    return nullptr;
}
