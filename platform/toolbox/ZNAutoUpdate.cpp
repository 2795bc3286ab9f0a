#include "platform/toolbox/ZNAutoUpdate.h"

#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFString.h"

// Thin stand-in: it keeps what it is given and counts the checks; it never
// contacts a feed, so the feed values come back unchanged.

struct __ZNAutoUpdate {
    bool standalone = false;
    bool running = false;
    int serverKind = 0;
    int runCount = 0;
    CFStringRef feedServer = nullptr;
    CFStringRef downloadVersion = nullptr;
    CFStringRef lastModified = nullptr;
    CFStringRef lastPubDate = nullptr;
};

namespace {

void replace(CFStringRef &slot, CFStringRef value)
{
    CFStringRef copy = value ? CFStringCreateCopy(kCFAllocatorDefault, value) : nullptr;
    if (slot)
        CFRelease(slot);
    slot = copy;
}

CFStringRef valueOrEmpty(CFStringRef value)
{
    return value ? value : CFSTR("");
}

int missingHandle(int line)
{
    ZNLogEvent(1026, __FILE__, line);
    return 1026;
}

} // namespace

ZNAutoUpdateRef ZNAutoUpdateCreate(bool standalone)
{
    auto *update = new __ZNAutoUpdate;
    update->standalone = standalone;
    return update;
}

void ZNAutoUpdateRelease(ZNAutoUpdateRef update)
{
    if (!update)
        return;
    replace(update->feedServer, nullptr);
    replace(update->downloadVersion, nullptr);
    replace(update->lastModified, nullptr);
    replace(update->lastPubDate, nullptr);
    delete update;
}

int ZNAutoUpdateSetFeedServer(ZNAutoUpdateRef update, CFStringRef server)
{
    if (!update)
        return missingHandle(__LINE__);
    replace(update->feedServer, server);
    return 0;
}

int ZNAutoUpdateSetServer(ZNAutoUpdateRef update, int serverKind)
{
    if (!update)
        return missingHandle(__LINE__);
    update->serverKind = serverKind;
    return 0;
}

int ZNAutoUpdateStartup(ZNAutoUpdateRef update, CFStringRef productName, CFStringRef editionName, int editionType,
                        int buildMode, CFStringRef buildString)
{
    Q_UNUSED(productName);
    Q_UNUSED(editionName);
    Q_UNUSED(editionType);
    Q_UNUSED(buildMode);
    Q_UNUSED(buildString);
    if (!update)
        return missingHandle(__LINE__);
    update->running = true;
    return 0;
}

int ZNAutoUpdateShutdown(ZNAutoUpdateRef update)
{
    if (!update)
        return missingHandle(__LINE__);
    update->running = false;
    return 0;
}

bool ZNAutoUpdateIsRunning(ZNAutoUpdateRef update)
{
    return update && update->running;
}

int ZNAutoUpdateSetDownloadVersion(ZNAutoUpdateRef update, CFStringRef value)
{
    if (!update)
        return missingHandle(__LINE__);
    replace(update->downloadVersion, value);
    return 0;
}

int ZNAutoUpdateSetLastModifiedDateTime(ZNAutoUpdateRef update, CFStringRef value)
{
    if (!update)
        return missingHandle(__LINE__);
    replace(update->lastModified, value);
    return 0;
}

int ZNAutoUpdateSetLastPubDate(ZNAutoUpdateRef update, CFStringRef value)
{
    if (!update)
        return missingHandle(__LINE__);
    replace(update->lastPubDate, value);
    return 0;
}

CFStringRef ZNAutoUpdateGetDownloadVersion(ZNAutoUpdateRef update)
{
    return valueOrEmpty(update ? update->downloadVersion : nullptr);
}

CFStringRef ZNAutoUpdateGetLastModifiedDateTime(ZNAutoUpdateRef update)
{
    return valueOrEmpty(update ? update->lastModified : nullptr);
}

CFStringRef ZNAutoUpdateGetLastPubDate(ZNAutoUpdateRef update)
{
    return valueOrEmpty(update ? update->lastPubDate : nullptr);
}

int ZNAutoUpdateRun(ZNAutoUpdateRef update, bool interactive)
{
    Q_UNUSED(interactive);
    if (!update)
        return missingHandle(__LINE__);
    ++update->runCount;
    return 0;
}

int ZNAutoUpdateGetRunCount(ZNAutoUpdateRef update)
{
    return update ? update->runCount : 0;
}

CFStringRef ZNAutoUpdateGetFeedServer(ZNAutoUpdateRef update)
{
    return valueOrEmpty(update ? update->feedServer : nullptr);
}
