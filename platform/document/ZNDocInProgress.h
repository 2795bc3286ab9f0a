#pragma once

// Which files each thread is reading, kept so that a photo whose decoding
// crashes the program can be recognised at the next start.
//
// The record is the file "ZNDocCrashInProgress.log" in the persistence
// folder: a small header and 256 fixed-size slots (thread id, state, path),
// mapped shared into memory while persistence runs. Readers bracket each
// file with Begin/End on their own thread; each Begin holds one slot until
// its End (nesting allowed: every Begin takes its own slot). When the
// program crashes, the crash handler calls ZNDocMarkCrashedThread with the
// crashing thread's id, which only scans the mapped slots and flips the
// state byte of that thread's slots from "reading" to "crashed"; the
// kernel writes the shared pages to the file even though the process then
// dies. At the next start ZNDocRecoverLastCrashInProgress lists the paths of
// the crashed slots, and ZNDocStartInProgressPersistence clears the record
// for the new run.
//
// While all 256 slots are held, a further Begin is not recorded (it never
// waits). A path longer than a slot holds (1023 bytes) is recorded cut at a
// character boundary. One folder serves one running process.
//
// Folders and paths are native paths in UTF-8. Thread ids are the kernel's
// thread ids, as ZNProcessGetCurrentThreadID gives them.

#include "platform/corefoundation/CFBase.h"

#include <cstdint>

// 0; 1026 without a folder; 1002 when an existing record cannot be read or
// is not a record of this kind (nothing is listed then). A missing record
// means that the last run did not crash on a file.
int ZNDocRecoverLastCrashInProgress(const char *folder);
CFIndex ZNDocGetLastCrashInProgressCount();
// The path is owned by the library and stays valid until the next recover.
bool ZNDocGetLastCrashInProgress(CFIndex index, const char **path);

// 0; 1026 without a folder; 1002 when the folder cannot be made or the
// record cannot be created and mapped. Starting again while running starts
// a new, empty record.
int ZNDocStartInProgressPersistence(const char *folder);
// Unmaps the record and leaves the file as it is; waits for Begin and End
// calls already under way on other threads (they never block).
int ZNDocStopInProgressPersistence();
bool ZNDocIsInProgressPersistenceRunning();

// Brackets the reading of one file on the calling thread (nesting allowed;
// End frees the innermost Begin of the same path). Without allocation or
// lock; nothing happens while persistence is off.
void ZNDocBeginFileInProgress(const char *path);
void ZNDocEndFileInProgress(const char *path);

// Crash path, safe in a signal handler: no allocation, no lock, no I/O.
// Marks every file that thread is reading as crashed; its slots stay marked
// for the rest of the run.
void ZNDocMarkCrashedThread(uint32_t threadID);
