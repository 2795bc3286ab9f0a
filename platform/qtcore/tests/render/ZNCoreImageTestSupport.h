#pragma once

// Helpers of the render engine's tests: filters and nodes in one call, and
// renders read back as OpenCV matrices.

#include "ZNCorePixelTestSupport.h"

#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/render/ZNCoreFilter.h"
#include "platform/qtcore/services/render/ZNCoreImage.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <initializer_list>
#include <utility>

using Params = std::initializer_list<std::pair<const char *, QVariant>>;

inline ZNRef<ZNCoreFilter> makeFilter(const QString &classID, Params params, std::initializer_list<ZNCoreImage *> inputs)
{
    PCModel::registerClasses();
    ZNCoreFilter *filter = nullptr;
    ZNCoreFilter::createWithClassID(classID, &filter);
    if (!filter)
        return {};
    for (const auto &[key, value] : params)
        filter->setValue(QLatin1String(key), value);
    int i = 0;
    for (ZNCoreImage *input : inputs)
        filter->setInputImage(i++, input);
    return ZNRef<ZNCoreFilter>(filter);
}

inline ZNRef<ZNCoreImage> filterNode(const QString &classID, Params params, std::initializer_list<ZNCoreImage *> inputs)
{
    ZNRef<ZNCoreFilter> filter = makeFilter(classID, params, inputs);
    ZNCoreImage *node = nullptr;
    ZNCoreImage::imageFromZNCoreFilter(filter.get(), &node);
    return ZNRef<ZNCoreImage>(node);
}

inline ZNCoreRenderOptions uncached(int threads = 0)
{
    ZNCoreRenderOptions options;
    options.useCache = false;
    options.threads = threads;
    return options;
}

// The float RGBA pixels of a rendered image (a copy).
inline cv::Mat matOf(ZNImageRef image)
{
    const ZNRect b = ZNImageGetBounds(image);
    cv::Mat view(b.height, b.width, CV_32FC4, ZNImageLockBuffer(image), size_t(ZNImageGetRowBytes(image)));
    cv::Mat copy = view.clone();
    ZNImageUnlockBuffer(image);
    return copy;
}

// Renders rect of node; an empty matrix when the render fails (its code in
// *outResult).
inline cv::Mat renderMat(const ZNCoreImage *node, const ZNRect &rect, const ZNCoreRenderOptions &options,
                         int *outResult = nullptr)
{
    ZNImageRef pixels = nullptr;
    const int rc = node->render(rect, options, &pixels);
    if (outResult)
        *outResult = rc;
    if (rc)
        return cv::Mat();
    cv::Mat m = matOf(pixels);
    ZNImageRelease(pixels);
    return m;
}

inline cv::Mat renderAll(const ZNCoreImage *node, const ZNCoreRenderOptions &options = uncached())
{
    return renderMat(node, node->extent(), options);
}

// A 16-bit RGB image as float RGBA, alpha 1 (what a source should give).
inline cv::Mat floatRGBA(ZNImageRef image16)
{
    const ZNRect b = ZNImageGetBounds(image16);
    cv::Mat view(b.height, b.width, CV_16UC3, ZNImageLockBuffer(image16), size_t(ZNImageGetRowBytes(image16)));
    cv::Mat f, rgba;
    view.convertTo(f, CV_32F, 1.0 / 65535);
    ZNImageUnlockBuffer(image16);
    cv::cvtColor(f, rgba, cv::COLOR_RGB2RGBA);
    return rgba;
}

inline double maxAbsDiff(const cv::Mat &a, const cv::Mat &b)
{
    if (a.size() != b.size() || a.type() != b.type())
        return -1;
    return cv::norm(a, b, cv::NORM_INF);
}

// The real 16-bit photo, or a synthetic pattern when the test data is absent.
inline OwnedImage photoOrPattern(int width = 290, int height = 442)
{
    OwnedImage photo = loadPhoto16(QStringLiteral("photos/libvips_sample_16bit.tif"));
    return photo ? std::move(photo) : makePattern16(width, height);
}

// A large image (crossing several tiles) with smooth areas and sharp edges.
inline OwnedImage largeTestImage(int width = 1300, int height = 900)
{
    return makeImage16(width, height, false, [](int x, int y, int p) {
        const bool square = ((x / 37) + (y / 53)) % 2 == 0;
        const double smooth = 0.5 + 0.4 * std::sin(x * 0.013 + p) * std::cos(y * 0.021 - p);
        return uint16_t(std::clamp(smooth * 65535.0 * (square ? 1.0 : 0.6), 0.0, 65535.0));
    });
}
