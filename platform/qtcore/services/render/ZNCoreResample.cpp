// Bilinear affine resampling for the geometric filters, straight from any
// pixel layout the engine meets (its own float buffers, or a source's 8,
// 16 or 32-bit grey or RGB pixels with or without alpha) to premultiplied
// float RGBA. Reading a 16-bit photo directly saves turning every needed
// pixel into 16 bytes of float first; the loop is the engine's own, so it
// runs on the tile's thread without reaching for OpenCV's pool.

#include "platform/qtcore/services/render/ZNCoreFilterTile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kFractionBits = 5;  // 1/32 pixel, as OpenCV's remap
constexpr int kFractions = 1 << kFractionBits;

// The four weights (top left, top right, bottom left, bottom right) of
// every pair of fractions, as OpenCV computes its bilinear table.
struct WeightTable {
    std::array<std::array<float, 4>, kFractions * kFractions> w;
    WeightTable()
    {
        for (int fy = 0; fy < kFractions; ++fy) {
            for (int fx = 0; fx < kFractions; ++fx) {
                const float ax = float(fx) / kFractions, ay = float(fy) / kFractions;
                w[size_t(fy * kFractions + fx)] = {(1 - ay) * (1 - ax), (1 - ay) * ax, ay * (1 - ax), ay * ax};
            }
        }
    }
};

const WeightTable &weights()
{
    static const WeightTable table;
    return table;
}

template <typename T>
constexpr float unitScale()
{
    if constexpr (sizeof(T) == 1)
        return 1.0f / 255;
    else if constexpr (sizeof(T) == 2)
        return 1.0f / 65535;
    else
        return 1.0f;
}

// Accumulates w x the premultiplied pixel at p. Without alpha the colours
// are summed in the source's units (scaled once at the end) and the alpha
// is the weight of the pixels present.
template <typename T, int C, bool A, bool P>
inline void add(const T *p, float w, float acc[4])
{
    if constexpr (!A) {
        acc[0] += w * float(p[0]);
        if constexpr (C == 3) {
            acc[1] += w * float(p[1]);
            acc[2] += w * float(p[2]);
        }
        acc[3] += w;
    } else if constexpr (P) {
        acc[0] += w * float(p[0]);
        if constexpr (C == 3) {
            acc[1] += w * float(p[1]);
            acc[2] += w * float(p[2]);
        }
        acc[3] += w * float(p[C]);
    } else {
        constexpr float k = unitScale<T>();
        const float a = float(p[C]) * k;
        const float wa = w * a;
        acc[0] += wa * float(p[0]);
        if constexpr (C == 3) {
            acc[1] += wa * float(p[1]);
            acc[2] += wa * float(p[2]);
        }
        acc[3] += wa;
    }
}

template <typename T, int C, bool A, bool P>
inline void store(const float acc[4], float *o)
{
    constexpr float k = unitScale<T>();
    // Premultiplied float buffers are already in units.
    constexpr float colourScale = (A && P) ? 1.0f : k;
    if constexpr (C == 3) {
        o[0] = acc[0] * colourScale;
        o[1] = acc[1] * colourScale;
        o[2] = acc[2] * colourScale;
    } else {
        o[0] = o[1] = o[2] = acc[0] * colourScale;
    }
    o[3] = (A && P) ? acc[3] * k : acc[3];
}

#if defined(__SSE2__)
// Four samples from p as floats (for RGB the fourth is the next pixel's
// first, ignored).
inline __m128 loadFour(const float *p) { return _mm_loadu_ps(p); }
inline __m128 loadFour(const uint16_t *p)
{
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p));
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(v, _mm_setzero_si128()));
}
inline __m128 loadFour(const uint8_t *p)
{
    int32_t bytes;
    std::memcpy(&bytes, p, 4);
    const __m128i zero = _mm_setzero_si128();
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero));
}
#endif

