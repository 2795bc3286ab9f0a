#include "rawengine/processing/ZNRawGradientSmooth.h"

#include "rawengine/processing/ZNRawMosaic.h"

#include <cmath>
#include <cstdlib>

ZNRawGradientSmooth::ZNRawGradientSmooth() = default;

ZNRawGradientSmooth::~ZNRawGradientSmooth() = default;

void *ZNRawGradientSmooth::rect(int x, int y, int w, int h)
{
    if (w <= 0 || h <= 0 || !source())
        return nullptr;
    constexpr int m = kMargin;
    const int ww = w + 2 * m;
    // Two samples per pixel: the mosaic and the debayer's green.
    auto *in = static_cast<std::uint16_t *>(source()->rect(x - m, y - m, ww, h + 2 * m));
    if (!in)
        return nullptr;
    enter();
    auto *out = static_cast<std::uint16_t *>(allocate(w, h, 1, 2));
    if (!out) {
        release(in);
        leave();
        return nullptr;
    }
    const std::ptrdiff_t s = std::ptrdiff_t(2) * ww;
    bool stopped = false;
    for (int j = 0; j < h; ++j) {
        if (cancelled()) {
            stopped = true;
            break;
        }
        const std::uint16_t *p = in + (j + m) * s + 2 * m;
        std::uint16_t *o = out + std::ptrdiff_t(w) * j;
        for (int i = 0; i < w; ++i) {
            const std::uint16_t *q = p + 2 * i;
            if (!mBayer || znraw::bayerColor(x + i, y + j) == znraw::kGreen) {
                o[i] = q[1];
                continue;
            }
            const int v = q[0], g = q[1];
            const std::ptrdiff_t offs[4] = {-2 * s, 2 * s, -4, 4};
            const std::ptrdiff_t mids[4] = {-s, s, -2, 2};
            float sum = 0.0f, weight = 0.0f;
            for (int k = 0; k < 4; ++k) {
                const std::uint16_t *n = q + offs[k];
                const float grad = 1.0f + float(std::abs(v - n[0]) + std::abs(g - n[1])
                                                + 2 * std::abs(q[mids[k] + 1] - (g + n[1]) / 2));
                const float wk = 1.0f / (grad * grad);
                sum += wk * float(n[0] - n[1]);
                weight += wk;
            }
            const float diff = 0.5f * float(v - g) + 0.5f * (sum / weight);
            o[i] = ZNRawBase::pin16u(static_cast<long>(std::lround(float(v) - diff)));
        }
    }
    release(in);
    leave();
    if (stopped && cancelled()) {
        release(out);
        return nullptr;
    }
    return out;
}
