#include "rawengine/processing/ZNRaw3DLut.h"

#include "platform/core/ZNLog.h"
#include "rawengine/core/ZNRawDebug.h"
#include "rawengine/processing/ZNRawLutCorvelFormat.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QtEndian>

#include <algorithm>
#include <cmath>

namespace {

// Limits to lo..hi; NaN gives lo.
inline float limit(float v, float lo, float hi)
{
    return v > lo ? (v < hi ? v : hi) : lo;
}

inline D3VEC lerp(const D3VEC &a, const D3VEC &b, float t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

void appendLE16(QByteArray &out, uint16_t v)
{
    const uint16_t le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char *>(&le), 2);
}

void appendLE32(QByteArray &out, uint32_t v)
{
    const uint32_t le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char *>(&le), 4);
}

void appendHeader(QByteArray &out, uint16_t tag, int32_t a, int32_t b)
{
    QByteArray h;
    appendLE16(h, tag);
    appendLE32(h, uint32_t(a));
    appendLE32(h, uint32_t(b));
    for (int i = 0; i < corvel::kHeaderSize; ++i)
        h[i] = char(uint8_t(h[i]) ^ corvel::kHeaderMask[i]);
    out.append(h);
}

struct ShiftPlan {
    float rangeStart, rangeEnd; // a and c, in sextants
    float falloff;              // 100·(1.5 − softness)²
    float saturationLow, saturationHigh;
    float hueStep, saturationStep, valueStep;
};

// Weight of hue h inside (1) or near (falling off) the range a..c, which
// wraps past 6 when a > c.
float hueWeight(const ShiftPlan &p, float h)
{
    const float a = p.rangeStart, c = p.rangeEnd;
    float e;
    if (a > c) {
        if (h > a || h < c)
            return 1.0f;
        e = std::min(std::fabs(h - c), std::fabs(h - a));
    } else {
        if (h >= a && h <= c)
            return 1.0f;
        e = h < a ? a - h : h - c;
    }
    return std::pow(0.5f, e * e * p.falloff);
}

float wrapSextant(float h)
{
    if (h < 0.0f)
        h += 6.0f;
    if (h > 6.0f)
        h -= 6.0f;
    return h;
}

} // namespace

void ZNRawHSV::fromRgb(float r, float g, float b, float &h, float &s, float &v)
{
    const float mx = std::max({r, g, b});
    const float c = mx - std::min({r, g, b});
    v = mx;
    if (!(c > 0.001f)) {
        h = s = 0.0f;
        return;
    }
    s = c / mx;
    if (mx == r) {
        h = (g - b) / c;
        if (h < 0.0f)
            h += 6.0f;
    } else if (mx == g) {
        h = (b - r) / c + 2.0f;
    } else {
        h = (r - g) / c + 4.0f;
    }
}

void ZNRawHSV::toRgb(float h, float s, float v, float &r, float &g, float &b)
{
    if (!(s > 0.001f)) {
        r = g = b = v;
        return;
    }
    // Values moved by shifts or read from files may lie anywhere; bring any
    // finite hue into 0..6 (in range this is the usual single step).
    if (!std::isfinite(h))
        h = 0.0f;
    if (h < 0.0f || h >= 6.0f) {
        h = std::fmod(h, 6.0f);
        if (h < 0.0f)
            h += 6.0f;
        if (h >= 6.0f)
            h = 0.0f;
    }
    const int i = int(h);
    const float f = h - float(i);
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - f * s);
    const float t = v * (1.0f - (1.0f - f) * s);
    switch (i) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    default: r = v; g = p; b = q; break;
    }
}

ZNRaw3DLut::ZNRaw3DLut() = default;

ZNRaw3DLut::~ZNRaw3DLut() = default;

bool ZNRaw3DLut::load(QByteArray &data)
{
    mProfileData = data;
    return true;
}

bool ZNRaw3DLut::requirePreGamma()
{
    return false;
}

bool ZNRaw3DLut::applyCurve()
{
    return false;
}

void ZNRaw3DLut::setShowChange(bool show, int index)
{
    mShowChange = show;
    mShowChangeIndex = index;
}

void ZNRaw3DLut::setSensitivityScale(float hue, float saturation, float value)
{
    mHueSensitivity = hue;
    mSaturationSensitivity = saturation;
    mValueSensitivity = value;
}

