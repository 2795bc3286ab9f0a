#pragma once

// The name and version of the operating system the process runs on, as
// logs and reports show them.

#include <string>

struct ZNOSVersionInfo {
    std::string name;         // the system's own name ("Linux", ...)
    int major = 0;
    int minor = 0;
    int build = 0;
    std::string servicePack;  // an update level the system names, else empty
};

// Reentrant; zeros and the name alone when the version cannot be read.
ZNOSVersionInfo ZNOSGetVersionInfo();
// major.minor.build of a release text such as "6.1.0-18-amd64"; missing
// parts stay 0.
void ZNOSParseRelease(const char *release, int *major, int *minor, int *build);
