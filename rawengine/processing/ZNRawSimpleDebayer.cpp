#include "rawengine/processing/ZNRawSimpleDebayer.h"

#include "rawengine/builder/ZNRawProxyBuilder.h"
#include "rawengine/processing/ZNRawMosaic.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

ZNRawSimpleDebayer::ZNRawSimpleDebayer() = default;

ZNRawSimpleDebayer::~ZNRawSimpleDebayer() = default;

void ZNRawSimpleDebayer::setupTransforms(ZNRawProxyBuilder *builder)
{
    if (builder)
        mHotPixels = builder->removeHotPixels();
}

namespace {

std::uint16_t roundPin(float v)
{
    return ZNRawBase::pin16u(static_cast<long>(std::lround(v)));
}

} // namespace

void *ZNRawSimpleDebayer::rect(int x, int y, int w, int h)
{
    if (w <= 0 || h <= 0 || !source())
        return nullptr;
    constexpr int m = kMargin;
    const int ww = w + 2 * m, wh = h + 2 * m;
    const bool cleanHot = mBayer && mHotPixels;
    auto *in = static_cast<std::uint16_t *>(cleanHot ? znraw::fixHotPixelTile(*this, source(), x - m, y - m, ww, wh)
                                                     : source()->rect(x - m, y - m, ww, wh));
    if (!in)
        return nullptr;
    enter();
    auto *out = static_cast<std::uint16_t *>(allocate(w, h, 2, 2));
    // Bayer: the horizontal and vertical gradients of every window pixel
    // that a 3 x 3 neighbourhood of an output pixel touches.
    std::int32_t *grad = nullptr;
    if (out && mBayer)
        grad = static_cast<std::int32_t *>(allocate(ww, wh, 2, 4));
    if (!out || (mBayer && !grad)) {
        release(grad);
        release(out);
        release(in);
        leave();
        return nullptr;
    }

    const std::ptrdiff_t s = ww;
    bool stopped = false;
    if (mBayer) {
        for (int r = m - 1; r <= h + m && !stopped; ++r) {
            if (cancelled()) {
                stopped = true;
                break;
            }
            const std::uint16_t *p = in + r * s;
            std::int32_t *g = grad + 2 * r * s;
            for (int c = m - 1; c <= w + m; ++c) {
                const int v2 = 2 * p[c];
                g[2 * c] = std::abs(p[c - 1] - p[c + 1]) + std::abs(v2 - p[c - 2] - p[c + 2]);
                g[2 * c + 1] = std::abs(p[c - s] - p[c + s]) + std::abs(v2 - p[c - 2 * s] - p[c + 2 * s]);
            }
        }
    }

    for (int j = 0; j < h && !stopped; ++j) {
        if (cancelled()) {
            stopped = true;
            break;
        }
        const int r = j + m;
        const std::uint16_t *p = in + r * s;
        std::uint16_t *o = out + std::ptrdiff_t(2) * w * j;
        for (int i = 0; i < w; ++i) {
            const int c = i + m;
            const std::uint16_t v = p[c];
            o[2 * i] = v;
            const std::uint8_t colour = znraw::mosaicColor(mBayer, x + i, y + j);
            if (colour == znraw::kGreen) {
                o[2 * i + 1] = v;
                continue;
            }
            if (mBayer) {
                const float corr2 = 2.0f * v;
                const float gh = 0.5f * (p[c - 1] + p[c + 1]) + 0.25f * (corr2 - p[c - 2] - p[c + 2]);
                const float gv = 0.5f * (p[c - s] + p[c + s]) + 0.25f * (corr2 - p[c - 2 * s] - p[c + 2 * s]);
                double sh = 1.0, sv = 1.0;
                for (int dr = -1; dr <= 1; ++dr) {
                    const std::int32_t *g = grad + 2 * ((r + dr) * s + c);
                    for (int dc = -1; dc <= 1; ++dc) {
                        sh += g[2 * dc];
                        sv += g[2 * dc + 1];
                    }
                }
                const double wh2 = 1.0 / (sh * sh), wv2 = 1.0 / (sv * sv);
                o[2 * i + 1] = roundPin(float((wh2 * gh + wv2 * gv) / (wh2 + wv2)));
            } else {
                float sum = 0.0f, weight = 0.0f;
                for (int dr = -1; dr <= 1; ++dr) {
                    for (int dc = -1; dc <= 1; ++dc) {
                        if ((dr == 0 && dc == 0) || znraw::mosaicColor(false, x + i + dc, y + j + dr) != znraw::kGreen)
                            continue;
                        const std::ptrdiff_t off = dr * s + dc;
                        const float gr = float(std::abs(p[c + off] - p[c - off]) + std::abs(v - p[c + 2 * off]));
                        const float wgt = 1.0f / (1.0f + gr);
                        sum += wgt * p[c + off];
                        weight += wgt;
                    }
                }
                o[2 * i + 1] = weight > 0.0f ? roundPin(sum / weight) : v;
            }
        }
    }

    release(grad);
    release(in);
    leave();
    if (stopped && cancelled()) {
        release(out);
        return nullptr;
    }
    return out;
}