void ZNRaw3DLut::allocateGrid(int dim)
{
    mDim = dim;
    mStride = dim * dim;
    mGrid.assign(size_t(dim) * size_t(dim) * size_t(dim), D3VEC{0.0f, 0.0f, 0.0f, 0.0f});
}

void ZNRaw3DLut::clearGrid()
{
    mGrid.clear();
    mGrid.shrink_to_fit();
    mDim = mStride = 0;
}

void ZNRaw3DLut::interpolate(D3VEC *v, float strength) const
{
    if (mGrid.empty())
        return;
    // Callers scale coordinates into the grid; limiting them here as well
    // keeps a stray value (rounding above dim − 1, NaN) from reading outside it.
    const float top = float(mDim - 1);
    const float x = limit(v->x, 0.0f, top), y = limit(v->y, 0.0f, top), z = limit(v->z, 0.0f, top);
    const int r0 = int(x), g0 = int(y), b0 = int(z);
    const int r1 = std::min(r0 + 1, mDim - 1), g1 = std::min(g0 + 1, mDim - 1), b1 = std::min(b0 + 1, mDim - 1);
    const float fx = x - float(r0), fy = y - float(g0), fz = z - float(b0);
    const D3VEC *grid = mGrid.data();
    auto at = [&](int r, int g, int b) -> const D3VEC & { return grid[r * mStride + g * mDim + b]; };

    const D3VEC c00 = lerp(at(r0, g0, b0), at(r0, g0, b1), fz);
    const D3VEC c01 = lerp(at(r0, g1, b0), at(r0, g1, b1), fz);
    const D3VEC c10 = lerp(at(r1, g0, b0), at(r1, g0, b1), fz);
    const D3VEC c11 = lerp(at(r1, g1, b0), at(r1, g1, b1), fz);
    const D3VEC c = lerp(lerp(c00, c01, fy), lerp(c10, c11, fy), fx);
    *v = {c.x * strength, c.y * strength, c.z * strength, c.w * strength};
}

bool ZNRaw3DLut::reset()
{
    if (mGrid.empty())
        return false;
    const float top = float(mDim - 1);
    for (int r = 0; r < mDim; ++r)
        for (int g = 0; g < mDim; ++g)
            for (int b = 0; b < mDim; ++b) {
                D3VEC &e = mGrid[size_t(r) * mStride + size_t(g) * mDim + b];
                e.x = float(r) / top;
                e.y = float(g) / top;
                e.z = float(b) / top;
            }
    return true;
}

void ZNRaw3DLut::writeEntry(int r, int g, int b, const D3VEC &value)
{
    mGrid[size_t(r) * mStride + size_t(g) * mDim + b] = value;
    // The entry list mirrors the grid in file order (red fastest).
    const qsizetype n = qsizetype(mGrid.size());
    if (mEntries.size() != n)
        mEntries.resize(n, D3VEC{0.0f, 0.0f, 0.0f, 0.0f});
    mEntries[r + g * mDim + qsizetype(b) * mStride] = value;
}

void ZNRaw3DLut::updateModifies(QList<ORColorShift *> &shifts)
{
    reset();
    znrawDebug() << "index" << mShowChangeIndex;
    if (mGrid.empty())
        return;
    znrawDebug() << "Updating LUT";

    // What each shift contributes does not depend on the grid point.
    std::vector<ShiftPlan> plans;
    std::vector<bool> applies;
    for (qsizetype k = 0; k < shifts.size(); ++k) {
        const ORColorShift *s = shifts[k];
        applies.push_back(s && (!mShowChange || k == mShowChangeIndex));
        ShiftPlan p{};
        if (s) {
            float h0, s0, v0;
            ZNRawHSV::fromRgb(s->red / 255.0f, s->green / 255.0f, s->blue / 255.0f, h0, s0, v0);
            p.rangeStart = wrapSextant(h0 + s->hueRangeStart / 60.0f);
            p.rangeEnd = wrapSextant(h0 + s->hueRangeEnd / 60.0f);
            const float soft = 1.5f - s->rangeSoftness;
            p.falloff = 100.0f * soft * soft;
            p.saturationLow = s->saturationLow;
            p.saturationHigh = s->saturationHigh;
            p.hueStep = 0.125f / mHueSensitivity * s->hueShift;
            p.saturationStep = 0.05f / mSaturationSensitivity * s->saturationShift;
            p.valueStep = 0.05f / mValueSensitivity * s->valueShift;
        }
        plans.push_back(p);
    }

    mEntries.detach();
    for (int r = 0; r < mDim; ++r)
        for (int g = 0; g < mDim; ++g)
            for (int b = 0; b < mDim; ++b) {
                D3VEC out = mGrid[size_t(r) * mStride + size_t(g) * mDim + b];
                float h, s, v;
                ZNRawHSV::fromRgb(out.x, out.y, out.z, h, s, v);
                for (size_t k = 0; k < plans.size(); ++k) {
                    if (!applies[k])
                        continue;
                    const ShiftPlan &p = plans[k];
                    float d = hueWeight(p, h);
                    if (s < p.saturationLow)
                        d *= std::pow(0.5f, 30.0f * (p.saturationLow - s));
                    else if (s > p.saturationHigh)
                        d *= std::pow(0.5f, 30.0f * (s - p.saturationHigh));
                    const float j = s / (s + 0.005f) * d * 1.005f;
                    v += p.valueStep * j;
                    h += p.hueStep * j;
                    s += p.saturationStep * j;
                    ZNRawHSV::toRgb(h, s, v, out.x, out.y, out.z);
                    if (mShowChange) {
                        const float jl = std::min(j, 1.0f);
                        const float y = 0.24f * out.x + 0.6f * out.y + 0.16f * out.z;
                        out.x = jl * out.x + (1.0f - jl) * y;
                        out.y = jl * out.y + (1.0f - jl) * y;
                        out.z = jl * out.z + (1.0f - jl) * y;
                    }
                }
                writeEntry(r, g, b, out);
            }
}

