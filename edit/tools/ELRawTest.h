#pragma once

// The raw-decoding test that "--rawtest=<path>" runs once the main window
// is up: it decodes the raw photos at the path and logs what it finds.

#include <QtCore/QString>

class ELRawTest
{
public:
    // 0; 1026 for an empty path, 1059 when nothing is there (logged).
    static int run(const QString &path);
    // The path of the last run, for the log and the tests.
    static QString lastPath();
};
