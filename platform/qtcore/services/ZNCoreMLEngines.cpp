#include "platform/qtcore/services/ZNCoreMLEngines.h"

#include "platform/core/ZNParallel.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

// The hot loops are written over fixed 64-sample blocks so that the compiler
// vectorises them; the tile worker is built twice (AVX2 with FMA, and the
// baseline) and the loader picks the one the processor runs.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
#define HD_SIMD_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define HD_SIMD_CLONES
#endif
#define HD_INLINE inline __attribute__((always_inline))

namespace {

constexpr int kPatch = 8;
constexpr int kCoefs = kPatch * kPatch;

struct Basis {
    // dct[u][i]: orthonormal DCT-II, frequency u at sample i.
    float dct[kPatch][kPatch];
    // Kaiser window (beta 2) of a block, for the aggregation weights.
    float window[kCoefs];
    Basis()
    {
        for (int u = 0; u < kPatch; ++u)
            for (int i = 0; i < kPatch; ++i)
                dct[u][i] = float((u == 0 ? std::sqrt(1.0 / kPatch) : std::sqrt(2.0 / kPatch)) *
                                  std::cos((2 * i + 1) * u * M_PI / (2.0 * kPatch)));
        auto besselI0 = [](double x) {
            double sum = 1.0, term = 1.0;
            for (int k = 1; k < 30; ++k) {
                term *= (x / (2.0 * k)) * (x / (2.0 * k));
                sum += term;
            }
            return sum;
        };
        const double beta = 2.0;
        double w1[kPatch];
        for (int i = 0; i < kPatch; ++i) {
            const double r = 2.0 * i / (kPatch - 1) - 1.0;
            w1[i] = besselI0(beta * std::sqrt(1.0 - r * r)) / besselI0(beta);
        }
        for (int i = 0; i < kPatch; ++i)
            for (int j = 0; j < kPatch; ++j)
                window[i * kPatch + j] = float(w1[i] * w1[j]);
    }
};

const Basis &basis()
{
    static const Basis b;
    return b;
}

// 2-D DCT of every 8x8 block whose top-left corner lies in the rectangle
// [x0, x0 + cw) x [y0, y0 + ch) of plane; block (x, y) goes to
// out[((y - y0) * cw + (x - x0)) * 64], coefficient u * 8 + v (u vertical).
HD_INLINE void blockTransforms(const cv::Mat &plane, int x0, int y0, int cw, int ch, float *out, const Basis &b)
{
    // Horizontal pass for the rows the blocks need, then the vertical one.
    const int rows = ch + kPatch - 1;
    std::vector<float> horiz(size_t(rows) * cw * kPatch);
    for (int r = 0; r < rows; ++r) {
        const float *src = plane.ptr<float>(y0 + r) + x0;
        float *dst = horiz.data() + size_t(r) * cw * kPatch;
        for (int x = 0; x < cw; ++x) {
            float acc[kPatch] = {};
            for (int j = 0; j < kPatch; ++j) {
                const float s = src[x + j];
                for (int v = 0; v < kPatch; ++v)
                    acc[v] += b.dct[v][j] * s;
            }
            std::memcpy(dst + x * kPatch, acc, sizeof acc);
        }
    }
    for (int y = 0; y < ch; ++y) {
        for (int x = 0; x < cw; ++x) {
            float *__restrict dst = out + (size_t(y) * cw + x) * kCoefs;
            const float *col = horiz.data() + (size_t(y) * cw + x) * kPatch;
            const size_t stride = size_t(cw) * kPatch;
            for (int u = 0; u < kPatch; ++u) {
                float acc[kPatch] = {};
                for (int i = 0; i < kPatch; ++i) {
                    const float c = b.dct[u][i];
                    const float *row = col + i * stride;
                    for (int v = 0; v < kPatch; ++v)
                        acc[v] += c * row[v];
                }
                for (int v = 0; v < kPatch; ++v)
                    dst[u * kPatch + v] = acc[v];
            }
        }
    }
}

HD_INLINE void inverseBlock(const float *__restrict coef, float *__restrict pixels, const Basis &b)
{
    float t[kCoefs];
    for (int i = 0; i < kPatch; ++i) {
        float acc[kPatch] = {};
        for (int u = 0; u < kPatch; ++u) {
            const float c = b.dct[u][i];
            for (int v = 0; v < kPatch; ++v)
                acc[v] += c * coef[u * kPatch + v];
        }
        for (int v = 0; v < kPatch; ++v)
            t[i * kPatch + v] = acc[v];
    }
    for (int i = 0; i < kPatch; ++i) {
        float acc[kPatch] = {};
        for (int v = 0; v < kPatch; ++v) {
            const float c = t[i * kPatch + v];
            for (int j = 0; j < kPatch; ++j)
                acc[j] += c * b.dct[v][j];
        }
        for (int j = 0; j < kPatch; ++j)
            pixels[i * kPatch + j] = acc[j];
    }
}

HD_INLINE float distance64(const float *a, const float *b)
{
    float acc[8] = {};
    for (int i = 0; i < kCoefs; i += 8)
        for (int k = 0; k < 8; ++k) {
            const float d = a[i + k] - b[i + k];
            acc[k] += d * d;
        }
    return ((acc[0] + acc[1]) + (acc[2] + acc[3])) + ((acc[4] + acc[5]) + (acc[6] + acc[7]));
}

// Orthonormal Haar transform along the group (n a power of two) of n
// 64-coefficient vectors.
HD_INLINE void haarForward(float *g, int n, float *tmp)
{
    const float s = float(M_SQRT1_2);
    for (int len = n; len > 1; len /= 2) {
        const int half = len / 2;
        for (int k = 0; k < half; ++k) {
            const float *a = g + (2 * k) * kCoefs;
            const float *c = g + (2 * k + 1) * kCoefs;
            float *lo = tmp + k * kCoefs;
            float *hi = tmp + (half + k) * kCoefs;
            for (int i = 0; i < kCoefs; ++i) {
                lo[i] = (a[i] + c[i]) * s;
                hi[i] = (a[i] - c[i]) * s;
            }
        }
        std::memcpy(g, tmp, sizeof(float) * len * kCoefs);
    }
}

HD_INLINE void haarInverse(float *g, int n, float *tmp)
{
    const float s = float(M_SQRT1_2);
    for (int len = 2; len <= n; len *= 2) {
        const int half = len / 2;
        for (int k = 0; k < half; ++k) {
            const float *lo = g + k * kCoefs;
            const float *hi = g + (half + k) * kCoefs;
            float *a = tmp + (2 * k) * kCoefs;
            float *c = tmp + (2 * k + 1) * kCoefs;
            for (int i = 0; i < kCoefs; ++i) {
                a[i] = (lo[i] + hi[i]) * s;
                c[i] = (lo[i] - hi[i]) * s;
            }
        }
        std::memcpy(g, tmp, sizeof(float) * len * kCoefs);
    }
}

struct StageConfig {
    bool wiener = false;
    int search = 12;     // half width of the search window
    int step = 3;        // reference block step
    int maxGroup = 16;   // power of two
    float tau = 0.0f;    // block distance limit (sum over the block)
    float lambda = 2.7f; // hard threshold in noise deviations
};

struct Accumulator {
    std::mutex lock;
    std::vector<cv::Mat> num; // per plane
    std::vector<cv::Mat> den; // per plane
};

// Reference positions along one axis: every step from 0, and the last
// position so that the far border is covered.
std::vector<int> referenceGrid(int positions, int step)
{
    std::vector<int> grid;
    for (int p = 0; p < positions; p += step)
        grid.push_back(p);
    if (grid.empty() || grid.back() != positions - 1)
        grid.push_back(positions - 1);
    return grid;
}

struct TileTask {
    int gx0, gx1, gy0, gy1; // reference grid index ranges
};

// One tile of one stage: block transforms of the tile and its search margin,
// grouping, 3-D filtering and aggregation into the tile's own buffers, which
// are then added to the shared ones.
HD_SIMD_CLONES
void processTile(const std::vector<cv::Mat> &noisy, const std::vector<cv::Mat> &basic, const StageConfig &cfg,
                 float sigma, const std::vector<int> &gridX, const std::vector<int> &gridY, const TileTask &task,
                 Accumulator &acc)
{
    const Basis &b = basis();
    const int planes = int(noisy.size());
    const int W = noisy[0].cols, H = noisy[0].rows;
    const int posW = W - kPatch + 1, posH = H - kPatch + 1;
    const int rx0 = gridX[task.gx0], rx1 = gridX[task.gx1 - 1];
    const int ry0 = gridY[task.gy0], ry1 = gridY[task.gy1 - 1];
    const int cx0 = std::max(0, rx0 - cfg.search), cx1 = std::min(posW - 1, rx1 + cfg.search);
    const int cy0 = std::max(0, ry0 - cfg.search), cy1 = std::min(posH - 1, ry1 + cfg.search);
    const int cw = cx1 - cx0 + 1, ch = cy1 - cy0 + 1;

    // Scratch kept per thread: tiles are alike in size, and fresh buffers
    // for each would cost page faults on every tile.
    thread_local std::vector<std::vector<float>> coefN, coefB;
    thread_local std::vector<float> sumCoef, sumWeight, num, den;
    coefN.resize(size_t(planes));
    coefB.resize(cfg.wiener ? size_t(planes) : 0);
    for (int p = 0; p < planes; ++p) {
        coefN[p].resize(size_t(cw) * ch * kCoefs);
        blockTransforms(noisy[p], cx0, cy0, cw, ch, coefN[p].data(), b);
        if (cfg.wiener) {
            coefB[p].resize(size_t(cw) * ch * kCoefs);
            blockTransforms(basic[p], cx0, cy0, cw, ch, coefB[p].data(), b);
        }
    }
    // Grouping looks at the first plane: the noisy one in the first stage,
    // the first estimate in the second.
    const float *guide = cfg.wiener ? coefB[0].data() : coefN[0].data();

    // Aggregation is linear and every block at one position has the same
    // window, so the weighted estimates are summed per position in the
    // transform domain and each position is transformed back once.
    const size_t positions = size_t(cw) * ch;
    sumCoef.assign(size_t(planes) * positions * kCoefs, 0.0f);
    sumWeight.assign(size_t(planes) * positions, 0.0f);

    const int G = cfg.maxGroup;
    struct Match {
        float d;
        int idx;
    };
    thread_local std::vector<Match> cand;
    cand.reserve(size_t((2 * cfg.search + 1) * (2 * cfg.search + 1)));
    std::vector<float> group(size_t(G) * kCoefs), groupB(size_t(G) * kCoefs), tmp(size_t(G) * kCoefs);
    const float thr = cfg.lambda * sigma;
    const float sigma2 = sigma * sigma;

    for (int gy = task.gy0; gy < task.gy1; ++gy) {
        const int ry = gridY[gy];
        for (int gx = task.gx0; gx < task.gx1; ++gx) {
            const int rx = gridX[gx];
            const int refIndex = (ry - cy0) * cw + (rx - cx0);
            const float *ref = guide + size_t(refIndex) * kCoefs;
            cand.clear();
            const int sy0 = std::max(cy0, ry - cfg.search), sy1 = std::min(cy1, ry + cfg.search);
            const int sx0 = std::max(cx0, rx - cfg.search), sx1 = std::min(cx1, rx + cfg.search);
            for (int y = sy0; y <= sy1; ++y) {
                const int rowBase = (y - cy0) * cw;
                for (int x = sx0; x <= sx1; ++x) {
                    const int idx = rowBase + (x - cx0);
                    const float d = distance64(ref, guide + size_t(idx) * kCoefs);
                    if (d <= cfg.tau)
                        cand.push_back({d, idx});
                }
            }
            int n = 1;
            while (n * 2 <= std::min<int>(int(cand.size()), G))
                n *= 2;
            if (int(cand.size()) > n)
                std::nth_element(cand.begin(), cand.begin() + n, cand.end(),
                                 [](const Match &l, const Match &r) { return l.d < r.d; });
            // The reference itself has distance 0 and is always kept.

            for (int p = 0; p < planes; ++p) {
                for (int k = 0; k < n; ++k)
                    std::memcpy(group.data() + k * kCoefs, coefN[p].data() + size_t(cand[size_t(k)].idx) * kCoefs,
                                sizeof(float) * kCoefs);
                haarForward(group.data(), n, tmp.data());
                float weight;
                if (!cfg.wiener) {
                    int kept = 0;
                    for (int i = 0; i < n * kCoefs; ++i) {
                        const bool keep = std::fabs(group[i]) > thr;
                        group[i] = keep ? group[i] : 0.0f;
                        kept += keep;
                    }
                    weight = 1.0f / (sigma2 * float(std::max(kept, 1)));
                } else {
                    for (int k = 0; k < n; ++k)
                        std::memcpy(groupB.data() + k * kCoefs, coefB[p].data() + size_t(cand[size_t(k)].idx) * kCoefs,
                                    sizeof(float) * kCoefs);
                    haarForward(groupB.data(), n, tmp.data());
                    float energy = 0.0f;
                    for (int i = 0; i < n * kCoefs; ++i) {
                        const float e = groupB[i] * groupB[i];
                        const float w = e / (e + sigma2);
                        group[i] *= w;
                        energy += w * w;
                    }
                    weight = 1.0f / (sigma2 * std::max(energy, 1e-3f));
                }
                haarInverse(group.data(), n, tmp.data());
                float *coefSum = sumCoef.data() + size_t(p) * positions * kCoefs;
                float *weightSum = sumWeight.data() + size_t(p) * positions;
                for (int k = 0; k < n; ++k) {
                    const int idx = cand[size_t(k)].idx;
                    float *__restrict dst = coefSum + size_t(idx) * kCoefs;
                    const float *__restrict src = group.data() + k * kCoefs;
                    for (int i = 0; i < kCoefs; ++i)
                        dst[i] += weight * src[i];
                    weightSum[idx] += weight;
                }
            }
        }
    }

    // Back to pixels, windowed, into the tile's own buffers.
    const int aw = cw + kPatch - 1, ah = ch + kPatch - 1;
    num.assign(size_t(planes) * aw * ah, 0.0f);
    den.assign(size_t(planes) * aw * ah, 0.0f);
    float pixels[kCoefs];
    for (int p = 0; p < planes; ++p) {
        const float *coefSum = sumCoef.data() + size_t(p) * positions * kCoefs;
        const float *weightSum = sumWeight.data() + size_t(p) * positions;
        float *pnum = num.data() + size_t(p) * aw * ah;
        float *pden = den.data() + size_t(p) * aw * ah;
        for (size_t idx = 0; idx < positions; ++idx) {
            const float w = weightSum[idx];
            if (w <= 0.0f)
                continue;
            inverseBlock(coefSum + idx * kCoefs, pixels, b);
            const int bx = int(idx % size_t(cw)), by = int(idx / size_t(cw));
            for (int i = 0; i < kPatch; ++i) {
                float *__restrict rn = pnum + size_t(by + i) * aw + bx;
                float *__restrict rd = pden + size_t(by + i) * aw + bx;
                const float *win = b.window + i * kPatch;
                for (int j = 0; j < kPatch; ++j) {
                    rn[j] += win[j] * pixels[i * kPatch + j];
                    rd[j] += win[j] * w;
                }
            }
        }
    }

    std::lock_guard<std::mutex> guard(acc.lock);
    for (int p = 0; p < planes; ++p) {
        for (int y = 0; y < ah; ++y) {
            float *gn = acc.num[p].ptr<float>(cy0 + y) + cx0;
            float *gd = acc.den[p].ptr<float>(cy0 + y) + cx0;
            const float *ln = num.data() + size_t(p) * aw * ah + size_t(y) * aw;
            const float *ld = den.data() + size_t(p) * aw * ah + size_t(y) * aw;
            for (int x = 0; x < aw; ++x) {
                gn[x] += ln[x];
                gd[x] += ld[x];
            }
        }
    }
}

int runStage(const std::vector<cv::Mat> &noisy, const std::vector<cv::Mat> &basic, const StageConfig &cfg,
             float sigma, int threads, const std::function<bool()> &cancelled, std::vector<cv::Mat> &out)
{
    const int W = noisy[0].cols, H = noisy[0].rows;
    const std::vector<int> gridX = referenceGrid(W - kPatch + 1, cfg.step);
    const std::vector<int> gridY = referenceGrid(H - kPatch + 1, cfg.step);
    // Tiles of 40x40 references (160 to 200 pixels): the transforms of a
    // tile and its search margin stay within a few tens of megabytes per
    // thread, and a photo gives the threads enough tiles to share.
    const int tileRefs = 40;
    std::vector<TileTask> tasks;
    for (int gy = 0; gy < int(gridY.size()); gy += tileRefs)
        for (int gx = 0; gx < int(gridX.size()); gx += tileRefs)
            tasks.push_back({gx, std::min<int>(gx + tileRefs, int(gridX.size())), gy,
                             std::min<int>(gy + tileRefs, int(gridY.size()))});
    Accumulator acc;
    for (size_t p = 0; p < noisy.size(); ++p) {
        acc.num.push_back(cv::Mat::zeros(H, W, CV_32F));
        acc.den.push_back(cv::Mat::zeros(H, W, CV_32F));
    }
    std::atomic<bool> stop{false};
    ZNParallelFor(int(tasks.size()), threads, [&](int i) {
        if (stop.load())
            return;
        if (cancelled && cancelled()) {
            stop = true;
            return;
        }
        processTile(noisy, basic, cfg, sigma, gridX, gridY, tasks[size_t(i)], acc);
    });
    if (stop.load())
        return 1007;
    out.resize(noisy.size());
    for (size_t p = 0; p < noisy.size(); ++p) {
        out[p].create(H, W, CV_32F);
        for (int y = 0; y < H; ++y) {
            const float *n = acc.num[p].ptr<float>(y);
            const float *d = acc.den[p].ptr<float>(y);
            const float *src = noisy[p].ptr<float>(y);
            float *dst = out[p].ptr<float>(y);
            for (int x = 0; x < W; ++x)
                dst[x] = d[x] > 0.0f ? n[x] / d[x] : src[x];
        }
    }
    return 0;
}

// Orthonormal opponent colour transform: white noise of one deviation in
// RGB stays white with the same deviation in every plane.
void toOpponent(const std::vector<cv::Mat> &rgb, std::vector<cv::Mat> &opp)
{
    const float a = float(1.0 / std::sqrt(3.0)), c = float(1.0 / std::sqrt(2.0)), e = float(1.0 / std::sqrt(6.0));
    opp.assign(3, cv::Mat());
    opp[0] = (rgb[0] + rgb[1] + rgb[2]) * a;
    opp[1] = (rgb[0] - rgb[2]) * c;
    opp[2] = (rgb[0] - 2.0f * rgb[1] + rgb[2]) * e;
}

void fromOpponent(const std::vector<cv::Mat> &opp, std::vector<cv::Mat> &rgb)
{
    const float a = float(1.0 / std::sqrt(3.0)), c = float(1.0 / std::sqrt(2.0)), e = float(1.0 / std::sqrt(6.0));
    rgb.assign(3, cv::Mat());
    rgb[0] = opp[0] * a + opp[1] * c + opp[2] * e;
    rgb[1] = opp[0] * a - opp[2] * (2.0f * e);
    rgb[2] = opp[0] * a - opp[1] * c + opp[2] * e;
}

double strengthForStyle(double style)
{
    // Low keeps more grain, high smooths further than the estimate implies.
    const double s = std::clamp(style, 0.0, 2.0);
    return s <= 1.0 ? 0.75 + 0.25 * s : 1.0 + 0.3 * (s - 1.0);
}

cv::Mat lumaOf(const cv::Mat &image)
{
    if (image.channels() == 1)
        return image.clone();
    cv::Mat y;
    cv::transform(image, y, cv::Matx13f(0.2126f, 0.7152f, 0.0722f));
    return y;
}

// Adds the change of the luma to every colour channel.
void applyLumaChange(const cv::Mat &image, const cv::Mat &luma, const cv::Mat &newLuma, cv::Mat &out)
{
    const cv::Mat delta = newLuma - luma;
    if (image.channels() == 1) {
        out = image + delta;
        return;
    }
    cv::Mat delta3;
    cv::merge(std::vector<cv::Mat>{delta, delta, delta}, delta3);
    out = image + delta3;
}

// Clamps value to the local range of reference over a (2r+1)^2 window,
// widened by margin.
void clampToLocalRange(cv::Mat &value, const cv::Mat &reference, int r, float margin)
{
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * r + 1, 2 * r + 1));
    cv::Mat lo, hi;
    cv::erode(reference, lo, kernel, cv::Point(-1, -1), 1, cv::BORDER_REFLECT);
    cv::dilate(reference, hi, kernel, cv::Point(-1, -1), 1, cv::BORDER_REFLECT);
    const cv::Mat upper = hi + margin, lower = lo - margin;
    cv::min(value, upper, value);
    cv::max(value, lower, value);
}

