// Mip levels of a layer's base pixels.
//
// One mutex guards the base, the kept levels and what each render id got
// last; levels are made outside it (a subclass may decode from a file), and
// a level made from a base that was replaced meanwhile is made again.
// Every kept level and the base hold a source identity number, so graphs
// built from the same level at different times share their cached tiles.

#include "platform/qtcore/services/render/ZNCoreStackMips.h"

#include "platform/core/ZNImage.h"
#include "platform/qtcore/services/render/ZNCoreImagePrivate.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace {

constexpr size_t kMaxLevels = 4;

int cvDepth(int depth) { return depth == 8 ? CV_8U : depth == 16 ? CV_16U : CV_32F; }

cv::Mat view(ZNImageRef image)
{
    return cv::Mat(ZNImageGetHeight(image), ZNImageGetWidth(image),
                   CV_MAKETYPE(cvDepth(ZNImageGetDepth(image)), ZNImageGetNumPlanes(image)),
                   ZNImageLockBuffer(image), size_t(ZNImageGetRowBytes(image)));
}

qint64 imageBytes(ZNImageRef image) { return qint64(ZNImageGetRowBytes(image)) * ZNImageGetHeight(image); }

// round(side x mag), at least one pixel.
int32_t levelSide(int32_t side, double mag)
{
    return int32_t(std::max(1.0, std::min(std::round(side * mag), 1.0e9)));
}

// A new image like base, with other bounds.
int createLike(ZNImageRef base, const ZNRect &bounds, ZNImageRef *out)
{
    ZNImageCreateParams params;
    if (const int rc = ZNImageGetCreateParams(base, &params))
        return rc;
    params.bounds = bounds;
    return ZNImageCreateWithParams3(params, out);
}

} // namespace

class ZNCoreStackMipsPrivate
{
public:
    struct Level {
        ZNSize size;
        ZNImageRef image = nullptr;  // retained, holds a source serial
        quint64 lastUse = 0;
    };
    using Given = std::tuple<quint64, int32_t, int32_t>;  // generation, width, height

    std::mutex mutex;
    ZNImageRef base = nullptr;  // retained, holds a source serial
    quint64 generation = 0;
    quint64 clock = 0;
    std::vector<Level> levels;
    std::map<QString, Given> given;

    // Under the lock.
    void dropLevels()
    {
        for (Level &level : levels) {
            ZNCoreRender::releaseSourceSerial(level.image);
            ZNImageRelease(level.image);
        }
        levels.clear();
    }
    void setBase(ZNImageRef image)
    {
        dropLevels();
        if (base) {
            ZNCoreRender::releaseSourceSerial(base);
            ZNImageRelease(base);
        }
        base = image ? ZNImageRetain(image) : nullptr;
        if (base)
            ZNCoreRender::acquireSourceSerial(base);
        ++generation;
    }
    // Keeps image as a level unless it would break the limits (a few
    // levels, together at most twice the base's bytes); the least recently
    // used ones make room.
    void keep(const ZNSize &size, ZNImageRef image)
    {
        const qint64 limit = 2 * imageBytes(base);
        const qint64 bytes = imageBytes(image);
        if (bytes > limit)
            return;
        auto total = [this] {
            qint64 sum = 0;
            for (const Level &level : levels)
                sum += imageBytes(level.image);
            return sum;
        };
        while (!levels.empty() && (levels.size() >= kMaxLevels || total() + bytes > limit)) {
            auto oldest = std::min_element(levels.begin(), levels.end(),
                                           [](const Level &a, const Level &b) { return a.lastUse < b.lastUse; });
            ZNCoreRender::releaseSourceSerial(oldest->image);
            ZNImageRelease(oldest->image);
            levels.erase(oldest);
        }
        ZNCoreRender::acquireSourceSerial(image);
        levels.push_back(Level{size, ZNImageRetain(image), ++clock});
    }
};

ZNCoreStackMips::ZNCoreStackMips(ZNImageRef base) : mD(std::make_unique<ZNCoreStackMipsPrivate>())
{
    mD->setBase(base);
}

ZNCoreStackMips::~ZNCoreStackMips()
{
    std::lock_guard<std::mutex> lock(mD->mutex);
    mD->setBase(nullptr);
}

bool ZNCoreStackMips::hasPixels() const
{
    std::lock_guard<std::mutex> lock(mD->mutex);
    return mD->base != nullptr;
}

ZNImageRef ZNCoreStackMips::baseImage() const
{
    std::lock_guard<std::mutex> lock(mD->mutex);
    return mD->base;
}

ZNRect ZNCoreStackMips::baseRect() const
{
    std::lock_guard<std::mutex> lock(mD->mutex);
    return mD->base ? ZNImageGetBounds(mD->base) : ZNRect{};
}

