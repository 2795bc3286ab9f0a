#include "platform/core/ZNCoreText.h"

#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"

#include <cstdlib>

UniChar *ZNUtilsGetUniCharStringCopy(CFStringRef text)
{
    if (!text)
        return nullptr;
    const CFIndex length = CFStringGetLength(text);
    auto *copy = static_cast<UniChar *>(std::malloc((static_cast<size_t>(length) + 1) * sizeof(UniChar)));
    if (!copy)
        return nullptr;
    if (length > 0)
        CFStringGetCharacters(text, CFRangeMake(0, length), copy);
    copy[length] = 0;
    return copy;
}

UniChar *ZNFileMgrGetFileSystemRepresentationUnicharCopy(CFURLRef url)
{
    if (!url)
        return nullptr;
    CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    if (!path)
        return nullptr;
    UniChar *copy = CFStringGetLength(path) > 0 ? ZNUtilsGetUniCharStringCopy(path) : nullptr;
    CFRelease(path);
    return copy;
}

CFStringRef ZNLocaleGetString(CFStringRef key)
{
    if (key)
        CFRetain(key);
    return key;
}
