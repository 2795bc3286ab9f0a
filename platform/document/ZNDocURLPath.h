#pragma once

// The file behind a file URL, as the document layer's readers and writers
// open it, and the file URL of a path.

#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"

#include <QtCore/QString>

// url's POSIX path; empty for null.
inline QString ZNDocPathOfURL(CFURLRef url)
{
    if (!url)
        return QString();
    CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    const QString result = ZNCFStringToQString(path);
    if (path)
        CFRelease(path);
    return result;
}

// A new file URL (one reference) of path, not a directory; null when the
// path cannot be one.
inline CFURLRef ZNDocCreateURLForPath(const QString &path)
{
    CFStringRef string = ZNCFStringCreateFromQString(path);
    CFURLRef url = string ? CFURLCreateWithFileSystemPath(nullptr, string, kCFURLPOSIXPathStyle, false) : nullptr;
    if (string)
        CFRelease(string);
    return url;
}
