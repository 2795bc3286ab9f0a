#include "rawengine/processing/ZNRawDistort.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kBorderSamples = 64;
constexpr int kFillReach = 3;

} // namespace

ZNRawDistort::ZNRawDistort() = default;

ZNRawDistort::ZNRawDistort(const ZNRawDistort &other)
{
    *this = other;
}

ZNRawDistort &ZNRawDistort::operator=(const ZNRawDistort &other)
{
    if (this == &other)
        return *this;
    mTableSize = other.mTableSize;
    std::copy(other.mScale, other.mScale + 3, mScale);
    mModel = other.mModel;
    mWidth = other.mWidth;
    mHeight = other.mHeight;
    std::copy(other.mCoef, other.mCoef + 4, mCoef);
    mUnit = other.mUnit;
    mCropScale = other.mCropScale;
    mIdentity = other.mIdentity;
    mRadial = other.mRadial;
    mStep = other.mStep;
    // The inverse table belongs to the model that built it.
    mInverse.clear();
    mInvWidth = mInvHeight = 0;
    mHoles = 0;
    return *this;
}

ZNRawDistort::~ZNRawDistort() = default;

void ZNRawDistort::setSize(int width, int height)
{
    mWidth = std::max(0, width);
    mHeight = std::max(0, height);
}

double ZNRawDistort::lensFactor(double r) const
{
    if (mIdentity)
        return 1.0;
    const double rc = r * mCropScale;
    switch (mModel) {
    case 0:
        return mCoef[0] * rc * rc * rc + mCoef[1] * rc * rc + mCoef[2] * rc + 1.0 - mCoef[0] - mCoef[1] - mCoef[2];
    case 1:
        return 1.0 - mCoef[0] + mCoef[0] * rc * rc;
    case 2: {
        const double r2 = rc * rc;
        return 1.0 + mCoef[0] * r2 + mCoef[1] * r2 * r2;
    }
    case 3: {
        const double rho = r * r;
        return mCoef[0] + rho * (mCoef[1] + rho * (mCoef[2] + rho * mCoef[3]));
    }
    default:
        return 1.0;
    }
}

double ZNRawDistort::sourceRadius(double t, double sigma) const
{
    const double r = t * sigma;
    return r * lensFactor(r);
}

bool ZNRawDistort::borderInside(double sigma) const
{
    const double cx = (mWidth - 1) * 0.5, cy = (mHeight - 1) * 0.5;
    const double eps = 1e-6;
    const auto inside = [&](double x, double y) {
        const double dx = (x - cx) / mUnit * sigma, dy = (y - cy) / mUnit * sigma;
        const double f = lensFactor(std::hypot(dx, dy));
        const double sx = cx + dx * f * mUnit, sy = cy + dy * f * mUnit;
        return std::isfinite(sx) && std::isfinite(sy) && sx >= -eps && sy >= -eps && sx <= mWidth - 1 + eps &&
               sy <= mHeight - 1 + eps;
    };
    for (int i = 0; i <= kBorderSamples; ++i) {
        const double fx = (mWidth - 1) * double(i) / kBorderSamples;
        const double fy = (mHeight - 1) * double(i) / kBorderSamples;
        if (!inside(fx, 0) || !inside(fx, mHeight - 1) || !inside(0, fy) || !inside(mWidth - 1, fy))
            return false;
    }
    return true;
}

