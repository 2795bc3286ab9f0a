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
