#pragma once

// What the rawprobe modes do alike before they look at a file: take the
// optional "--data DIR", load the camera support data, decode the file, and
// create its raw source or set up a proxy builder from it, saying on
// standard output why a file went no further.

#include <QtCore/QString>

class ZNRawFileSupport;
class ZNRawImage;
class ZNRawProxyBuilder;
class ZNRawSource;

// The index of the first argument after the mode and an optional
// "--data DIR" (argv[2], argv[3]); dir becomes DIR, else the build's own.
int rawprobeDataOption(int argc, char **argv, QString &dir);

// Loads the camera support data of dir; false (said on standard error) when
// it cannot.
bool rawprobeLoadCameraData(const QString &dir);

// Parses and decodes path; false, said, when either fails.
bool rawprobeDecode(ZNRawFileSupport &support, const char *path);

// The raw source of a decoded file; nullptr, said, on failure.
ZNRawSource *rawprobeCreateSource(ZNRawImage &image, ZNRawFileSupport &support);

// A proxy builder set up from a decoded file; nullptr, said, on failure.
ZNRawProxyBuilder *rawprobeSetUpBuilder(ZNRawFileSupport &support);