void ZNRawDistort::buildGeometricMap(const ZNRAWLENSPARAMS &params, int tableSize)
{
    mModel = params.model;
    mTableSize = tableSize > 1 ? tableSize : kDefaultTableSize;
    std::fill(mCoef, mCoef + 4, 0.0);
    const double shorter = std::max(1, std::min(mWidth, mHeight));
    if (mModel == 3) {
        mCoef[0] = params.distParamA;
        mCoef[1] = params.distParamB;
        mCoef[2] = params.distParamC;
        mCoef[3] = params.distParamD;
        mCropScale = 1.0;
        mUnit = std::max(0.5, shorter * 0.5 - 1.0) / 0.55;
        // No profile at all (every coefficient 0) means no correction.
        mIdentity = (mCoef[0] == 1.0 || mCoef[0] == 0.0) && mCoef[1] == 0.0 && mCoef[2] == 0.0 && mCoef[3] == 0.0;
    } else {
        const double manual = 0.04 * double(params.distAddParamA) + 0.1 * double(params.distAddParamB);
        if (params.manual) {
            mCoef[0] = manual;
            mCropScale = 1.0;
        } else {
            mCoef[0] = params.distParamA + manual;
            mCoef[1] = params.distParamB;
            mCoef[2] = params.distParamC;
            // A crop factor that is not positive (the proxy entry may pass
            // 0) would scale by infinity: it counts as 1.
            const double lens = params.lensCrop > 0 && std::isfinite(params.lensCrop) ? params.lensCrop : 1.0;
            const double camera =
                params.cameraCrop > 0 && std::isfinite(params.cameraCrop) ? params.cameraCrop : 1.0;
            mCropScale = lens / camera;
        }
        mUnit = shorter * 0.5;
        mIdentity = (mModel < 0 || mModel > 2) || (mCoef[0] == 0.0 && mCoef[1] == 0.0 && mCoef[2] == 0.0);
    }
    for (double &c : mCoef)
        if (!std::isfinite(c))
            c = 0.0;

    const double cornerRadius = std::hypot((mWidth - 1) * 0.5, (mHeight - 1) * 0.5) / mUnit;
    mScale[1] = mScale[2] = 1.0 / mUnit;

    // Frame-filling magnification.
    double sigma = 1.0;
    if (!mIdentity && mWidth > 1 && mHeight > 1) {
        double lo = 0.05, hi = 4.0;
        if (borderInside(hi)) {
            sigma = hi;
        } else if (!borderInside(lo)) {
            sigma = 1.0; // a lens function that folds over: leave the scale alone
        } else {
            for (int i = 0; i < 60; ++i) {
                const double mid = 0.5 * (lo + hi);
                (borderInside(mid) ? lo : hi) = mid;
            }
            sigma = lo;
        }
    }
    mScale[0] = sigma;

    // The radial map over twice the corner radius (in σ-scaled units).
    const double span = std::max(1e-6, 2.0 * cornerRadius * std::max(1.0, sigma));
    mStep = span / (mTableSize - 1);
    mRadial.resize(size_t(mTableSize));
    for (int i = 0; i < mTableSize; ++i) {
        const double r = i * mStep;
        mRadial[size_t(i)] = r * lensFactor(r);
    }
    mInverse.clear();
    mInvWidth = mInvHeight = 0;
    mHoles = 0;
}

void ZNRawDistort::sourceCoord(double x, double y, double &sx, double &sy) const
{
    const double cx = (mWidth - 1) * 0.5, cy = (mHeight - 1) * 0.5;
    const double dx = (x - cx) / mUnit * mScale[0], dy = (y - cy) / mUnit * mScale[0];
    const double f = lensFactor(std::hypot(dx, dy));
    sx = cx + dx * f * mUnit;
    sy = cy + dy * f * mUnit;
}

