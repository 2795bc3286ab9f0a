// Built-in renderers. Geometric filters resample at positions computed from
// the filter's whole-image transform (OpenCV's bilinear weighting, our own
// loops), so a pixel comes out the same whichever tile (or odd rectangle)
// it is rendered in. The transform and an angled crop read a source's
// pixels directly when the engine hands them over.

#include "platform/qtcore/services/render/ZNCoreFilterRenderers.h"

#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/render/ZNCoreFilterTile.h"
#include "platform/qtcore/services/render/ZNCoreImage.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <vector>

using namespace ZNCoreRender;

namespace {

// An affine map of continuous coordinates: (x, y) -> (m[0] x + m[1] y +
// m[2], m[3] x + m[4] y + m[5]).
struct Affine {
    double m[6] = {1, 0, 0, 0, 1, 0};
    void apply(double x, double y, double *ox, double *oy) const
    {
        *ox = m[0] * x + m[1] * y + m[2];
        *oy = m[3] * x + m[4] * y + m[5];
    }
};

// The input rect an output rect needs under inv (output -> input): the
// bounding box of the mapped corners, with a halo for bilinear neighbours.
ZNRect mappedRect(const Affine &inv, const ZNRect &r, int halo)
{
    double xs[4], ys[4];
    const double x0 = r.x, y0 = r.y, x1 = double(r.x) + r.width, y1 = double(r.y) + r.height;
    inv.apply(x0, y0, &xs[0], &ys[0]);
    inv.apply(x1, y0, &xs[1], &ys[1]);
    inv.apply(x0, y1, &xs[2], &ys[2]);
    inv.apply(x1, y1, &xs[3], &ys[3]);
    return boundingRect(*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4), *std::max_element(xs, xs + 4),
                        *std::max_element(ys, ys + 4), halo);
}

// OpenCV's fixed-point map entry for a sampling position (in its index
// convention, absolute): the whole pixel relative to origin, clamped to
// lo..hi, and the 1/32 fraction. Computed from the absolute position, so
// the weights never depend on the buffer a tile happens to read from.
inline void fixedPoint(double v, int origin, int lo, int hi, short *whole, int *fraction)
{
    const long long f = cvRound(v * 32);  // to nearest, as OpenCV rounds its own maps
    long long i = (f >> 5) - origin;  // arithmetic shift: floor
    int frac = int(f & 31);
    if (i < lo) {
        i = lo;
        frac = 0;
    } else if (i > hi) {
        i = hi;
        frac = 0;
    }
    *whole = short(i);
    *fraction = frac;
}

// Bilinear resampling of the filter's one input at inv(p) for the centre
// p of every output pixel: from the source's own pixels when the engine
// handed them over, else from the input's float pixels.
void resampleInput(ZNCoreFilterTile &tile, const Affine &inv)
{
    const ZNCoreRender::PixelSource src = !tile.sources.empty() && !tile.sources[0].empty()
                                              ? tile.sources[0]
                                              : pixelSourceOf(tile.inputs[0], tile.inputRects[0]);
    resampleAffine(src, inv.m, tile.outputMat(), tile.rect);
}

// The mean of every kx x ky block of in (float RGBA, whole blocks), as
// cv::resize with INTER_AREA gives it for whole factors. Filters run on
// the engine's threads and keep to their own loops (OpenCV's parallel
// calls would start its own threads next to them).
cv::Mat blockMeans(const cv::Mat &in, int kx, int ky)
{
    cv::Mat out(in.rows / ky, in.cols / kx, CV_32FC4);
    const float scale = 1.0f / float(kx * ky);
    for (int by = 0; by < out.rows; ++by) {
        float *o = out.ptr<float>(by);
        for (int bx = 0; bx < out.cols; ++bx, o += 4) {
            float sum[4] = {0, 0, 0, 0};
            for (int y = by * ky; y < (by + 1) * ky; ++y) {
                const float *p = in.ptr<float>(y) + bx * kx * 4;
                for (int i = 0; i < kx * 4; i += 4) {
                    sum[0] += p[i];
                    sum[1] += p[i + 1];
                    sum[2] += p[i + 2];
                    sum[3] += p[i + 3];
                }
            }
            for (int c = 0; c < 4; ++c)
                o[c] = sum[c] * scale;
        }
    }
    return out;
}