bool supported(const cv::Mat &image)
{
    return !image.empty() && image.depth() == CV_32F && (image.channels() == 1 || image.channels() == 3) &&
           image.cols >= kPatch && image.rows >= kPatch;
}

} // namespace

double ZNCoreMLNoiseLevel::sigmaAt(double x) const
{
    return std::sqrt(std::max(0.0, a * x + b));
}

ZNCoreMLNoiseProfile ZNCoreMLEngines::estimateNoise(const cv::Mat &image)
{
    ZNCoreMLNoiseProfile profile;
    if (!supported(image))
        return profile;
    std::vector<cv::Mat> planes;
    cv::split(image, planes);
    constexpr int kBins = 16;
    for (size_t c = 0; c < planes.size() && c < 3; ++c) {
        const cv::Mat &p = planes[c];
        // Finest diagonal Haar band on 2x2 blocks (orthonormal: the noise
        // deviation passes unchanged) and the block means, binned.
        std::vector<std::vector<float>> bins(kBins);
        std::vector<float> all;
        for (int y = 0; y + 1 < p.rows; y += 2) {
            const float *r0 = p.ptr<float>(y), *r1 = p.ptr<float>(y + 1);
            for (int x = 0; x + 1 < p.cols; x += 2) {
                const float hh = 0.5f * (r0[x] - r0[x + 1] - r1[x] + r1[x + 1]);
                const float mean = 0.25f * (r0[x] + r0[x + 1] + r1[x] + r1[x + 1]);
                const int bin = std::clamp(int(mean * kBins), 0, kBins - 1);
                bins[size_t(bin)].push_back(std::fabs(hh));
                all.push_back(std::fabs(hh));
            }
        }
        auto madSigma = [](std::vector<float> &v) {
            const size_t mid = v.size() / 2;
            std::nth_element(v.begin(), v.begin() + long(mid), v.end());
            return double(v[mid]) / 0.6745;
        };
        if (all.empty())
            continue;
        const double global = madSigma(all);
        // Weighted least squares of the bin variances against intensity,
        // leaving out bins where clipping at black or white lowers them.
        double sw = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
        std::vector<std::pair<double, double>> points;
        for (int k = 0; k < kBins; ++k) {
            auto &v = bins[size_t(k)];
            const double x = (k + 0.5) / kBins;
            if (v.size() < 64 || x < 1.5 * global || x > 1.0 - 1.5 * global)
                continue;
            const double s = madSigma(v);
            const double w = double(v.size());
            points.emplace_back(x, s * s);
            sw += w, sx += w * x, sy += w * s * s, sxx += w * x * x, sxy += w * x * s * s;
        }
        ZNCoreMLNoiseLevel level;
        const double det = sw * sxx - sx * sx;
        if (points.size() >= 3 && det > 1e-12) {
            level.a = (sw * sxy - sx * sy) / det;
            level.b = (sy - level.a * sx) / sw;
        }
        if (points.size() < 3 || level.a <= 0.0 || level.b < 0.0) {
            // No trustworthy slope: constant noise at the weighted mean level.
            level.a = 0.0;
            level.b = points.empty() ? global * global : sy / sw;
        }
        // Never below a quarter level of 8 bits: quantisation alone is that
        // much noise, and a smaller floor would scale a clean image into a
        // range where the filter's constants mean nothing.
        level.b = std::max(level.b, (0.25 / 255.0) * (0.25 / 255.0));
        profile.channels[c] = level;
    }
    if (planes.size() == 1)
        profile.channels[1] = profile.channels[2] = profile.channels[0];
    profile.valid = true;
    return profile;
}

