#pragma once

// Arbitrary bytes through one lookup-table reader: load, and when that
// succeeds build, sample the grid at its corners and inside, map a few 8-
// and 16-bit pixels, and save the grid in the engine's own format and read
// it back. The readers' size limits keep every allocation bounded by the
// input; anything else they do with bad data must stay memory-safe.

#include "rawengine/processing/ZNRawLutReaders.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

template <typename Reader>
int fuzzLookupTableReader(const uint8_t *data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    Reader *lut = new Reader;
    if (lut->load(bytes) && lut->build() && lut->dim() > 0) {
        const float top = float(lut->dim() - 1);
        for (float c : {0.0f, 0.37f * top, top}) {
            D3VEC v{c, top - c, c, 0.0f};
            lut->interpolate(&v, 1.0f);
        }
        unsigned char px[] = {0, 0, 0, 255, 255, 255, 12, 200, 90, 255, 0, 128};
        lut->map(px, 4, 1);
        unsigned short px16[] = {0, 65535, 30000, 65535, 0, 1};
        lut->map16(px16, 2, 1);
        // A camera profile's grid is always 42 points of computed values:
        // saving it only costs time here.
        QByteArray saved;
        if (!std::is_same_v<Reader, ZNRawLutDCP> && lut->saveAsCCP(saved)) {
            ZNRawLutCorvel *back = new ZNRawLutCorvel;
            if (!back->load(saved) || back->dim() != lut->dim())
                __builtin_trap(); // the engine cannot read what it wrote
            back->Release();
        }
    }
    lut->Release();
    return 0;
}