int ZNCoreStackMips::imageForMag(const QString &renderID, double mag, ZNImageRef *outImage, bool *outChanged)
{
    if (!outImage)
        return 1026;
    *outImage = nullptr;
    if (outChanged)
        *outChanged = false;
    if (!(mag > 0) || !std::isfinite(mag))
        return 1005;

    ZNImageRef image = nullptr;
    quint64 generation = 0;
    // A level made while the base changed is made again; after a few
    // tries the caller gets the last one made, as it is.
    for (int attempt = 0; attempt < 3 && !image; ++attempt) {
        ZNSize size;
        {
            std::lock_guard<std::mutex> lock(mD->mutex);
            if (!mD->base)
                return 1005;
            generation = mD->generation;
            const ZNRect b = ZNImageGetBounds(mD->base);
            size = ZNSize{levelSide(b.width, mag), levelSide(b.height, mag)};
            if (size.width == b.width && size.height == b.height) {
                image = ZNImageRetain(mD->base);
                break;
            }
            for (auto &level : mD->levels) {
                if (level.size == size) {
                    level.lastUse = ++mD->clock;
                    image = ZNImageRetain(level.image);
                    break;
                }
            }
            if (image)
                break;
        }
        ZNImageRef made = nullptr;
        if (const int rc = createNewEntry(mag, &made))
            return rc;
        if (!made)
            return 1005;
        std::lock_guard<std::mutex> lock(mD->mutex);
        if (mD->generation != generation && attempt < 2) {
            ZNImageRelease(made);
            continue;
        }
        generation = mD->generation;
        // Another thread may have made the same level meanwhile.
        for (auto &level : mD->levels) {
            if (level.size == size) {
                level.lastUse = ++mD->clock;
                image = ZNImageRetain(level.image);
                break;
            }
        }
        if (image) {
            ZNImageRelease(made);
        } else {
            if (mD->base)
                mD->keep(size, made);
            image = made;
        }
    }

    std::lock_guard<std::mutex> lock(mD->mutex);
    const ZNCoreStackMipsPrivate::Given now{generation, ZNImageGetWidth(image), ZNImageGetHeight(image)};
    auto it = mD->given.find(renderID);
    const bool changed = it == mD->given.end() || it->second != now;
    mD->given[renderID] = now;
    if (outChanged)
        *outChanged = changed;
    *outImage = image;
    return 0;
}

int ZNCoreStackMips::reload(ZNImageRef base)
{
    std::lock_guard<std::mutex> lock(mD->mutex);
    mD->setBase(base);
    return 0;
}

int ZNCoreStackMips::rotate(int quarterTurns)
{
    const int turns = ((quarterTurns % 4) + 4) % 4;
    ZNImageRef base = nullptr;
    {
        std::lock_guard<std::mutex> lock(mD->mutex);
        if (!mD->base)
            return turns == 0 ? 0 : 1005;
        if (turns == 0)
            return 0;
        base = ZNImageRetain(mD->base);
    }
    const ZNRect b = ZNImageGetBounds(base);
    const ZNRect bounds = turns == 2 ? b : ZNRect{b.x, b.y, b.height, b.width};
    ZNImageRef turned = nullptr;
    int rc = createLike(base, bounds, &turned);
    if (!rc) {
        cv::Mat from = view(base), to = view(turned);
        cv::rotate(from, to, turns == 1 ? cv::ROTATE_90_CLOCKWISE
                             : turns == 2 ? cv::ROTATE_180
                                          : cv::ROTATE_90_COUNTERCLOCKWISE);
        ZNImageUnlockBuffer(turned);
        ZNImageUnlockBuffer(base);
        std::lock_guard<std::mutex> lock(mD->mutex);
        mD->setBase(turned);
        ZNImageRelease(turned);
    }
    ZNImageRelease(base);
    return rc;
}

int ZNCoreStackMips::createNewEntry(double mag, ZNImageRef *outImage)
{
    if (!outImage)
        return 1026;
    *outImage = nullptr;
    ZNImageRef base = nullptr;
    {
        std::lock_guard<std::mutex> lock(mD->mutex);
        if (!mD->base)
            return 1005;
        base = ZNImageRetain(mD->base);
    }
    const ZNRect b = ZNImageGetBounds(base);
    const ZNRect bounds{b.x, b.y, levelSide(b.width, mag), levelSide(b.height, mag)};
    ZNImageRef level = nullptr;
    int rc = createLike(base, bounds, &level);
    if (!rc) {
        try {
            cv::Mat from = view(base), to = view(level);
            cv::resize(from, to, to.size(), 0, 0, mag < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
        } catch (const cv::Exception &e) {
            rc = e.code == cv::Error::StsNoMem ? 1003 : 1002;
        }
        ZNImageUnlockBuffer(level);
        ZNImageUnlockBuffer(base);
        if (rc) {
            ZNImageRelease(level);
            level = nullptr;
        }
    }
    ZNImageRelease(base);
    *outImage = level;
    return rc;
}
