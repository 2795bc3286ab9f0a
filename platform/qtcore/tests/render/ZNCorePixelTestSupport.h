#pragma once

// Shared helpers of the pixel-job and stack-render tests: owned images,
// small synthetic fixtures, a real photo as 16-bit base pixels, and pixel
// comparisons.

#include "platform/core/ZNImage.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNImageFormatRead.h"
#include "platform/qtcore/services/render/ZNCoreImage.h"
#include "platform/qtcore/services/stack/ZNCoreStackRefs.h"

#include <QtCore/QFileInfo>
#include <QtCore/QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct ZNImageReleaser {
    void operator()(ZNImageRef image) const { ZNImageRelease(image); }
};
using OwnedImage = std::unique_ptr<ZNImage, ZNImageReleaser>;

// A 16-bit RGB image (RGBA with alpha) whose samples come from value(x, y,
// plane).
inline OwnedImage makeImage16(int width, int height, bool alpha,
                              const std::function<uint16_t(int x, int y, int plane)> &value)
{
    const int planes = alpha ? 4 : 3;
    ZNImageRef image = nullptr;
    ZNImageCreateWithParams2(ZNRectMake(0, 0, width, height), 16, planes, kZNImageModelRGB, alpha ? 1 : 0, 0, &image);
    {
        ZNImageAccess access(image);
        for (int y = 0; y < height; ++y) {
            auto *row = reinterpret_cast<uint16_t *>(access.ReadWriteRow(y, 0, width));
            for (int x = 0; x < width; ++x)
                for (int p = 0; p < planes; ++p)
                    row[x * planes + p] = value(x, y, p);
        }
    }
    return OwnedImage(image);
}

// Values that differ from pixel to pixel and plane to plane.
inline OwnedImage makePattern16(int width, int height, bool alpha = false)
{
    return makeImage16(width, height, alpha, [](int x, int y, int p) {
        if (p == 3)
            return uint16_t(65535 - (x * 97 + y * 31) % 20000);
        return uint16_t((x * 613 + y * 1597 + p * 7919) % 65536);
    });
}

// The photo's pixels as 16-bit RGB, or null when the test data is absent.
inline OwnedImage loadPhoto16(const QString &relativePath)
{
    const QString path = QStringLiteral(HD_TESTDATA_DIR) + QLatin1Char('/') + relativePath;
    if (!QFileInfo::exists(path))
        return nullptr;
    ZNDocRef doc = nullptr;
    if (ZNImageFormatCreateDocFromFile(path, nullptr, nullptr, &doc) != 0)
        return nullptr;
    ZNImageRef pixels = ZNDocGetCompositeOrFirstLayerImage(doc);
    ZNImageRef base = nullptr;
    if (pixels)
        ZNImageCreateNormalizedCopy(pixels, 16, 0, &base);
    ZNDocRelease(doc);
    return OwnedImage(base);
}

// Plane p of pixel (x, y) of the bounds as a fraction of full scale.
inline double sampleAt(ZNImageRef image, int x, int y, int p)
{
    ZNImageAccess access(image);
    const uint8_t *row = access.ReadRow(y, x, 1);
    if (!row)
        return NAN;
    switch (ZNImageGetDepth(image)) {
    case 8: return row[p] / 255.0;
    case 16: return reinterpret_cast<const uint16_t *>(row)[p] / 65535.0;
    default: return reinterpret_cast<const float *>(row)[p];
    }
}

// Stores v, a fraction of full scale, as sample i of a row of depth 8,
// 16 or 32 (float).
inline void setSample(uint8_t *row, int i, int depth, double v)
{
    switch (depth) {
    case 8: row[i] = uint8_t(std::lround(v * 255)); break;
    case 16: reinterpret_cast<uint16_t *>(row)[i] = uint16_t(std::lround(v * 65535)); break;
    default: reinterpret_cast<float *>(row)[i] = float(v); break;
    }
}

// The largest difference of the colour planes (and of the transparency
// planes when both have one) in codes of the coarser depth; -1 when
// the sizes differ. Positions are compared from each image's origin.
inline double maxDifference(ZNImageRef a, ZNImageRef b)
{
    const ZNRect ra = ZNImageGetBounds(a);
    const ZNRect rb = ZNImageGetBounds(b);
    if (ra.width != rb.width || ra.height != rb.height)
        return -1;
    const int planes = std::min(ZNImageGetNumPlanes(a), ZNImageGetNumPlanes(b));
    const double scale = std::min(ZNImageGetDepth(a), ZNImageGetDepth(b)) == 8 ? 255.0 : 65535.0;
    double worst = 0;
    ZNImageAccess accessA(a);
    ZNImageAccess accessB(b);
    const auto sample = [](const uint8_t *row, int depth, int index) {
        switch (depth) {
        case 8: return row[index] / 255.0;
        case 16: return reinterpret_cast<const uint16_t *>(row)[index] / 65535.0;
        default: return double(reinterpret_cast<const float *>(row)[index]);
        }
    };
    const int da = ZNImageGetDepth(a), db = ZNImageGetDepth(b);
    const int pa = ZNImageGetNumPlanes(a), pb = ZNImageGetNumPlanes(b);
    for (int y = 0; y < ra.height; ++y) {
        const uint8_t *rowA = accessA.ReadRow(ra.y + y, ra.x, ra.width);
        const uint8_t *rowB = accessB.ReadRow(rb.y + y, rb.x, rb.width);
        for (int x = 0; x < ra.width; ++x)
            for (int p = 0; p < planes; ++p)
                worst = std::max(worst, std::fabs(sample(rowA, da, x * pa + p) - sample(rowB, db, x * pb + p)) * scale);
    }
    return worst;
}

// A graph source over the pixels (retained by the node).
inline ZNRef<ZNCoreImage> sourceNode(ZNImageRef pixels)
{
    ZNCoreImage *node = nullptr;
    ZNCoreImage::imageFromZNImage(pixels, &node);
    return ZNRef<ZNCoreImage>(node);
}

// A copy with every colour sample v turned into full scale - v.
inline OwnedImage invertedCopy(ZNImageRef image)
{
    const ZNRect b = ZNImageGetBounds(image);
    const bool alpha = ZNImageGetTransparency(image);
    ZNImageAccess access(image);
    return makeImage16(b.width, b.height, alpha, [&](int x, int y, int p) {
        const uint16_t v = reinterpret_cast<const uint16_t *>(access.ReadRow(b.y + y, b.x + x, 1))[p];
        return p == 3 ? v : uint16_t(65535 - v);
    });
}