namespace {
// Below this share of signal-dependent variance over the range, the
// stabilising transform is the affine one (exact for Gaussian noise and free
// of the cancellation that the Anscombe form has there).
bool nearlyGaussian(const ZNCoreMLNoiseLevel &level)
{
    return level.a <= 0.05 * level.b;
}
} // namespace

void ZNCoreMLEngines::stabilize(const cv::Mat &plane, cv::Mat &out, const ZNCoreMLNoiseLevel &level)
{
    const double b = std::max(level.b, 1e-12);
    if (nearlyGaussian(level)) {
        plane.convertTo(out, CV_32F, 1.0 / std::sqrt(b));
        return;
    }
    // f(z) = 2/a sqrt(a z + 3/8 a^2 + b)
    const double a = level.a;
    out.create(plane.size(), CV_32F);
    for (int y = 0; y < plane.rows; ++y) {
        const float *s = plane.ptr<float>(y);
        float *d = out.ptr<float>(y);
        for (int x = 0; x < plane.cols; ++x)
            d[x] = float(2.0 / a * std::sqrt(std::max(0.0, a * s[x] + 0.375 * a * a + b)));
    }
}

void ZNCoreMLEngines::unstabilize(const cv::Mat &plane, cv::Mat &out, const ZNCoreMLNoiseLevel &level)
{
    const double b = std::max(level.b, 1e-12);
    if (nearlyGaussian(level)) {
        plane.convertTo(out, CV_32F, std::sqrt(b));
        return;
    }
    // In units of the gain: z' = z / a has Poisson part of unit gain and
    // Gaussian deviation s = sqrt(b) / a; the closed-form approximation of
    // the exact unbiased inverse of 2 sqrt(z' + 3/8 + s^2).
    const double a = level.a;
    const double s2 = b / (a * a);
    const double k = std::sqrt(1.5);
    out.create(plane.size(), CV_32F);
    for (int y = 0; y < plane.rows; ++y) {
        const float *src = plane.ptr<float>(y);
        float *d = out.ptr<float>(y);
        for (int x = 0; x < plane.cols; ++x) {
            const double D = std::max(double(src[x]), 0.8);
            const double inv = 0.25 * D * D + 0.25 * k / D - 1.375 / (D * D) + 0.625 * k / (D * D * D) - 0.125 - s2;
            d[x] = float(a * inv);
        }
    }
}