template <typename T, int C, bool A, bool P>
void resample(const ZNCoreRender::PixelSource &src, const double *m, cv::Mat &dst, const ZNRect &dstRect)
{
    const auto &table = weights().w;
    const int64_t W = src.rect.width, H = src.rect.height;
    const int stride = src.stride;
    const auto row = [&](int64_t y) { return reinterpret_cast<const T *>(src.first + y * src.rowBytes); };
    for (int y = 0; y < dstRect.height; ++y) {
        // Pixel centres, minus half a pixel for OpenCV's index convention.
        const double py = double(dstRect.y) + y + 0.5;
        const double bx = m[1] * py + m[2] - 0.5;
        const double by = m[4] * py + m[5] - 0.5;
        float *o = dst.ptr<float>(y);
        for (int x = 0; x < dstRect.width; ++x, o += 4) {
            const double px = double(dstRect.x) + x + 0.5;
            // Far outside the source every position reads transparent black.
            const double sx = std::clamp(m[0] * px + bx, -1.0e7, 1.0e7);
            const double sy = std::clamp(m[3] * px + by, -1.0e7, 1.0e7);
            const int qx = cvRound(sx * kFractions), qy = cvRound(sy * kFractions);
            const int64_t lx = int64_t(qx >> kFractionBits) - src.rect.x;  // arithmetic shift: floor
            const int64_t ly = int64_t(qy >> kFractionBits) - src.rect.y;
            const auto &w = table[size_t(((qy & (kFractions - 1)) << kFractionBits) | (qx & (kFractions - 1)))];
            float acc[4] = {0, 0, 0, 0};
            if (lx >= 0 && ly >= 0 && lx + 1 < W && ly + 1 < H) {
                const T *p0 = row(ly) + lx * stride;
                const T *p2 = row(ly + 1) + lx * stride;
#if defined(__SSE2__)
                // The same sums, four samples at a time. Reading four
                // samples of a three-sample pixel reaches one past it: not
                // at the last pixel of the buffer.
                if constexpr (C == 3 && (!A || P)) {
                    if (stride >= 4 || lx + 2 < W || ly + 2 < H) {
                        __m128 sum = _mm_mul_ps(loadFour(p0), _mm_set1_ps(w[0]));
                        sum = _mm_add_ps(sum, _mm_mul_ps(loadFour(p0 + stride), _mm_set1_ps(w[1])));
                        sum = _mm_add_ps(sum, _mm_mul_ps(loadFour(p2), _mm_set1_ps(w[2])));
                        sum = _mm_add_ps(sum, _mm_mul_ps(loadFour(p2 + stride), _mm_set1_ps(w[3])));
                        _mm_storeu_ps(o, _mm_mul_ps(sum, _mm_set1_ps(A ? 1.0f : unitScale<T>())));
                        if constexpr (!A)
                            o[3] = 1.0f;  // every neighbour is there
                        continue;
                    }
                }
#endif
                add<T, C, A, P>(p0, w[0], acc);
                add<T, C, A, P>(p0 + stride, w[1], acc);
                add<T, C, A, P>(p2, w[2], acc);
                add<T, C, A, P>(p2 + stride, w[3], acc);
                if constexpr (!A)
                    acc[3] = 1.0f;  // every neighbour is there
            } else if (lx >= -1 && ly >= -1 && lx < W && ly < H) {
                // At the edge: the neighbours outside are transparent.
                for (int n = 0; n < 4; ++n) {
                    const int64_t nx = lx + (n & 1), ny = ly + (n >> 1);
                    if (nx >= 0 && ny >= 0 && nx < W && ny < H)
                        add<T, C, A, P>(row(ny) + nx * stride, w[size_t(n)], acc);
                }
            }
            store<T, C, A, P>(acc, o);
        }
    }
}

template <typename T>
void resampleDepth(const ZNCoreRender::PixelSource &src, const double *m, cv::Mat &dst, const ZNRect &dstRect)
{
    if (src.colours == 3) {
        if (!src.alpha)
            resample<T, 3, false, false>(src, m, dst, dstRect);
        else if (src.premultiplied)
            resample<T, 3, true, true>(src, m, dst, dstRect);
        else
            resample<T, 3, true, false>(src, m, dst, dstRect);
    } else {
        if (!src.alpha)
            resample<T, 1, false, false>(src, m, dst, dstRect);
        else if (src.premultiplied)
            resample<T, 1, true, true>(src, m, dst, dstRect);
        else
            resample<T, 1, true, false>(src, m, dst, dstRect);
    }
}

} // namespace

ZNCoreRender::PixelSource ZNCoreRender::pixelSourceOf(const cv::Mat &pixels, const ZNRect &rect)
{
    PixelSource s;
    if (isEmpty(rect) || pixels.empty())
        return s;
    s.first = pixels.data;
    s.rowBytes = int64_t(pixels.step[0]);
    s.rect = rect;
    return s;
}

void ZNCoreRender::resampleAffine(const PixelSource &src, const double inv[6], cv::Mat &dst, const ZNRect &dstRect)
{
    if (src.empty()) {
        dst.setTo(cv::Scalar::all(0));
        return;
    }
    switch (src.depth) {
    case 8: resampleDepth<uint8_t>(src, inv, dst, dstRect); break;
    case 16: resampleDepth<uint16_t>(src, inv, dst, dstRect); break;
    default: resampleDepth<float>(src, inv, dst, dstRect); break;
    }
}
