#include "rawengine/builder/ZNRawHalveImage.h"

#include <cstddef>

void znrawHalveImage16(int width, int height, uint16_t *buffer, int channels)
{
    if (!buffer || width < 2 || height < 2 || channels < 1)
        return;
    const int outW = width / 2, outH = height / 2;
    const size_t in = size_t(width) * size_t(channels);
    // Every output sample lies at or before the four it is made of, so the
    // halving can run front to back over one buffer.
    for (int y = 0; y < outH; ++y) {
        const uint16_t *r0 = buffer + size_t(2 * y) * in;
        const uint16_t *r1 = r0 + in;
        uint16_t *out = buffer + size_t(y) * size_t(outW) * size_t(channels);
        for (int x = 0; x < outW; ++x) {
            for (int c = 0; c < channels; ++c) {
                const size_t a = size_t(2 * x) * size_t(channels) + size_t(c);
                const size_t b = a + size_t(channels);
                out[size_t(x) * size_t(channels) + size_t(c)] =
                    uint16_t((uint32_t(r0[a]) + r0[b] + r1[a] + r1[b]) >> 2);
            }
        }
    }
}
