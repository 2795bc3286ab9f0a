#pragma once

// Text services of the core library: UTF-16 copies of paths and strings
// for callers that hand them to wide-character interfaces, and localised
// strings.

#include "platform/corefoundation/CFBase.h"

// A new zero-terminated UTF-16 copy of the file-system path of url, freed by
// the caller with free(); null when url is null or names no path.
UniChar *ZNFileMgrGetFileSystemRepresentationUnicharCopy(CFURLRef url);
// A new zero-terminated UTF-16 copy of text, freed with free(); null for null.
UniChar *ZNUtilsGetUniCharStringCopy(CFStringRef text);
// The localised text for key. There are no translations yet: the key itself,
// retained for the caller (who releases it); null for null.
CFStringRef ZNLocaleGetString(CFStringRef key);