int ZNCoreMLEngines::filterBlocks(const cv::Mat &planes, cv::Mat &out, float sigma, int threads,
                                  const std::function<bool()> &cancelled, int wienerPlanes)
{
    if (!supported(planes) || sigma <= 0.0f)
        return 1005;
    if (threads <= 0)
        threads = std::max(1, cv::getNumThreads());
    std::vector<cv::Mat> noisy;
    cv::split(planes, noisy);

    // Distances are sums over the 64 samples of a block; the limits follow
    // the expected distance of two noisy copies of one block (2 sigma^2 per
    // sample). The first pass only has to be good enough to steer the
    // second: a coarser reference grid. Search windows of 17 and 13 blocks
    // and groups of 16 keep nearly all of the quality of 25-block windows and
    // groups of 32 (about 0.2 dB on the parrots at sigma 25) at a third of
    // the work.
    StageConfig first;
    first.wiener = false;
    first.search = 8;
    first.step = 5;
    first.maxGroup = 16;
    first.tau = 2.4f * 2.0f * sigma * sigma * kCoefs;
    first.lambda = 2.7f;
    std::vector<cv::Mat> basic;
    int result = runStage(noisy, {}, first, sigma, threads, cancelled, basic);
    if (result != 0)
        return result;

    StageConfig second;
    second.wiener = true;
    second.search = 6;
    second.step = 4;
    second.maxGroup = 16;
    second.tau = 0.32f * 2.0f * sigma * sigma * kCoefs;
    // The second pass on the leading planes only: the colour planes keep
    // the first pass's estimate, which costs a little colour accuracy and
    // saves most of the second pass's work.
    const size_t wiener = wienerPlanes < 0 ? noisy.size() : std::min(noisy.size(), size_t(std::max(1, wienerPlanes)));
    std::vector<cv::Mat> final;
    result = runStage(std::vector<cv::Mat>(noisy.begin(), noisy.begin() + long(wiener)),
                      std::vector<cv::Mat>(basic.begin(), basic.begin() + long(wiener)), second, sigma, threads,
                      cancelled, final);
    if (result != 0)
        return result;
    for (size_t p = wiener; p < noisy.size(); ++p)
        final.push_back(basic[p]);
    cv::merge(final, out);
    return 0;
}

