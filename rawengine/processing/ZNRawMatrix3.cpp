#include "rawengine/processing/ZNRawMatrix3.h"

#include "platform/core/ZNColorProfile.h"

double ZNRawMatrix3::determinant(const double m[3][3])
{
    return ZNMatrix3Determinant(m);
}

void ZNRawMatrix3::inverse(const double m[3][3], double out[3][3])
{
    ZNMatrix3InvertUnchecked(m, out);
}

void ZNRawMatrix3::multiply(const double a[3][3], const double b[3][3], double out[3][3])
{
    ZNMatrix3Multiply(a, b, out);
}
