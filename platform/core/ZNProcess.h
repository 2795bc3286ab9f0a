#pragma once

// Queries about the running process and the machine, and the few process
// operations the program needs (launching, killing, running on the main
// thread).

#include "platform/corefoundation/CFBase.h"

typedef const struct __CFSet *CFSetRef;
class QString;

// The build string "<major>.<build number>.<minor>", e.g. "27.1234.0".
CFStringRef ZNProcessGetBuildString();
// The middle part of the build string.
int ZNProcessGetBuildNumber();
// The application version "<major>.<minor>", e.g. "27.0".
CFStringRef ZNProcessGetAppVersion();
// Empty for release builds; the value of HUSHDESK_BRANCH otherwise.
CFStringRef ZNProcessGetDeveloperBranchName();
// True when the environment variable HUSHDESK_LOCAL_BUILD is "1".
bool ZNProcessIsLocalBuild();

// Processors online, at least 1.
int ZNProcessGetNumProcessors();
// Physical memory of the machine in bytes.
uint64_t ZNProcessGetPhysicalMem();
// The memory this process may really use: the physical memory, lowered to
// the control group's limit when one is set.
uint64_t ZNProcessGetActualPhysicalMem();

// The program path and its arguments as given (from /proc/self/cmdline);
// a new array of strings for the caller.
CFArrayRef ZNProcessGetCmdLineCopy();

// Never sandboxed on this platform.
bool ZNProcessGetSandboxed();
bool ZNProcessIsSandboxed();

int32_t ZNProcessGetPID();
// The kernel id of the calling thread.
uint32_t ZNProcessGetCurrentThreadID();
uint32_t ZNProcessGetThreadID();
// True on the thread of the application object (on the first thread of the
// process when there is none).
bool ZNProcessGetIsMainThread();
// The ids of every running process as a set of numbers (SInt32).
CFSetRef ZNProcessGetPIDSCopy();

// Starts the program at url with the string arguments, detached. flags are
// placement hints of the original launcher and are ignored. 1059 when
// the program does not exist, 1002 when it does not start.
int ZNProcessLaunchApplication2(CFURLRef url, CFArrayRef arguments, uint32_t flags, int32_t *outPID);
// The start shared by the launchers: runs program (a path) with the string
// arguments, detached, and sets *outPID (may be null) when it started. 0, or
// 1002 when it does not start; the caller checks that the program exists.
int ZNProcessStartDetached(const QString &program, CFArrayRef arguments, int32_t *outPID);
// Sends SIGTERM. 0, or 1006 when there is no such process.
int ZNProcessKill(int32_t pid);
// Runs fn(context) on the main thread: at once when called there, else
// queued to the application's event loop; with wait non-zero the caller
// blocks until it has run. 1016 when there is no application object.
int ZNProcessRunOnMainThread2(void (*fn)(void *), void *context, int wait, int flags);
// Marks the framework as opened for the module (sets *flag to the module
// handle); there is no separate framework to open on this platform.
int ZNProcessOpenFrameworkAgain(void *moduleHandle, void **flag);
