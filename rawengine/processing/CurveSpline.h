#pragma once

// A smooth curve through control points: a natural cubic spline (second
// derivative continuous inside, zero at both ends) kept in Hermite form,
// values and tangents at the points. Used to sample a camera profile's tone
// curve into a table.
//
// Usage: append the points in increasing x, prepare() once, then value().
// Outside the first and last positions value() returns the end values.
//
// Degenerate input is made harmless rather than divided by: a point whose
// position does not rise above the previous one is dropped when appended,
// one point gives a constant curve through it and no point the identity.

#include "rawengine/core/RawkitExport.h"

#include <vector>

class RAWKIT_EXPORT CurveSpline
{
public:
    // False (and nothing added) when x does not rise above the last position
    // or either value is not finite.
    bool append(double x, double y);
    void clear();
    int count() const { return int(mX.size()); }

    // Computes the tangents; call after the last append.
    void prepare();
    double value(double x) const;

private:
    std::vector<double> mX, mY, mM;
};
