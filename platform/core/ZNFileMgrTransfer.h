#pragma once

// Moving and copying whole files so that the target name only ever shows a
// complete file. Results: 0; 1026 for a null or non-file URL; 1059 when the
// source does not exist; 112 when the disk (or the user's quota) is full;
// 1001 when the target's folder cannot be written; 1002 for any other
// failure. On failure nothing is left under the target name that was not
// there before, and no temporary file stays behind.

#include "platform/corefoundation/CFBase.h"

// Moves source to target, replacing a file there. Within one file system
// this is a single rename; across file systems the bytes are copied to a
// temporary name in the target's folder, renamed over the target, and the
// source is removed.
int ZNFileMgrMoveFile(CFURLRef source, CFURLRef target);

// Copies source to target (replacing a file there) through a temporary
// name in the target's folder, renamed into place once complete.
int ZNFileMgrCopyFile(CFURLRef source, CFURLRef target);

// The result code of a failed file operation with this errno.
int ZNFileMgrErrorFromErrno(int error);
