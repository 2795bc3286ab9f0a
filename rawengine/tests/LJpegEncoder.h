#pragma once

// A small lossless-JPEG encoder for tests: one Huffman table in which every
// difference size has a 5-bit code, any predictor, 1 to 4 components,
// optional restart interval.

#include <cstdint>
#include <vector>

namespace ljpegtest {

inline std::vector<uint8_t> encode(const std::vector<uint16_t> &samples, uint32_t width, uint32_t height,
                                   uint32_t comps, uint32_t bits, uint32_t predictor, uint32_t restart = 0)
{
    std::vector<uint8_t> out = {0xFF, 0xD8};
    auto put16 = [&](uint32_t v) {
        out.push_back(uint8_t(v >> 8));
        out.push_back(uint8_t(v));
    };
    // DHT: 17 codes of length 5 for sizes 0..16.
    out.insert(out.end(), {0xFF, 0xC4});
    put16(2 + 17 + 17);
    out.push_back(0x00);
    for (int i = 0; i < 16; ++i)
        out.push_back(i == 4 ? 17 : 0);
    for (int i = 0; i <= 16; ++i)
        out.push_back(uint8_t(i));
    out.insert(out.end(), {0xFF, 0xC3});
    put16(8 + 3 * comps);
    out.push_back(uint8_t(bits));
    put16(height);
    put16(width);
    out.push_back(uint8_t(comps));
    for (uint32_t c = 0; c < comps; ++c)
        out.insert(out.end(), {uint8_t(c + 1), 0x11, 0});
    if (restart) {
        out.insert(out.end(), {0xFF, 0xDD});
        put16(4);
        put16(restart);
    }
    out.insert(out.end(), {0xFF, 0xDA});
    put16(6 + 2 * comps);
    out.push_back(uint8_t(comps));
    for (uint32_t c = 0; c < comps; ++c)
        out.insert(out.end(), {uint8_t(c + 1), 0x00});
    out.insert(out.end(), {uint8_t(predictor), 0, 0});

    uint64_t acc = 0;
    int nbits = 0;
    auto flushByte = [&](uint8_t b) {
        out.push_back(b);
        if (b == 0xFF)
            out.push_back(0);
    };
    auto putBits = [&](uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) {
            acc = (acc << 1) | ((v >> i) & 1);
            if (++nbits == 8) {
                flushByte(uint8_t(acc));
                acc = 0;
                nbits = 0;
            }
        }
    };
    auto padToByte = [&] {
        while (nbits)
            putBits(1, 1);
    };
    const int32_t initial = 1 << (bits - 1);
    auto at = [&](uint32_t x, uint32_t y, uint32_t c) { return int32_t(samples[(size_t(y) * width + x) * comps + c]); };
    uint32_t mcus = 0, rstNo = 0;
    bool firstLine = true, restartPixel = true;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            if (restart && mcus == restart) {
                padToByte();
                out.insert(out.end(), {0xFF, uint8_t(0xD0 + (rstNo++ & 7))});
                mcus = 0;
                firstLine = restartPixel = true;
            }
            for (uint32_t c = 0; c < comps; ++c) {
                int32_t pred;
                if (restartPixel)
                    pred = initial;
                else if (firstLine)
                    pred = x ? at(x - 1, y, c) : at(x, y - 1, c);
                else if (x == 0)
                    pred = at(x, y - 1, c);
                else {
                    const int32_t ra = at(x - 1, y, c), rb = at(x, y - 1, c), rc = at(x - 1, y - 1, c);
                    switch (predictor) {
                    case 1: pred = ra; break;
                    case 2: pred = rb; break;
                    case 3: pred = rc; break;
                    case 4: pred = ra + rb - rc; break;
                    case 5: pred = ra + ((rb - rc) >> 1); break;
                    case 6: pred = rb + ((ra - rc) >> 1); break;
                    default: pred = (ra + rb) >> 1; break;
                    }
                }
                int32_t diff = int16_t(uint16_t(at(x, y, c) - pred));
                uint32_t ssss = 0;
                if (diff == -32768) {
                    ssss = 16;
                } else {
                    for (uint32_t m = diff < 0 ? -diff : diff; m; m >>= 1)
                        ++ssss;
                }
                putBits(ssss, 5);
                if (ssss && ssss < 16)
                    putBits(uint32_t(diff < 0 ? diff + (1 << ssss) - 1 : diff), int(ssss));
            }
            restartPixel = false;
            ++mcus;
        }
        firstLine = false;
    }
    padToByte();
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

} // namespace ljpegtest