int ZNCoreMLEngines::denoise(const cv::Mat &image, cv::Mat &out, const ZNCoreMLDenoiseParams &params)
{
    if (!supported(image))
        return 1005;
    const ZNCoreMLNoiseProfile profile = params.profile.valid ? params.profile : estimateNoise(image);
    // Large photos go through in tiles with a margin wider than the filter's
    // reach (blocks, search windows, the half-resolution chroma), so that
    // the working planes stay a few hundred megabytes at any size.
    constexpr int kCore = 1024, kMargin = 48;
    if (image.cols <= 2 * kCore && image.rows <= 2 * kCore)
        return denoiseRegion(image, out, params, profile);
    cv::Mat result(image.size(), image.type());
    for (int y = 0; y < image.rows; y += kCore) {
        for (int x = 0; x < image.cols; x += kCore) {
            const cv::Rect core(x, y, std::min(kCore, image.cols - x), std::min(kCore, image.rows - y));
            const int x0 = std::max(0, core.x - kMargin), y0 = std::max(0, core.y - kMargin);
            const int x1 = std::min(image.cols, core.br().x + kMargin), y1 = std::min(image.rows, core.br().y + kMargin);
            const cv::Rect region(x0, y0, x1 - x0, y1 - y0);
            cv::Mat filtered;
            const int code = denoiseRegion(image(region).clone(), filtered, params, profile);
            if (code != 0)
                return code;
            filtered(cv::Rect(core.x - x0, core.y - y0, core.width, core.height)).copyTo(result(core));
        }
    }
    out = result;
    return 0;
}

