#include "rawengine/processing/ZNRawCurveTable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

double srgbTransfer(double v)
{
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

// Monotone cubic Hermite interpolation through (xs, ys).
class MonotoneCubic
{
public:
    MonotoneCubic(std::vector<double> xs, std::vector<double> ys) : mX(std::move(xs)), mY(std::move(ys))
    {
        const size_t n = mX.size();
        mM.assign(n, 0.0);
        if (n < 2)
            return;
        std::vector<double> delta(n - 1);
        for (size_t i = 0; i + 1 < n; ++i)
            delta[i] = (mY[i + 1] - mY[i]) / (mX[i + 1] - mX[i]);
        mM[0] = delta[0];
        mM[n - 1] = delta[n - 2];
        for (size_t i = 1; i + 1 < n; ++i)
            mM[i] = delta[i - 1] * delta[i] <= 0 ? 0.0 : (delta[i - 1] + delta[i]) / 2;
        // Limit the slopes so that no segment overshoots its end points.
        for (size_t i = 0; i + 1 < n; ++i) {
            if (delta[i] == 0) {
                mM[i] = mM[i + 1] = 0;
                continue;
            }
            const double a = mM[i] / delta[i];
            const double b = mM[i + 1] / delta[i];
            if (a < 0)
                mM[i] = 0;
            if (b < 0)
                mM[i + 1] = 0;
            const double s = a * a + b * b;
            if (s > 9) {
                const double t = 3 / std::sqrt(s);
                mM[i] = t * a * delta[i];
                mM[i + 1] = t * b * delta[i];
            }
        }
    }

    double operator()(double x) const
    {
        const size_t n = mX.size();
        if (n == 1)
            return mY[0];
        if (x <= mX[0])
            return mY[0] + mM[0] * (x - mX[0]);
        if (x >= mX[n - 1])
            return mY[n - 1] + mM[n - 1] * (x - mX[n - 1]);
        const size_t i = size_t(std::upper_bound(mX.begin(), mX.end(), x) - mX.begin()) - 1;
        const double h = mX[i + 1] - mX[i];
        const double t = (x - mX[i]) / h;
        const double t2 = t * t, t3 = t2 * t;
        return (2 * t3 - 3 * t2 + 1) * mY[i] + (t3 - 2 * t2 + t) * h * mM[i] + (-2 * t3 + 3 * t2) * mY[i + 1]
            + (t3 - t2) * h * mM[i + 1];
    }

private:
    std::vector<double> mX, mY, mM;
};

} // namespace

void buildPolynomialCurveTable(const double *x, const double *y, int pointCount, void *table, int entryCount,
                               int kind, int gammaSelector)
{
    if (!x || !y || pointCount < 1 || !table || entryCount < 1
        || (kind != kZNRawCurve8 && kind != kZNRawCurve16 && kind != kZNRawCurve32))
        return;
    std::vector<double> xs, ys;
    for (int i = 0; i < pointCount; ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i]))
            continue;
        if (!xs.empty()) {
            if (x[i] > 0.25 && x[i] - xs.back() < 0.1)
                continue;
            if (x[i] <= xs.back())
                continue;
        }
        xs.push_back(x[i]);
        ys.push_back(y[i]);
    }
    if (xs.empty())
        return;
    const MonotoneCubic curve(std::move(xs), std::move(ys));
    auto *ints = static_cast<int32_t *>(table);
    auto *floats = static_cast<float *>(table);
    for (int m = 0; m < entryCount; ++m) {
        const double at = entryCount > 1 ? double(m) / double(entryCount - 1) : 0.0;
        double v = std::clamp(curve(at), 0.0, 1.0);
        if (gammaSelector == kZNRawGammaSRGB)
            v = srgbTransfer(v);
        else if (gammaSelector == kZNRawGammaPower)
            v = std::pow(v, 0.45470694);
        if (kind == kZNRawCurve8)
            ints[m] = int32_t(std::lround(v * 255.0));
        else if (kind == kZNRawCurve16)
            ints[m] = int32_t(std::lround(v * 65535.0));
        else
            floats[m] = float(v);
    }
}