void ZNRawDistort::buildInverseTable(int width, int height)
{
    mInverse.clear();
    mHoles = 0;
    mInvWidth = width;
    mInvHeight = height;
    if (width < 1 || height < 1 || mRadial.empty() || mWidth < 1 || mHeight < 1)
        return;
    constexpr int n = kInverseGrid;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> grid(size_t(n) * n * 2, nan);

    // The monotone part of the radial map: the search stops where the
    // lens function folds back.
    size_t limit = 1;
    while (limit < mRadial.size() && mRadial[limit] > mRadial[limit - 1])
        ++limit;
    --limit;

    // Image pixels <-> model pixels.
    const double toModelX = width > 1 ? double(mWidth - 1) / (width - 1) : 1.0;
    const double toModelY = height > 1 ? double(mHeight - 1) / (height - 1) : 1.0;
    const double cx = (mWidth - 1) * 0.5, cy = (mHeight - 1) * 0.5;
    const double sigma = mScale[0];

    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const double px = (width - 1) * double(i) / (n - 1) * toModelX;
            const double py = (height - 1) * double(j) / (n - 1) * toModelY;
            const double dx = (px - cx) / mUnit, dy = (py - cy) / mUnit;
            const double s = std::hypot(dx, dy);
            double ratio; // output radius / source radius (normalised)
            if (mIdentity) {
                ratio = 1.0 / sigma;
            } else if (s < 1e-12) {
                // At the centre the ratio is the limit 1 / (σ·f(0)).
                const double f0 = lensFactor(0.0);
                if (std::abs(f0) < 1e-12)
                    continue;
                ratio = 1.0 / (sigma * f0);
            } else {
                if (s > mRadial[limit])
                    continue;
                const auto it = std::lower_bound(mRadial.begin(), mRadial.begin() + std::ptrdiff_t(limit) + 1, s);
                const size_t k = size_t(it - mRadial.begin());
                double r;
                if (k == 0) {
                    r = 0.0;
                } else {
                    const double a = mRadial[k - 1], b = mRadial[k];
                    r = (k - 1 + (b > a ? (s - a) / (b - a) : 0.0)) * mStep;
                }
                ratio = r / sigma / s;
            }
            const size_t at = (size_t(j) * n + size_t(i)) * 2;
            grid[at] = float((cx + dx * ratio * mUnit) / toModelX);
            grid[at + 1] = float((cy + dy * ratio * mUnit) / toModelY);
        }
    }

    // Holes: the mean of the valid entries within kFillReach cells.
    std::vector<float> filled = grid;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const size_t at = (size_t(j) * n + size_t(i)) * 2;
            if (!std::isnan(grid[at]))
                continue;
            double sx = 0, sy = 0;
            int count = 0;
            for (int v = std::max(0, j - kFillReach); v <= std::min(n - 1, j + kFillReach); ++v)
                for (int u = std::max(0, i - kFillReach); u <= std::min(n - 1, i + kFillReach); ++u) {
                    const size_t b = (size_t(v) * n + size_t(u)) * 2;
                    if (!std::isnan(grid[b])) {
                        sx += grid[b];
                        sy += grid[b + 1];
                        ++count;
                    }
                }
            if (count) {
                filled[at] = float(sx / count);
                filled[at + 1] = float(sy / count);
            } else {
                ++mHoles;
            }
        }
    }
    // Far from any solution (a lens function that folds back before the
    // corner): the point keeps its position scaled by the fitted
    // magnification, so that the table never holds a gap.
    if (mHoles)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const size_t at = (size_t(j) * n + size_t(i)) * 2;
                if (!std::isnan(filled[at]))
                    continue;
                const double px = (width - 1) * double(i) / (n - 1), py = (height - 1) * double(j) / (n - 1);
                const double icx = (width - 1) * 0.5, icy = (height - 1) * 0.5;
                filled[at] = float(icx + (px - icx) / sigma);
                filled[at + 1] = float(icy + (py - icy) / sigma);
            }
    mInverse = std::move(filled);
}

bool ZNRawDistort::inverseCoord(double sx, double sy, double &x, double &y) const
{
    if (mInverse.empty())
        return false;
    constexpr int n = kInverseGrid;
    const double gx = mInvWidth > 1 ? std::clamp(sx / (mInvWidth - 1) * (n - 1), 0.0, double(n - 1)) : 0.0;
    const double gy = mInvHeight > 1 ? std::clamp(sy / (mInvHeight - 1) * (n - 1), 0.0, double(n - 1)) : 0.0;
    const int i0 = std::min(n - 2, int(gx)), j0 = std::min(n - 2, int(gy));
    const double fx = gx - i0, fy = gy - j0;
    const auto at = [&](int i, int j, int c) { return double(mInverse[(size_t(j) * n + size_t(i)) * 2 + size_t(c)]); };
    double out[2];
    for (int c = 0; c < 2; ++c) {
        const double top = at(i0, j0, c) * (1 - fx) + at(i0 + 1, j0, c) * fx;
        const double bottom = at(i0, j0 + 1, c) * (1 - fx) + at(i0 + 1, j0 + 1, c) * fx;
        out[c] = top * (1 - fy) + bottom * fy;
    }
    x = out[0];
    y = out[1];
    return true;
}

void ZNRawDistort::getCoordInverse(int &outX, int &outY, int x, int y, int width, int height) const
{
    outX = x;
    outY = y;
    if (mInverse.empty() || width < 1 || height < 1)
        return;
    const double kx = width > 1 && mInvWidth > 1 ? double(mInvWidth - 1) / (width - 1) : 1.0;
    const double ky = height > 1 && mInvHeight > 1 ? double(mInvHeight - 1) / (height - 1) : 1.0;
    double ox, oy;
    if (!inverseCoord(x * kx, y * ky, ox, oy))
        return;
    outX = int(std::lround(ox / kx));
    outY = int(std::lround(oy / ky));
}
