#include "platform/widgets/VemoSteppedValues.h"

#include <algorithm>
#include <cmath>

namespace VemoSteppedValues {

namespace {

struct Segment
{
    int to;   // segment end (inclusive)
    int step; // distance between entries inside the segment
};

// Walks from start through the segments, each running to its end in its
// own step.
QList<int> build(int start, std::initializer_list<Segment> segments)
{
    QList<int> values{start};
    int v = start;
    for (const Segment &s : segments) {
        while (v < s.to) {
            v = std::min(v + s.step, s.to);
            values.append(v);
        }
    }
    return values;
}

// Rounds half away from zero through single precision, as the step counts
// of the tables are meant to be: 599.99997 and 600.00003 both give 600.
int roundAway(double q)
{
    const float f = float(q);
    return int(f + (f < 0 ? -0.5f : 0.5f));
}

template <typename T>
int nearest(const QList<T> &values, T value)
{
    if (values.isEmpty())
        return -1;
    const auto it = std::lower_bound(values.begin(), values.end(), value);
    if (it == values.begin())
        return 0;
    if (it == values.end())
        return int(values.size()) - 1;
    const int upper = int(it - values.begin());
    return (value - values[upper - 1]) <= (values[upper] - value) ? upper - 1 : upper;
}

} // namespace

QList<int> minus100ToPlus100()
{
    return build(-100, {{-50, 5}, {-20, 2}, {20, 1}, {50, 2}, {100, 5}});
}

QList<int> minus400ToPlus400()
{
    return build(-400, {{-100, 20}, {-20, 5}, {20, 1}, {100, 5}, {400, 20}});
}

QList<int> zeroTo100()
{
    return build(0, {{20, 1}, {50, 2}, {100, 5}});
}

QList<int> zeroTo200()
{
    return build(0, {{20, 1}, {100, 5}, {200, 10}});
}

QList<int> zeroTo64()
{
    return build(0, {{16, 1}, {32, 2}, {64, 4}});
}

DoubleSteps evenSteps(double a, double b, double step)
{
    DoubleSteps result;
    const int n = (step > 0.0 && b > a) ? roundAway((b - a) / step) : 0;
    if (n < 1) {
        result.values = {a};
        return result;
    }
    result.values.reserve(n + 1);
    for (int i = 0; i <= n; ++i)
        result.values.append(i * (b - a) / n + a);
    // Decimal places of the step: keep shifting its fraction left until
    // nothing is left of it (to float noise).
    double f = step - std::trunc(step);
    while (f >= 1e-7 && result.decimals < 10) {
        f *= 10.0;
        ++result.decimals;
        f -= std::trunc(f);
        // 0.1 * 10 gives 1.0000000000000002 or 0.9999999999999998; a
        // remainder that close to a whole number is the end of the step.
        if (f > 1.0 - 1e-7)
            f = 0.0;
    }
    return result;
}

DoubleSteps point1To60()
{
    return evenSteps(0.1, 60.0, 0.1);
}

QList<int> interpolated(const QList<int> &anchors, int count)
{
    QList<int> values;
    if (anchors.isEmpty() || count < 1)
        return values;
    for (qsizetype k = 0; k + 1 < anchors.size(); ++k) {
        const float p = float(anchors[k]);
        const float q = float(anchors[k + 1]);
        for (int j = 0; j < count; ++j)
            values.append(int(std::roundf(p + float(j) * (q - p) / float(count))));
    }
    values.append(anchors.last());
    return values;
}

int nearestIndex(const QList<int> &values, int value)
{
    return nearest(values, value);
}

int nearestIndex(const QList<double> &values, double value)
{
    return nearest(values, value);
}

} // namespace VemoSteppedValues