// Rotation by degrees, clockwise on screen (y grows downwards).
void rotation(double degrees, double *c, double *s)
{
    const double a = degrees * std::numbers::pi / 180.0;
    *c = std::cos(a);
    *s = std::sin(a);
}

template <class Derived>
class FilterImpl : public ZNCoreFilter
{
public:
    explicit FilterImpl(const QString &classID) : ZNCoreFilter(classID) {}
    ZNCoreFilter *copy() const override
    {
        auto *filter = new Derived(classID());
        filter->copyStateFrom(*this);
        return filter;
    }
};

// --- Blend -------------------------------------------------------------------

class BlendFilter : public FilterImpl<BlendFilter>
{
public:
    using FilterImpl::FilterImpl;
    // A masked blend takes the mask as its third input.
    int numInputs() const override { return masked() ? 3 : 2; }
    bool masked() const { return paramBool(QStringLiteral("Masked")); }
    double opacity() const { return std::clamp(paramFloat(QStringLiteral("Opacity"), 1.0), 0.0, 1.0); }
    bool isIdentity() const override { return opacity() <= 0; }
    ZNRect inputRect(int, const ZNRect &outputRect) const override { return outputRect; }

    int processTile(ZNCoreFilterTile &tile) const override
    {
        // Premultiplied "over": the above input at the opacity (times the
        // mask where there is one), the below one through what it leaves
        // uncovered. Every mode is normal for now.
        const float opacity = float(this->opacity());
        const cv::Mat below = tile.inputCovering(0, tile.rect);
        const cv::Mat above = tile.inputCovering(1, tile.rect);
        const cv::Mat mask = masked() ? tile.maskCovering(2, tile.rect) : cv::Mat();
        cv::Mat &out = tile.outputMat();
        for (int y = 0; y < tile.rect.height; ++y) {
            const float *b = below.ptr<float>(y);
            const float *a = above.ptr<float>(y);
            const float *m = mask.empty() ? nullptr : mask.ptr<float>(y);
            float *o = out.ptr<float>(y);
            for (int x = 0; x < tile.rect.width * 4; x += 4) {
                const float k = m ? opacity * std::clamp(m[x / 4], 0.0f, 1.0f) : opacity;
                const float keep = 1.0f - k * a[x + 3];
                o[x + 0] = k * a[x + 0] + keep * b[x + 0];
                o[x + 1] = k * a[x + 1] + keep * b[x + 1];
                o[x + 2] = k * a[x + 2] + keep * b[x + 2];
                o[x + 3] = k * a[x + 3] + keep * b[x + 3];
            }
        }
        return 0;
    }
};

// --- Orientation ---------------------------------------------------------------

class OrientationFilter : public FilterImpl<OrientationFilter>
{
public:
    using FilterImpl::FilterImpl;
    int orientation() const
    {
        const int o = paramInt(QStringLiteral("Orientation"), 1);
        return o >= 1 && o <= 8 ? o : 1;
    }
    bool isIdentity() const override { return orientation() == 1; }
    ZNRect outputExtent() const override
    {
        const ZNRect e = ZNCoreFilter::outputExtent();
        return orientation() >= 5 ? ZNRect{e.x, e.y, e.height, e.width} : e;
    }
    ZNRect inputRect(int, const ZNRect &r) const override
    {
        const ZNRect e = ZNCoreFilter::outputExtent();
        const int W = e.width, H = e.height;
        const int rx = r.x - e.x, ry = r.y - e.y, rw = r.width, rh = r.height;
        ZNRect in;
        switch (orientation()) {
        case 2: in = {W - rx - rw, ry, rw, rh}; break;
        case 3: in = {W - rx - rw, H - ry - rh, rw, rh}; break;
        case 4: in = {rx, H - ry - rh, rw, rh}; break;
        case 5: in = {ry, rx, rh, rw}; break;
        case 6: in = {ry, H - rx - rw, rh, rw}; break;
        case 7: in = {W - ry - rh, H - rx - rw, rh, rw}; break;
        case 8: in = {W - ry - rh, rx, rh, rw}; break;
        default: in = {rx, ry, rw, rh}; break;
        }
        in.x += e.x;
        in.y += e.y;
        return in;
    }
    int processTile(ZNCoreFilterTile &tile) const override
    {
        const cv::Mat in = tile.inputCovering(0, inputRect(0, tile.rect));
        cv::Mat &out = tile.outputMat();
        switch (orientation()) {
        case 2: cv::flip(in, out, 1); break;
        case 3: cv::flip(in, out, -1); break;
        case 4: cv::flip(in, out, 0); break;
        case 5: cv::transpose(in, out); break;
        case 6: cv::rotate(in, out, cv::ROTATE_90_CLOCKWISE); break;
        case 7: {
            cv::Mat t;
            cv::transpose(in, t);
            cv::flip(t, out, -1);
            break;
        }
        case 8: cv::rotate(in, out, cv::ROTATE_90_COUNTERCLOCKWISE); break;
        default: in.copyTo(out); break;
        }
        return 0;
    }
};

