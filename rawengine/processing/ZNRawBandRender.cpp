#include "rawengine/processing/ZNRawBandRender.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace znraw {

int bandHeight(int height, int threads, int align)
{
    threads = std::max(threads, 1);
    align = std::max(align, 1);
    return align * ((height / threads) / align);
}

std::vector<std::uint16_t> renderBands(ZNRawFilter &filter, int w, int h, int threads, int align)
{
    if (w <= 0 || h <= 0)
        return {};
    threads = std::max(threads, 1);
    int band = bandHeight(h, threads, align);
    // Fewer rows than bands: one band of everything.
    if (band == 0) {
        threads = 1;
        band = h;
    }
    std::vector<std::uint16_t> out(std::size_t(w) * h * 3);
    std::vector<char> ok(std::size_t(threads), 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        const int y = band * t;
        const int rows = t == threads - 1 ? h - y : band;
        workers.emplace_back([&, t, y, rows] {
            auto *tile = static_cast<std::uint16_t *>(filter.rect(0, y, w, rows));
            if (!tile)
                return;
            std::memcpy(out.data() + std::size_t(y) * w * 3, tile, std::size_t(rows) * w * 3 * 2);
            filter.release(tile);
            ok[std::size_t(t)] = 1;
        });
    }
    for (std::thread &t : workers)
        t.join();
    if (std::find(ok.begin(), ok.end(), 0) != ok.end())
        return {};
    return out;
}

} // namespace znraw
