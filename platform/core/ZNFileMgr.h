#pragma once

// File-manager operations on file URLs. Results: 0, 1026 for a null or
// non-file URL (or no data), 1002 when the operation fails.

#include "platform/corefoundation/CFBase.h"

// Creates the folder with every missing parent; an existing folder is fine.
int ZNFileMgrCreateDirectory(CFURLRef url);

// Replaces the whole file with the bytes. The bytes go to a temporary file
// beside it that is renamed over the old one only when everything was
// written, so a crash or a full disk never leaves a half-written file. The
// folder must exist.
int ZNFileMgrWriteFileContents(CFURLRef url, CFDataRef data);

// Deletes one file (not a folder). 1059 when nothing is there.
int ZNFileMgrDeleteFile(CFURLRef url);

// Creates a new empty file in the folder whose name starts with prefix and
// ends in random characters, exclusively (no existing file is ever
// opened, as with mkstemp), and gives its URL (one reference). flags is
// reserved (0). 1026 for a folder that is not a file URL, an empty prefix,
// one holding a path separator or no out argument; 1002 when the file
// cannot be made.
int ZNFileMgrCreateUniqueFileNameTemp(CFURLRef folder, CFStringRef prefix, int flags, CFURLRef *outURL);

// Moves source over target in one step (a rename: readers see the old file
// or the new one, never a mix). Both must lie in the same folder (1005
// otherwise) and source must exist (1059); 1002 when the rename fails.
int ZNFileMgrReplaceFileWithFile(CFURLRef source, CFURLRef target);

typedef const struct ZNProduct *ZNProductRef;

// Folders the host bridge looks things up in, as directory URLs (one
// reference for the caller) with subPath (may be null) appended:
// kind 8, the product's plug-in folder ("Plugins" below its support
// folder), against which relative plug-in paths are resolved; kind 12, the
// product's own support folder ("Support"), which holds the
// proxy-information list. 1026 without a product or out argument, 1009 for
// another kind.
enum : int {
    kZNFileMgrFolderPlugins = 8,
    kZNFileMgrFolderProxyInfo = 12,
};
int ZNFileMgrGetFolderPathCopy(ZNProductRef product, int kind, CFStringRef subPath, CFURLRef *outURL);
