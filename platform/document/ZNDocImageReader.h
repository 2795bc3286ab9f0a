#pragma once

// Decoding of photo files for display: thumbnails, previews and the
// filmstrip. The format is recognised by the file's content, not by its
// name; the codecs are those of the system (libjpeg-turbo, libpng, libtiff,
// libheif, libwebp). Camera raws are shown through the largest JPEG preview
// their camera embedded, found with exiv2; their sensor data is not
// developed here.
//
// Every function is thread-safe and may run on any thread; a damaged file
// never ends the process, it gives an error code.
//
// Result codes: 0; 1002 the file exists but cannot be opened; 1025 not an
// image, or an image kind this reader does not decode (also: a raw without
// an embedded preview); 1059 nothing (or a folder) at the path; 1068 the file
// is damaged or truncated. A file whose content is not recognised is 1068
// when its name claims an image kind ("photo.jpg" holding garbage or
// nothing), 1025 otherwise.

#include <QtCore/QByteArray>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtGui/QImage>

// Reads the file, scaled down to fit within maxSize with its aspect kept
// (never enlarged; an invalid or empty maxSize gives the full size), turned
// upright by its EXIF orientation. The image is 8-bit: Format_RGB32 when
// opaque, Format_ARGB32 when the file has transparency. On failure out is
// null and one line naming the path and the code is logged.
int ZNDocReadImage(const QString &path, const QSize &maxSize, QImage &out);

// The same for a JPEG, PNG, TIFF, HEIF or WebP file already in memory (a
// raw needs its file: 1025). Logs nothing; the caller knows what the bytes
// were.
int ZNDocDecodeImageData(const QByteArray &data, const QSize &maxSize, QImage &out);

// Encodes an image as a baseline JPEG (quality 1-100), dropping any alpha.
// 0, or 1026 for a null image.
int ZNDocEncodeJPEG(const QImage &image, int quality, QByteArray &out);

// How ZNDocReadImage would read the file: "jpeg", "png", "tiff", "heif",
// "webp" or "raw"; empty when the content is not recognised or the file
// cannot be read. A TIFF-structured file counts as "raw" when its name has a
// camera raw extension or its header is a Canon raw's.
QString ZNDocImageFormatName(const QString &path);

// True for the file-name extensions of camera raw formats ("cr2", "NEF",
// ...; without the dot, any case).
bool ZNDocIsRawExtension(const QString &suffix);

// Sets exiv2 up for the whole process (once; later calls do nothing). Every
// reader of metadata through exiv2 calls it first.
void ZNDocSetUpExiv2();
