#pragma once

// Which files each thread is reading, kept so that a photo whose decoding
// crashes the program can be recognised at the next start.
//
// While persistence runs, readers bracket each file with Begin/End on their
// own thread. When the program crashes, the crash handler calls
// ZNDocMarkCrashedThread with the crashing thread's id, which appends that
// thread's open files to the record file "ZNDocCrashInProgress.log" in the
// persistence folder. At the next start ZNDocRecoverLastCrashInProgress
// reads that record, and ZNDocStartInProgressPersistence clears it for the
// new run.
//
// Folders and paths are native paths in UTF-8. Thread ids are the kernel's
// thread ids, as ZNProcessGetCurrentThreadID gives them.

#include "platform/corefoundation/CFBase.h"

#include <cstdint>

// 0; 1026 without a folder; 1002 when an existing record cannot be read.
// A missing record means that the last run did not crash on a file.
int ZNDocRecoverLastCrashInProgress(const char *folder);
CFIndex ZNDocGetLastCrashInProgressCount();
// The path is owned by the library and stays valid until the next recover.
bool ZNDocGetLastCrashInProgress(CFIndex index, const char **path);

// 0; 1026 without a folder; 1002 when the folder cannot be made or the old
// record cannot be removed.
int ZNDocStartInProgressPersistence(const char *folder);
int ZNDocStopInProgressPersistence();
bool ZNDocIsInProgressPersistenceRunning();

// Brackets the reading of one file on the calling thread (nesting allowed).
void ZNDocBeginFileInProgress(const char *path);
void ZNDocEndFileInProgress(const char *path);

// Crash path: may run in a signal handler on the crashing thread.
void ZNDocMarkCrashedThread(uint32_t threadID);
