#pragma once

// The file behind a file URL, as the document layer's readers and writers
// open it.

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
