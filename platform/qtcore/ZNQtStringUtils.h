#pragma once

// Conversions between Qt strings and the reference-counted values, and a
// few string helpers. "create" functions that return a reference-counted
// value hand one reference to the caller.

#include "platform/corefoundation/CFBase.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <string>

class ZNQtStringUtils
{
public:
    // Null gives an empty QString.
    static QString createQStringFromCFStringRef(CFStringRef string);
    static CFStringRef createCFStringRefFromQString(const QString &string);
    // The file-system path of a file URL; empty for null or another scheme.
    static QString createQStringFileSystemRepresentationFromCFUrlRef(CFURLRef url);
    // A file URL (a directory URL when isDirectory) for a path; null for an
    // empty path.
    static CFURLRef createFileSystemRepresentationFromQString(const QString &path, bool isDirectory = false);
    // UTF-8.
    static std::string createUnicodeStdString(const QString &string);
    // A new universally unique id in its 36-character form, upper case,
    // without braces.
    static QString createUniqueID();
    // First letter of every word in upper case, the rest unchanged.
    static QString capitalizeString(const QString &string);
    // Trims every entry; removeEmpty drops the empty ones, removeDuplicates
    // keeps the first of equal entries.
    static QStringList trimStringList(const QStringList &list, bool removeEmpty = true, bool removeDuplicates = true);
    // Logs the text as one line.
    static void ZNLogQString(const QString &text);
};
