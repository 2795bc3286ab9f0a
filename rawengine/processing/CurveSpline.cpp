#include "rawengine/processing/CurveSpline.h"

#include <cmath>

bool CurveSpline::append(double x, double y)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    if (!mX.empty() && !(x > mX.back()))
        return false;
    mX.push_back(x);
    mY.push_back(y);
    mM.push_back(0.0);
    return true;
}

void CurveSpline::clear()
{
    mX.clear();
    mY.clear();
    mM.clear();
}

void CurveSpline::prepare()
{
    const size_t n = mX.size();
    mM.assign(n, 0.0);
    if (n < 2)
        return;

    std::vector<double> h(n, 0.0), s(n, 0.0), t(n, 0.0);
    for (size_t k = 1; k < n; ++k) {
        h[k] = mX[k] - mX[k - 1];
        s[k] = (mY[k] - mY[k - 1]) / h[k];
    }
    // First estimates: weighted secants inside, extrapolated at the ends.
    t[0] = s[1];
    for (size_t k = 1; k + 1 < n; ++k)
        t[k] = (h[k + 1] * s[k] + h[k] * s[k + 1]) / (h[k] + h[k + 1]);
    t[n - 1] = n > 2 ? 2.0 * s[n - 1] - t[n - 2] : s[1];
    t[0] = n > 2 ? 2.0 * t[0] - t[1] : s[1];
    if (n == 2) {
        mM = t;
        return;
    }

    // The tridiagonal system of the natural spline, solved by the Thomas
    // algorithm. Row 0 and row n-1 carry the zero-curvature ends.
    std::vector<double> a(n, 0.0), c(n, 0.0), r(n, 0.0);
    c[0] = 0.5;
    r[0] = 0.75 * (t[0] + t[1]);
    for (size_t k = 1; k + 1 < n; ++k) {
        const double sum = 2.0 * (h[k] + h[k + 1]);
        a[k] = h[k + 1] / sum;
        c[k] = h[k] / sum;
        r[k] = 1.5 * t[k];
    }
    a[n - 1] = 0.5;
    r[n - 1] = 0.75 * (t[n - 1] + t[n - 2]);

    std::vector<double> cp(n, 0.0), rp(n, 0.0);
    cp[0] = c[0];
    rp[0] = r[0];
    for (size_t k = 1; k < n; ++k) {
        const double q = 1.0 - cp[k - 1] * a[k];
        if (k + 1 < n)
            cp[k] = c[k] / q;
        rp[k] = (r[k] - rp[k - 1] * a[k]) / q;
    }
    mM[n - 1] = rp[n - 1];
    for (size_t k = n - 1; k-- > 0;)
        mM[k] = rp[k] - cp[k] * mM[k + 1];
}

double CurveSpline::value(double x) const
{
    const int n = int(mX.size());
    if (n == 0)
        return x;
    if (x <= mX[0])
        return mY[0];
    if (x >= mX[n - 1])
        return mY[n - 1];
    int lo = 1, hi = n - 1;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (x == mX[mid])
            return mY[mid];
        if (x > mX[mid])
            lo = mid + 1;
        else
            hi = mid;
    }
    const double h = mX[lo] - mX[lo - 1];
    const double e = (x - mX[lo - 1]) / h;
    const double f = (mX[lo] - x) / h;
    return (3.0 - 2.0 * e) * e * e * mY[lo] - h * mM[lo] * f * e * e + (1.0 + 2.0 * e) * f * f * mY[lo - 1] +
           h * mM[lo - 1] * e * f * f;
}
