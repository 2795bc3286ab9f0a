#include "rawengine/processing/ZNRawMosaic.h"

#include "rawengine/core/ZNRawDebug.h"

namespace znraw {

void *fixHotPixelTile(ZNRawFilter &owner, ZNRawFilter *source, int x, int y, int w, int h)
{
    znrawDebug() << "Fixing hotpixels";
    if (!source || w <= 0 || h <= 0)
        return nullptr;
    const int ww = w + 5;
    auto *in = static_cast<const std::uint16_t *>(source->rect(x - 2, y - 2, ww, h + 5));
    if (!in)
        return nullptr;
    auto *out = static_cast<std::uint16_t *>(owner.allocate(w, h, 1, 2));
    if (!out) {
        owner.release(const_cast<std::uint16_t *>(in));
        return nullptr;
    }
    const bool *flag = owner.cancelPtr();
    bool stopped = false;
    for (int j = 0; j < h; ++j) {
        if (ZNRawBase::flagSet(flag)) {
            stopped = true;
            break;
        }
        const std::uint16_t *p = in + std::ptrdiff_t(j + 2) * ww + 2;
        std::uint16_t *o = out + std::ptrdiff_t(j) * w;
        for (int i = 0; i < w; ++i)
            o[i] = hotPixelValue(p + i, ww);
    }
    owner.release(const_cast<std::uint16_t *>(in));
    if (stopped && ZNRawBase::flagSet(flag)) {
        owner.release(out);
        return nullptr;
    }
    return out;
}

} // namespace znraw
