#pragma once

// Conversions between the reference-counted values and Qt's types, for the
// layers built on both. Creators return one reference for the caller.

#include "platform/corefoundation/CFBase.h"

#include <cstdarg>

class QString;
class QByteArray;
class QVariant;

// Null gives an empty QString.
QString ZNCFStringToQString(CFStringRef str);
CFStringRef ZNCFStringCreateFromQString(const QString &str);
// Null gives an empty array.
QByteArray ZNCFDataToByteArray(CFDataRef data);
CFDataRef ZNCFDataCreateFromByteArray(const QByteArray &bytes);
// Strings, numbers, booleans, dates, data, arrays and dictionaries, nested;
// anything else gives an invalid QVariant / null.
QVariant ZNCFToVariant(CFTypeRef value);
CFTypeRef ZNCFCreateFromVariant(const QVariant &value);
// The value of XML property-list bytes (invalid when they are not a property
// list), and the XML property-list bytes of a value (empty when it cannot be
// one).
QVariant ZNCFVariantFromPropertyListBytes(const QByteArray &bytes);
QByteArray ZNCFPropertyListBytesFromVariant(const QVariant &value);

// printf formatting with "%@" (a value's description; null prints
// "(null)"). The format and "%s" arguments are UTF-8. Used by the string
// formatting functions and the log.
QString ZNCFFormatToQString(const char *format, va_list args);
// The description CFCopyDescription gives, as a QString; "(null)" for null.
QString ZNCFDescription(CFTypeRef value);