// --- Scale ---------------------------------------------------------------------
//
// A reduction averages whole blocks of k x k input pixels (k the integer
// part of the reduction, blocks aligned to the input's origin, so any tile
// sees the same blocks) and resamples the rest bilinearly; an enlargement
// is bilinear. Positions follow cv::resize: the centre of output pixel X
// reads input position (X + 0.5) x in/out - 0.5, clamped to the edge pixels.

class ScaleFilter : public FilterImpl<ScaleFilter>
{
public:
    using FilterImpl::FilterImpl;
    double scale() const
    {
        const double s = paramFloat(QStringLiteral("Scale"), 1.0);
        return s > 0 ? std::clamp(s, 1.0e-4, 1.0e4) : 1.0;
    }
    ZNRect outputExtent() const override
    {
        const ZNRect e = ZNCoreFilter::outputExtent();
        const double s = scale();
        auto r = [](double v) { return int32_t(std::clamp(std::round(v), -1.0e9, 1.0e9)); };
        return ZNRect{r(e.x * s), r(e.y * s), std::max(1, r(e.width * s)), std::max(1, r(e.height * s))};
    }
    bool isIdentity() const override { return outputExtent() == ZNCoreFilter::outputExtent(); }

    struct Axis {
        int inOrigin, inSize, outOrigin, outSize, k, blocks;
        // The intermediate (block) position output pixel X reads, clamped.
        double at(int X) const
        {
            const double u = (X - outOrigin + 0.5) * double(inSize) / outSize;  // from the input origin
            return std::clamp(u / k - 0.5, 0.0, double(blocks - 1));
        }
        bool exact() const { return inSize == outSize * k; }
    };
    Axis axis(bool horizontal) const
    {
        const ZNRect e = ZNCoreFilter::outputExtent(), o = outputExtent();
        Axis a;
        a.inOrigin = horizontal ? e.x : e.y;
        a.inSize = std::max(1, horizontal ? e.width : e.height);
        a.outOrigin = horizontal ? o.x : o.y;
        a.outSize = horizontal ? o.width : o.height;
        a.k = a.outSize < a.inSize ? std::max(1, int(std::floor(double(a.inSize) / a.outSize + 1e-9))) : 1;
        a.blocks = (a.inSize + a.k - 1) / a.k;
        return a;
    }
    // The blocks output span [from, from + count) reads.
    static void blockSpan(const Axis &a, int from, int count, int *first, int *last)
    {
        *first = int(std::floor(a.at(from)));
        *last = std::min(a.blocks - 1, int(std::ceil(a.at(from + count - 1))));
    }
    ZNRect inputRect(int, const ZNRect &r) const override
    {
        const Axis ax = axis(true), ay = axis(false);
        int x0, x1, y0, y1;
        blockSpan(ax, r.x, r.width, &x0, &x1);
        blockSpan(ay, r.y, r.height, &y0, &y1);
        return ZNRect{ax.inOrigin + x0 * ax.k, ay.inOrigin + y0 * ay.k, (x1 - x0 + 1) * ax.k, (y1 - y0 + 1) * ay.k};
    }
    int processTile(ZNCoreFilterTile &tile) const override
    {
        const Axis ax = axis(true), ay = axis(false);
        int bx0, bx1, by0, by1;
        blockSpan(ax, tile.rect.x, tile.rect.width, &bx0, &bx1);
        blockSpan(ay, tile.rect.y, tile.rect.height, &by0, &by1);
        const ZNRect need = inputRect(0, tile.rect);
        const ZNRect have = intersect(need, ZNCoreFilter::outputExtent());
        cv::Mat blocks;
        if (ax.k == 1 && ay.k == 1) {
            blocks = tile.inputCovering(0, have);
        } else {
            cv::Mat in = tile.inputCovering(0, have);
            // The last block of a row or column may reach past the input:
            // its edge pixels stand in for the missing ones.
            if (have.width != need.width || have.height != need.height) {
                cv::Mat padded;
                cv::copyMakeBorder(in, padded, 0, need.height - have.height, 0, need.width - have.width,
                                   cv::BORDER_REPLICATE);
                in = padded;
            }
            blocks = blockMeans(in, ax.k, ay.k);
        }
        cv::Mat &out = tile.outputMat();
        if (ax.exact() && ay.exact()) {
            // Whole blocks map one to one onto output pixels.
            const int ox = int(std::lround(ax.at(tile.rect.x))) - bx0, oy = int(std::lround(ay.at(tile.rect.y))) - by0;
            blocks(cv::Rect(ox, oy, tile.rect.width, tile.rect.height)).copyTo(out);
            return 0;
        }
        std::vector<short> ix(size_t(tile.rect.width)), iy(size_t(tile.rect.height));
        std::vector<int> fx(size_t(tile.rect.width)), fy(size_t(tile.rect.height));
        for (int x = 0; x < tile.rect.width; ++x)
            fixedPoint(ax.at(tile.rect.x + x), bx0, 0, blocks.cols - 1, &ix[size_t(x)], &fx[size_t(x)]);
        for (int y = 0; y < tile.rect.height; ++y)
            fixedPoint(ay.at(tile.rect.y + y), by0, 0, blocks.rows - 1, &iy[size_t(y)], &fy[size_t(y)]);
        // Bilinear between neighbouring blocks, the edge blocks repeated.
        const int lastCol = blocks.cols - 1, lastRow = blocks.rows - 1;
        for (int y = 0; y < tile.rect.height; ++y) {
            const float *r0 = blocks.ptr<float>(iy[size_t(y)]);
            const float *r1 = blocks.ptr<float>(std::min(iy[size_t(y)] + 1, lastRow));
            const float wy = float(fy[size_t(y)]) / 32;
            float *o = out.ptr<float>(y);
            for (int x = 0; x < tile.rect.width; ++x, o += 4) {
                const int x0 = ix[size_t(x)] * 4, x1 = std::min(ix[size_t(x)] + 1, lastCol) * 4;
                const float wx = float(fx[size_t(x)]) / 32;
                const float w00 = (1 - wy) * (1 - wx), w01 = (1 - wy) * wx, w10 = wy * (1 - wx), w11 = wy * wx;
                for (int c = 0; c < 4; ++c)
                    o[c] = (r0[x0 + c] * w00 + r0[x1 + c] * w01) + (r1[x0 + c] * w10 + r1[x1 + c] * w11);
            }
        }
        return 0;
    }
};

