#pragma once

// The automatic-update service: checks the feed for a newer build and
// offers it. The three feed values (download version, last modified, last
// publication date) are handed in before a check and read back after it,
// so that the application can keep them between runs.

#include "platform/corefoundation/CFBase.h"

typedef struct __ZNAutoUpdate *ZNAutoUpdateRef;

// standalone: the program runs on its own, not started by a host program.
ZNAutoUpdateRef ZNAutoUpdateCreate(bool standalone);
void ZNAutoUpdateRelease(ZNAutoUpdateRef update);

int ZNAutoUpdateSetFeedServer(ZNAutoUpdateRef update, CFStringRef server);
int ZNAutoUpdateSetServer(ZNAutoUpdateRef update, int serverKind);
int ZNAutoUpdateStartup(ZNAutoUpdateRef update, CFStringRef productName, CFStringRef editionName, int editionType,
                        int buildMode, CFStringRef buildString);
int ZNAutoUpdateShutdown(ZNAutoUpdateRef update);
bool ZNAutoUpdateIsRunning(ZNAutoUpdateRef update);

int ZNAutoUpdateSetDownloadVersion(ZNAutoUpdateRef update, CFStringRef value);
int ZNAutoUpdateSetLastModifiedDateTime(ZNAutoUpdateRef update, CFStringRef value);
int ZNAutoUpdateSetLastPubDate(ZNAutoUpdateRef update, CFStringRef value);
// Owned by the handle (do not release); never null.
CFStringRef ZNAutoUpdateGetDownloadVersion(ZNAutoUpdateRef update);
CFStringRef ZNAutoUpdateGetLastModifiedDateTime(ZNAutoUpdateRef update);
CFStringRef ZNAutoUpdateGetLastPubDate(ZNAutoUpdateRef update);

// One update check; interactive checks may show the result to the user.
int ZNAutoUpdateRun(ZNAutoUpdateRef update, bool interactive);
int ZNAutoUpdateGetRunCount(ZNAutoUpdateRef update);
CFStringRef ZNAutoUpdateGetFeedServer(ZNAutoUpdateRef update);