namespace {

// Maps count packed RGB samples in place: coordOf(i) is where sample value
// i lies on the grid, and results are limited to 0..levels - 1. Limit before
// truncating: a grid value above 1 would otherwise wrap to a dark sample.
template <typename Sample, typename CoordOf, typename Interpolate>
void mapSamples(Sample *p, qint64 count, int levels, CoordOf coordOf, Interpolate interpolate)
{
    QElapsedTimer timer;
    timer.start();
    std::vector<float> coord(static_cast<size_t>(levels));
    for (int i = 0; i < levels; ++i)
        coord[size_t(i)] = coordOf(i);
    const float top = float(levels - 1);
    for (qint64 n = 0; n < count; ++n, p += 3) {
        D3VEC v{coord[p[0]], coord[p[1]], coord[p[2]], 0.0f};
        interpolate(&v, top);
        p[0] = Sample(limit(v.x, 0.0f, top));
        p[1] = Sample(limit(v.y, 0.0f, top));
        p[2] = Sample(limit(v.z, 0.0f, top));
    }
    const qint64 ms = timer.elapsed();
    znrawDebug() << "Time " << ms << "ms," << (ms > 0 ? count / ms / 1000.0 : 0.0) << "Mpixel/s";
}

} // namespace

bool ZNRaw3DLut::map(unsigned char *pixels, int width, int height) const
{
    if (mGrid.empty() || !pixels || width <= 0 || height <= 0)
        return false;
    mapSamples(
        pixels, qint64(width) * height, 256, [this](int i) { return float(i * (mDim - 1)) / 255.0f; },
        [this](D3VEC *v, float strength) { interpolate(v, strength); });
    return true;
}

bool ZNRaw3DLut::map16(unsigned short *pixels, int width, int height) const
{
    if (mGrid.empty() || !pixels || width <= 0 || height <= 0)
        return false;
    mapSamples(
        pixels, qint64(width) * height, 65536, [this](int i) { return float(double(i) * (mDim - 1) / 65535.0); },
        [this](D3VEC *v, float strength) { interpolate(v, strength); });
    return true;
}

bool ZNRaw3DLut::saveAsCCP(QByteArray &out) const
{
    if (mGrid.empty())
        return false;
    appendLE32(out, uint32_t(corvel::kSignature) | (2u << 16));
    appendHeader(out, corvel::kTagGrid, mDim, 4 + 2 * corvel::kHeaderSize);
    appendHeader(out, corvel::kTagPreGamma, 1, 1);
    out.reserve(out.size() + qsizetype(mGrid.size()) * 6);
    for (size_t j = 0; j < mGrid.size(); ++j) {
        const uint16_t mask = uint16_t(uint32_t(j) - corvel::kEntryOffset);
        const D3VEC &e = mGrid[j];
        for (float c : {e.x, e.y, e.z})
            appendLE16(out, uint16_t(uint16_t(limit(c, 0.0f, 1.0f) * 65535.0f) ^ mask));
    }
    return true;
}