// --- The stack's transform: rotation and scale about the extent's centre --------

class TransformFilter : public FilterImpl<TransformFilter>, public SourceReader
{
public:
    using FilterImpl::FilterImpl;
    double degrees() const { return paramFloat(QStringLiteral("Rotate"), 0); }
    double scale() const
    {
        const double s = paramFloat(QStringLiteral("Scale"), 1.0);
        return s > 0 ? std::clamp(s, 0.01, 100.0) : 1.0;
    }
    // Vertical, Horizontal and Aspect are not rendered yet.
    bool isIdentity() const override { return degrees() == 0 && scale() == 1.0; }
    int halo() const override { return 2; }
    Affine inverse() const
    {
        const ZNRect e = ZNCoreFilter::outputExtent();
        const double cx = e.x + e.width / 2.0, cy = e.y + e.height / 2.0;
        double c, s;
        rotation(degrees(), &c, &s);
        const double k = 1.0 / scale();
        // input = centre + R(-angle) (output - centre) / scale
        Affine inv;
        inv.m[0] = c * k;
        inv.m[1] = s * k;
        inv.m[3] = -s * k;
        inv.m[4] = c * k;
        inv.m[2] = cx - inv.m[0] * cx - inv.m[1] * cy;
        inv.m[5] = cy - inv.m[3] * cx - inv.m[4] * cy;
        return inv;
    }
    ZNRect inputRect(int, const ZNRect &r) const override { return mappedRect(inverse(), r, halo()); }
    int processTile(ZNCoreFilterTile &tile) const override
    {
        resampleInput(tile, inverse());
        return 0;
    }
};

