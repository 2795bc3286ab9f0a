// The natural cubic spline that samples a camera profile's tone curve.

#include "rawengine/processing/CurveSpline.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

CurveSpline make(const std::vector<std::pair<double, double>> &points)
{
    CurveSpline s;
    for (const auto &[x, y] : points)
        s.append(x, y);
    s.prepare();
    return s;
}

} // namespace

TEST(CurveSpline, Values)
{
    struct Case {
        const char *name;
        std::vector<std::pair<double, double>> points;
        double x, expected;
    };
    const Case cases[] = {
        {"two points: the identity line", {{0, 0}, {1, 1}}, 0.25, 0.25},
        {"points on a line, uneven spacing", {{0, 0.1}, {0.1, 0.15}, {0.45, 0.325}, {0.5, 0.35}, {1, 0.6}}, 0.7, 0.45},
        {"points on a line, between the first two", {{0, 0.1}, {0.1, 0.15}, {0.45, 0.325}, {0.5, 0.35}, {1, 0.6}},
         0.03, 0.115},
        // The natural spline through (0,0), (1,1), (2,0) is -x³/2 + 3x/2 on
        // the first interval: zero curvature at the ends.
        {"natural end conditions", {{0, 0}, {1, 1}, {2, 0}}, 0.5, 0.6875},
        {"control point reproduced (search hit)", {{0, 0}, {0.2, 0.5}, {0.6, 0.7}, {0.8, 0.75}, {1, 1}}, 0.6, 0.7},
        {"control point reproduced (interval end)", {{0, 0}, {0.2, 0.5}, {0.6, 0.7}, {0.8, 0.75}, {1, 1}}, 0.8, 0.75},
        {"below the first position: the first value", {{0.1, 0.2}, {0.5, 0.6}, {0.9, 0.7}}, -0.5, 0.2},
        {"above the last position: the last value", {{0.1, 0.2}, {0.5, 0.6}, {0.9, 0.7}}, 1.5, 0.7},
        {"no point: the identity", {}, 0.3, 0.3},
        {"one point: a constant", {{0.4, 0.8}}, 0.1, 0.8},
        {"a repeated position is dropped", {{0, 0}, {0.5, 0.5}, {0.5, 0.9}, {1, 1}}, 0.25, 0.25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(make(c.points).value(c.x), c.expected, 1e-12);
    }
}

TEST(CurveSpline, SmoothThroughProfileLikeCurve)
{
    // A typical S-shaped profile curve: the sampled table must stay finite,
    // pass through the points and be continuous (no jumps between samples).
    const CurveSpline s = make({{0, 0}, {0.1, 0.06}, {0.3, 0.3}, {0.6, 0.72}, {1, 1}});
    double previous = s.value(0);
    for (int i = 1; i <= 1000; ++i) {
        const double v = s.value(i / 1000.0);
        ASSERT_TRUE(std::isfinite(v));
        EXPECT_LT(std::abs(v - previous), 0.01) << i;
        previous = v;
    }
    EXPECT_DOUBLE_EQ(s.value(0.3), 0.3);
}