int ZNCoreMLEngines::denoiseRegion(const cv::Mat &image, cv::Mat &out, const ZNCoreMLDenoiseParams &params,
                                   const ZNCoreMLNoiseProfile &profile)
{
    std::vector<cv::Mat> channels;
    cv::split(image, channels);
    std::vector<cv::Mat> stable(channels.size());
    for (size_t c = 0; c < channels.size(); ++c)
        stabilize(channels[c], stable[c], profile.channels[c]);

    std::vector<cv::Mat> work;
    if (channels.size() == 3)
        toOpponent(stable, work);
    else
        work = stable;
    const float sigma = float(strengthForStyle(params.style));
    std::vector<cv::Mat> filteredPlanes, back;
    cv::Mat merged, filtered;
    cv::merge(work, merged);
    const int result =
        filterBlocks(merged, filtered, sigma, params.threads, params.cancelled, params.chromaWiener ? -1 : 1);
    if (result != 0)
        return result;
    cv::split(filtered, filteredPlanes);
    if (channels.size() == 3)
        fromOpponent(filteredPlanes, back);
    else
        back = filteredPlanes;
    for (size_t c = 0; c < back.size(); ++c)
        unstabilize(back[c], back[c], profile.channels[c]);
    cv::merge(back, out);
    return 0;
}

