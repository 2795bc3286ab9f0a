#pragma once

// Helpers of the stack-render tests: a test renderer that inverts colours
// (registered for a stack item class for one test), and a render of a
// graph into 16-bit pixels.

#include "ZNCorePixelTestSupport.h"

#include "platform/qtcore/services/ZNCorePixelCreator.h"
#include "platform/qtcore/services/render/ZNCoreFilter.h"
#include "platform/qtcore/services/render/ZNCoreFilterTile.h"

#include <QtCore/QStringList>

// Colour samples c become alpha - c (premultiplied: the straight colours
// invert).
class InvertFilter : public ZNCoreFilter
{
public:
    explicit InvertFilter(const QString &classID) : ZNCoreFilter(classID) {}
    bool isIdentity() const override { return false; }
    int processTile(ZNCoreFilterTile &tile) const override
    {
        const cv::Mat in = tile.inputCovering(0, tile.rect);
        cv::Mat &out = tile.outputMat();
        for (int y = 0; y < tile.rect.height; ++y) {
            const float *i = in.ptr<float>(y);
            float *o = out.ptr<float>(y);
            for (int x = 0; x < tile.rect.width * 4; x += 4) {
                o[x + 0] = i[x + 3] - i[x + 0];
                o[x + 1] = i[x + 3] - i[x + 1];
                o[x + 2] = i[x + 3] - i[x + 2];
                o[x + 3] = i[x + 3];
            }
        }
        return 0;
    }
    ZNCoreFilter *copy() const override
    {
        auto *filter = new InvertFilter(classID());
        filter->copyStateFrom(*this);
        return filter;
    }
};

// Registers the inverting renderer for the classes while it lives.
class ScopedInvertRenderers
{
public:
    explicit ScopedInvertRenderers(const QStringList &classIDs) : mClassIDs(classIDs)
    {
        for (const QString &id : mClassIDs)
            ZNCoreFilter::registerRenderer(id, [](const QString &classID) { return new InvertFilter(classID); });
    }
    ~ScopedInvertRenderers()
    {
        for (const QString &id : mClassIDs)
            ZNCoreFilter::registerRenderer(id, nullptr);
    }

private:
    QStringList mClassIDs;
};

// The graph's pixels at 16 bits with transparency, origin at zero; null
// when the render fails.
inline OwnedImage renderPixels(ZNCoreImage *image, int threads = 0)
{
    ZNImageRef pixels = nullptr;
    if (!image || ZNCorePixelCreator::sharedInstance()->createRenderedImageSync(image, 2, threads, nullptr, nullptr,
                                                                              &pixels) != 0)
        return nullptr;
    return OwnedImage(pixels);
}
