#pragma once

#include <QtCore/QList>

// The value tables of the stepped sliders. A stepped slider moves through a
// table instead of every whole number: fine steps where small changes matter
// (around zero), coarser ones towards the ends, so the whole range fits the
// track without making the common values hard to hit.
namespace VemoSteppedValues {

// -100 .. 100: 5s to +-50, 2s to +-20, 1s in between (91 values).
QList<int> minus100ToPlus100();
// -400 .. 400: 20s to +-100, 5s to +-20, 1s in between (103 values).
QList<int> minus400ToPlus400();
// 0 .. 100: 1s to 20, 2s to 50, 5s to 100 (46 values).
QList<int> zeroTo100();
// 0 .. 200: 1s to 20, 5s to 100, 10s to 200 (47 values).
QList<int> zeroTo200();
// 0 .. 64: 1s to 16, 2s to 32, 4s to 64 (33 values).
QList<int> zeroTo64();

// Evenly spaced values from a to b about step apart: n = (b - a) / step
// rounded half away from zero, n + 1 values i * (b - a) / n + a; decimals is
// the number of decimal places the step needs (0.1 gives 1, 0.25 gives 2).
// Needs a <= b and a step that gives n >= 1; otherwise the result holds a
// alone.
struct DoubleSteps
{
    QList<double> values;
    int decimals = 0;
};
DoubleSteps evenSteps(double a, double b, double step);
// 0.1 .. 60 in steps of 0.1: 600 values shown with 1 decimal.
DoubleSteps point1To60();

// Whole numbers between consecutive anchors: for every pair (p, q), count
// values round(p + j * (q - p) / count) for j = 0 .. count - 1, then the last
// anchor. Empty for no anchors or a count below 1.
QList<int> interpolated(const QList<int> &anchors, int count);

// The index of the table entry nearest to value (the lower one on a tie);
// -1 for an empty table.
int nearestIndex(const QList<int> &values, int value);
int nearestIndex(const QList<double> &values, double value);

} // namespace VemoSteppedValues