double ZNCoreMLEngines::estimateBlurSigma(const cv::Mat &image)
{
    if (!supported(image))
        return 0.0;
    const cv::Mat y = lumaOf(image);
    cv::Mat gx, gy, mag;
    cv::Sobel(y, gx, CV_32F, 1, 0, 3, 1.0 / 8.0, 0, cv::BORDER_REFLECT);
    cv::Sobel(y, gy, CV_32F, 0, 1, 3, 1.0 / 8.0, 0, cv::BORDER_REFLECT);
    cv::magnitude(gx, gy, mag);
    // Step height from the local range across the edge.
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(9, 9));
    cv::Mat lo, hi;
    cv::erode(y, lo, kernel, cv::Point(-1, -1), 1, cv::BORDER_REFLECT);
    cv::dilate(y, hi, kernel, cv::Point(-1, -1), 1, cv::BORDER_REFLECT);
    double maxMag = 0.0;
    cv::minMaxLoc(mag, nullptr, &maxMag);
    if (maxMag <= 1e-6)
        return 0.5;
    std::vector<float> widths;
    for (int r = 1; r + 1 < mag.rows; ++r) {
        const float *m0 = mag.ptr<float>(r - 1), *m1 = mag.ptr<float>(r), *m2 = mag.ptr<float>(r + 1);
        const float *h = hi.ptr<float>(r), *l = lo.ptr<float>(r);
        for (int c = 1; c + 1 < mag.cols; ++c) {
            const float g = m1[c];
            if (g < 0.25f * maxMag)
                continue;
            // Local maxima of the gradient only: the centres of edges.
            if (g < m1[c - 1] || g < m1[c + 1] || g < m0[c] || g < m2[c])
                continue;
            const float step = h[c] - l[c];
            if (step <= 0.0f)
                continue;
            // A Gaussian-blurred step of height h has peak slope
            // h / (sigma sqrt(2 pi)).
            widths.push_back(float(step / (g * std::sqrt(2.0 * M_PI))));
        }
    }
    if (widths.empty())
        return 0.5;
    std::nth_element(widths.begin(), widths.begin() + long(widths.size() / 2), widths.end());
    // The sampling itself (and the derivative filter) widens a perfectly
    // sharp step by about half a pixel.
    const double raw = widths[widths.size() / 2];
    const double sigma = std::sqrt(std::max(0.0, raw * raw - 0.5 * 0.5));
    return std::clamp(sigma, 0.5, 2.5);
}

