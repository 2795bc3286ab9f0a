#pragma once

// A stopwatch for timing reports in the log: mark() starts a lap,
// logReport(label) writes the time since the last mark (or since creation)
// and starts the next lap. A disabled stopwatch measures and writes
// nothing.

#include <QtCore/QElapsedTimer>

#include <cstdint>

class ZNElapsedTime
{
public:
    explicit ZNElapsedTime(bool enabled = true);

    bool isEnabled() const { return mEnabled; }
    void mark();
    // Microseconds of the lap that logReport closed last (0 while disabled).
    std::int64_t lastLapMicroseconds() const { return mLastLap; }
    void logReport(const char *label);

private:
    bool mEnabled;
    QElapsedTimer mTimer;
    std::int64_t mLastLap = 0;
};
