#pragma once

// Row-major 3 x 3 matrices of doubles, as the raw engine's colour code uses
// them.

#include "rawengine/core/RawkitExport.h"

class RAWKIT_EXPORT ZNRawMatrix3
{
public:
    // out = the adjugate of m divided by its determinant. There is no check:
    // a singular m gives infinite or not-a-number entries, so callers that
    // may meet one test determinant() first. out may not alias m.
    static void inverse(const double m[3][3], double out[3][3]);
    static double determinant(const double m[3][3]);
    // out = a x b; out may not alias a or b.
    static void multiply(const double a[3][3], const double b[3][3], double out[3][3]);
};
