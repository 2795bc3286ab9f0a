// Arbitrary bytes through the engine's raw file support: the bytes become a
// file in memory (a tmpfs folder) named like a DNG, so that every input also
// takes the DNG checks, then parseFile, decodeFile and modelProperty for
// every name the DNG branch answers (each re-parses the file's TIFF tree).
// After a successful decode the raw source is made (levels, crop, pattern
// phase, calibration in place) and its first tile read.

#include "rawengine/camera/ZNRawFileSupport.h"
#include "rawengine/core/ZNRawImage.h"
#include "rawengine/processing/ZNRawSource.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

std::string gDir;

bool writeFile(const std::string &path, const void *data, size_t size)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

const char *const kDngNames[] = {
    "BaselineExposure", "BaselineNoise",    "NoiseProfile",       "AnalogBalance",      "CalibrationIlluminant1",
    "CalibrationIlluminant2", "ColorMatrix1", "ColorMatrix2",     "ForwardMatrix1",     "ForwardMatrix2",
    "CameraCalibration1", "CameraCalibration2", "DefaultScale",   "DefaultCropOrigin",  "DefaultCropSize",
    "ActiveArea",       "WhiteLevel",
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    char pattern[] = "/dev/shm/rawfilefuzz-XXXXXX";
    char fallback[] = "/tmp/rawfilefuzz-XXXXXX";
    const char *dir = mkdtemp(pattern);
    if (!dir)
        dir = mkdtemp(fallback);
    if (!dir)
        std::abort();
    gDir = dir;
    // A camera list with one listed and one refused camera, and an empty
    // properties file: enough for every branch of the parse.
    const char xml[] = "<Cameras><Camera make=\"Canon\" model=\"EOS D30\"/>"
                       "<Camera make=\"Acme\" model=\"Beta\" supported=\"no\"/></Cameras>";
    const char json[] = "[]";
    if (!writeFile(gDir + "/cameras.xml", xml, sizeof xml - 1) || !writeFile(gDir + "/properties.jsn", json, 2)
        || !writeFile(gDir + "/iso.jsn", json, 2))
        std::abort();
    const QString base = QString::fromStdString(gDir);
    if (!ZNRawFileSupport::loadCameraSupportFiles(base + QStringLiteral("/cameras.xml"),
                                                  base + QStringLiteral("/properties.jsn"),
                                                  base + QStringLiteral("/iso.jsn"), false))
        std::abort();
    std::atexit([] {
        for (const char *name : {"/cameras.xml", "/properties.jsn", "/iso.jsn", "/input.dng"})
            ::unlink((gDir + name).c_str());
        ::rmdir(gDir.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string path = gDir + "/input.dng";
    if (!writeFile(path, data, size))
        return 0;
    bool cancel = false;
    ZNRawFileSupport support;
    support.setCancelPtr(&cancel);
    bool decoded = false;
    if (support.parseFile(QString::fromStdString(path)))
        decoded = support.decodeFile();
    if (decoded) {
        ZNRawImage image;
        ZNRawSource *source = nullptr;
        try {
            source = image.createRawSource(&support);
        } catch (const std::runtime_error &) {
            // The raw image's own errors (an empty buffer) are the caller's.
        }
        if (source) {
            source->setCancelPtr(&cancel);
            const int w = std::clamp(image.width(), 1, 64), h = std::clamp(image.height(), 1, 64);
            source->release(source->rect(0, 0, w, h));
            source->Release();
        }
    }
    for (const char *name : kDngNames)
        support.modelProperty(QString::fromLatin1(name), false);
    double scale[3], offset[3];
    support.getNoiseProfileFromISO(100, scale, offset);
    return 0;
}