int ZNCoreMLEngines::deblur(const cv::Mat &image, cv::Mat &out, double sigma, int iterations,
                            const std::function<bool()> &cancelled)
{
    if (!supported(image))
        return 1005;
    if (sigma <= 0.0)
        sigma = estimateBlurSigma(image);
    sigma = std::clamp(sigma, 0.5, 2.5);
    const cv::Mat y = lumaOf(image);
    // Richardson-Lucy needs positive values; a small offset keeps the
    // ratio tame in the shadows.
    const float offset = 0.01f;
    cv::Mat observed = cv::max(y, 0.0f) + offset;
    cv::Mat estimate = observed.clone();
    const int ksize = 2 * int(std::ceil(3.0 * sigma)) + 1;
    cv::Mat blurred, ratio, correction;
    for (int i = 0; i < iterations; ++i) {
        if (cancelled && cancelled())
            return 1007;
        cv::GaussianBlur(estimate, blurred, cv::Size(ksize, ksize), sigma, sigma, cv::BORDER_REFLECT);
        cv::divide(observed, cv::max(blurred, 1e-4f), ratio);
        // Damping: the per-step correction stays within a factor of two.
        ratio = cv::min(cv::max(ratio, 0.5f), 2.0f);
        cv::GaussianBlur(ratio, correction, cv::Size(ksize, ksize), sigma, sigma, cv::BORDER_REFLECT);
        estimate = estimate.mul(correction);
    }
    estimate -= offset;
    clampToLocalRange(estimate, y, 2, 0.02f);
    applyLumaChange(image, y, estimate, out);
    // The luma change moves every channel alike; at colour edges that may
    // leave a channel's own range, so each channel is held to it as well.
    clampToLocalRange(out, image, 2, 0.02f);
    return 0;
}

int ZNCoreMLEngines::microSharpen(const cv::Mat &image, cv::Mat &out, double amount, double noiseSigma)
{
    if (!supported(image))
        return 1005;
    if (amount <= 0.0) {
        out = image.clone();
        return 0;
    }
    const cv::Mat y = lumaOf(image);
    cv::Mat smooth;
    cv::GaussianBlur(y, smooth, cv::Size(5, 5), 0.8, 0.8, cv::BORDER_REFLECT);
    cv::Mat detail = y - smooth;
    // Soft threshold: detail within twice the residual noise is grain.
    const float t = float(2.0 * std::max(0.0, noiseSigma));
    if (t > 0.0f) {
        cv::Mat mag = cv::abs(detail);
        cv::Mat shrink = cv::max(mag - t, 0.0f);
        cv::Mat sign;
        cv::divide(detail, cv::max(mag, 1e-8f), sign);
        detail = sign.mul(shrink);
    }
    cv::Mat sharpened = y + detail * float(1.5 * std::min(amount, 1.0));
    clampToLocalRange(sharpened, y, 1, 0.0f);
    applyLumaChange(image, y, sharpened, out);
    clampToLocalRange(out, image, 1, 0.0f);
    return 0;
}
