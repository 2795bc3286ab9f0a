#pragma once

// Tone curves through a handful of control points, sampled into lookup
// tables.
//
// The curve is a monotone piecewise cubic (Fritsch-Carlson): a cubic
// Hermite segment between each pair of neighbouring control points, with
// slopes limited so that a curve through rising points never rises above
// or dips below them between points. It passes through every kept point
// exactly. One or two points give a straight line (a constant for one).
//
// Before the fit, a point above 0.25 that lies closer than 0.1 (in x) to
// the last kept point is dropped: near-duplicate points in the upper range
// would make a steep, wavy segment.

#include "rawengine/core/RawkitExport.h"

enum ZNRawCurveTableKind : int {
    kZNRawCurve8 = 8,   // int32 entries, round(v * 255)
    kZNRawCurve16 = 16, // int32 entries, round(v * 65535)
    kZNRawCurve32 = 32, // float entries, v itself
};

enum ZNRawCurveGamma : int {
    kZNRawGammaSRGB = 0,  // the sRGB transfer
    kZNRawGammaPower = 1, // v^0.45470694
    // any other value: no transfer
};

// Samples the curve at m / (entryCount - 1), m = 0 .. entryCount - 1,
// clamps each sample to 0..1, applies the transfer of gammaSelector and
// stores it by kind into table (entryCount entries of int32 or float).
// x must rise; points that do not rise are skipped. Nothing is written for
// no points, an entry count below 1, a null table or an unknown kind.
RAWKIT_EXPORT void buildPolynomialCurveTable(const double *x, const double *y, int pointCount, void *table,
                                             int entryCount, int kind, int gammaSelector);
