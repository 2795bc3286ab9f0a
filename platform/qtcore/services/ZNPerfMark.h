#pragma once

// Performance marks: a scoped timer that writes its label and elapsed time
// to the log when it ends. Marks write only while marking is enabled for the
// process (the "--enable-perf-mark" switch) and the mark itself is enabled.

#include <QtCore/QElapsedTimer>
#include <QtCore/QByteArray>

class ZNPerfMark {
public:
    static void setEnabledCmdLine(bool enabled);
    static bool isEnabled();

    // The label is a printf format and its arguments.
    ZNPerfMark(int category, bool enabled, const char *format, ...);
    ~ZNPerfMark();
    ZNPerfMark(const ZNPerfMark &) = delete;
    ZNPerfMark &operator=(const ZNPerfMark &) = delete;

    qint64 elapsedMs() const { return mTimer.elapsed(); }

private:
    int mCategory;
    bool mActive;
    QByteArray mLabel;
    QElapsedTimer mTimer;
};
