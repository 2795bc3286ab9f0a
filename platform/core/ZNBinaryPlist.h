#pragma once

// A compact binary form of property-list values, for messages that carry
// pixels: data travels as its raw bytes instead of base64 text, so a tile
// costs its size on the wire and one copy on each side.
//
// Layout: the magic "ZNB1", then one value. A value is a tag byte and its
// body, multi-byte numbers little-endian:
//   'd' u32 count, then count pairs of a string value (the key) and a value
//   'a' u32 count, then count values
//   's' u32 length, UTF-8 bytes
//   'i' i64          'r' f64 (a floating-point number)
//   'T' / 'F'        true / false
//   'b' u64 length, the bytes
//   'D' f64 (a date, seconds since the reference date)
//
// The reader trusts nothing: every count and length is checked against the
// bytes that remain before anything is allocated, containers nest at most
// kZNBinaryPlistMaxDepth deep, and anything malformed gives null.

#include "platform/corefoundation/CFBase.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include <QtCore/qglobal.h>

class QByteArray;

constexpr int kZNBinaryPlistMaxDepth = 32;

// Appends the encoding of value (dictionaries, arrays, strings, numbers,
// booleans, data, dates) to out. False, leaving out as it was, for another
// type or deeper nesting than the reader accepts.
bool ZNBinaryPlistAppend(CFTypeRef value, QByteArray *out);
// The same, leaving data values of kZNBinaryPlistSpanBytes or more out of
// out: for each, a span gives the position in out where its bytes belong
// and the data (retained; ZNBinaryPlistReleaseSpans lets them go). The
// encoding is out with every span's bytes put in at its position, so a
// writer can send large data from where it lies instead of copying it.
// False, leaving out and spans as they were, as ZNBinaryPlistAppend.
struct ZNBinaryPlistSpan {
    qsizetype offset;
    CFDataRef data;
};
constexpr CFIndex kZNBinaryPlistSpanBytes = 64 * 1024;
bool ZNBinaryPlistAppendSpans(CFTypeRef value, QByteArray *out, std::vector<ZNBinaryPlistSpan> *spans);
// Releases the data of spans[from...] and removes those spans.
void ZNBinaryPlistReleaseSpans(std::vector<ZNBinaryPlistSpan> *spans, size_t from = 0);
// A new value (one reference for the caller) from exactly the bytes given;
// null when they are not one well-formed value.
CFTypeRef ZNBinaryPlistCreate(const uint8_t *bytes, size_t length);
// The same from bytes held in a buffer: data values of
// kZNBinaryPlistSpanBytes or more share it instead of copying their bytes
// (ZNSharedBytes.h), so they keep it alive; writing to one copies it first.
CFTypeRef ZNBinaryPlistCreateSharing(const QByteArray &bytes);