bool ZNRaw3DLut::saveAsCCP(const QString &path) const
{
    QByteArray bytes;
    if (!saveAsCCP(bytes))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ZN_LOG_EVENT(1003);
        return false;
    }
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    if (!written)
        ZN_LOG_EVENT(1003);
    return written;
}

void ZNRaw3DLut::copyFrom(const ZNRaw3DLut *other)
{
    if (other == this)
        return;
    if (!other || other->mGrid.empty()) {
        clearGrid();
        return;
    }
    mDim = other->mDim;
    mStride = other->mStride;
    mGrid = other->mGrid;
}

bool ZNRaw3DLut::setReference(unsigned char *image, int width, int height, int rowValue, unsigned char *reference)
{
    mSourceImage = image;
    mRefWidth = width;
    mRefHeight = height;
    mRefRowValue = rowValue;
    mReferenceImage = reference;
    return true;
}

namespace {

struct YccStats {
    double mean[3] = {0, 0, 0};
    double sd[3] = {0, 0, 0};
};

inline void toYcc(double r, double g, double b, double out[3])
{
    out[0] = 0.299 * r + 0.587 * g + 0.114 * b;
    out[1] = 0.5 * b - 0.168736 * r - 0.331264 * g;
    out[2] = 0.5 * r - 0.418688 * g - 0.081312 * b;
}

YccStats yccStats(const unsigned char *pixels, qint64 count)
{
    YccStats st;
    double sum[3] = {0, 0, 0};
    double ycc[3];
    for (qint64 i = 0; i < count; ++i) {
        const unsigned char *p = pixels + 3 * i;
        toYcc(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, ycc);
        for (int c = 0; c < 3; ++c)
            sum[c] += ycc[c];
    }
    for (int c = 0; c < 3; ++c)
        st.mean[c] = sum[c] / double(count);
    double sq[3] = {0, 0, 0};
    for (qint64 i = 0; i < count; ++i) {
        const unsigned char *p = pixels + 3 * i;
        toYcc(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, ycc);
        for (int c = 0; c < 3; ++c)
            sq[c] += (ycc[c] - st.mean[c]) * (ycc[c] - st.mean[c]);
    }
    for (int c = 0; c < 3; ++c)
        st.sd[c] = std::sqrt(sq[c] / double(count));
    return st;
}

} // namespace

bool ZNRaw3DLut::matchColors(bool, bool)
{
    if (mGrid.empty() || !mSourceImage || !mReferenceImage || mRefWidth <= 0 || mRefHeight <= 0)
        return false;
    const qint64 count = qint64(mRefWidth) * mRefHeight;
    const YccStats src = yccStats(mSourceImage, count);
    const YccStats ref = yccStats(mReferenceImage, count);
    // A one-colour source has no spread to scale: that channel is only
    // moved by the difference of the means. The threshold lies far below
    // the spread of any image with two different 8-bit colours.
    double scale[3];
    for (int c = 0; c < 3; ++c)
        scale[c] = src.sd[c] > 1e-8 ? ref.sd[c] / src.sd[c] : 1.0;

    mEntries.detach();
    const double step = 1.0 / double(mDim - 1);
    for (int r = 0; r < mDim; ++r)
        for (int g = 0; g < mDim; ++g)
            for (int b = 0; b < mDim; ++b) {
                double ycc[3];
                toYcc(r * step, g * step, b * step, ycc);
                for (int c = 0; c < 3; ++c)
                    ycc[c] = (ycc[c] - src.mean[c]) * scale[c] + ref.mean[c];
                D3VEC &e = mGrid[size_t(r) * mStride + size_t(g) * mDim + b];
                const D3VEC out{limit(float(ycc[0] + 1.402 * ycc[2]), 0.0f, 1.0f),
                                limit(float(ycc[0] - 0.34414 * ycc[1] - 0.71414 * ycc[2]), 0.0f, 1.0f),
                                limit(float(ycc[0] + 1.772 * ycc[1]), 0.0f, 1.0f), e.w};
                writeEntry(r, g, b, out);
            }
    return true;
}

int ZNRaw3DLut::loadDefaultCube(QByteArray &data)
{
    data.clear();
    QFile file(QStringLiteral(":/Rawkit/DefaultCube"));
    if (!file.open(QIODevice::ReadOnly)) {
        ZN_LOG_EVENT(1003);
        return 1003;
    }
    data = file.readAll();
    return 0;
}
