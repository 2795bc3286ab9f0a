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