// --- The stack's crop ---------------------------------------------------------
//
// Left, Top, Right and Bottom are fractions of the input extent; the crop
// rectangle (rounded to whole pixels) turns clockwise by Angle degrees
// about its centre. The output keeps the input's origin and has the crop's
// size; without an angle its pixels are the input's, unresampled.

class CropFilter : public FilterImpl<CropFilter>, public SourceReader
{
public:
    using FilterImpl::FilterImpl;
    double angle() const { return paramFloat(QStringLiteral("Angle"), 0); }
    ZNRect cropRect() const
    {
        const ZNRect e = ZNCoreFilter::outputExtent();
        auto f = [this](const char *key, double def) {
            return std::clamp(paramFloat(QLatin1String(key), def), 0.0, 1.0);
        };
        const double l = f("Left", 0), t = f("Top", 0), r = f("Right", 1), b = f("Bottom", 1);
        const int x0 = int(std::lround(e.x + l * e.width)), x1 = int(std::lround(e.x + r * e.width));
        const int y0 = int(std::lround(e.y + t * e.height)), y1 = int(std::lround(e.y + b * e.height));
        return ZNRect{x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
    }
    ZNRect outputExtent() const override
    {
        const ZNRect e = ZNCoreFilter::outputExtent(), c = cropRect();
        return ZNRect{e.x, e.y, c.width, c.height};
    }
    bool isIdentity() const override
    {
        return angle() == 0 && cropRect() == ZNCoreFilter::outputExtent();
    }
    int halo() const override { return angle() == 0 ? 0 : 2; }
    Affine inverse() const
    {
        const ZNRect e = ZNCoreFilter::outputExtent(), c = cropRect();
        const double inX = c.x + c.width / 2.0, inY = c.y + c.height / 2.0;
        const double outX = e.x + c.width / 2.0, outY = e.y + c.height / 2.0;
        double co, si;
        rotation(angle(), &co, &si);
        // input = crop centre + R(angle) (output - output centre)
        Affine inv;
        inv.m[0] = co;
        inv.m[1] = -si;
        inv.m[3] = si;
        inv.m[4] = co;
        inv.m[2] = inX - co * outX + si * outY;
        inv.m[5] = inY - si * outX - co * outY;
        return inv;
    }
    ZNRect inputRect(int, const ZNRect &r) const override
    {
        if (angle() == 0) {
            const ZNRect e = ZNCoreFilter::outputExtent(), c = cropRect();
            return ZNRect{r.x + c.x - e.x, r.y + c.y - e.y, r.width, r.height};
        }
        return mappedRect(inverse(), r, halo());
    }
    int processTile(ZNCoreFilterTile &tile) const override
    {
        if (angle() != 0)
            resampleInput(tile, inverse());
        else
            tile.inputCovering(0, inputRect(0, tile.rect)).copyTo(tile.outputMat());
        return 0;
    }
    // Without an angle the pixels are the input's, as the input gives them.
    bool readsSourcePixels() const override { return angle() != 0; }
};

template <class F>
ZNCoreFilter::Factory factory()
{
    return [](const QString &classID) -> ZNCoreFilter * { return new F(classID); };
}

} // namespace

void ZNCoreFilterRenderers::registerAll()
{
    static std::once_flag once;
    std::call_once(once, [] {
        registerBuiltIn(QString::fromLatin1(kZNCoreFilterBlend), factory<BlendFilter>());
        registerBuiltIn(QString::fromLatin1(kZNCoreFilterOrientation), factory<OrientationFilter>());
        registerBuiltIn(QString::fromLatin1(kZNCoreFilterScale), factory<ScaleFilter>());
        registerBuiltIn(QString::fromLatin1(PCModel::kItemTransform), factory<TransformFilter>());
        registerBuiltIn(QString::fromLatin1(PCModel::kItemCrop), factory<CropFilter>());
    });
}
