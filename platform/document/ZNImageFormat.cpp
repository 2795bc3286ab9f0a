#include "platform/document/ZNImageFormat.h"

#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFString.h"

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

#include <atomic>

// Thin stand-in: the settings are kept for the readers and writers that
// come with the document library; nothing reads files here yet.

namespace {

constexpr const char *kZNRawVersion = "ZNRaw 27.0";

std::atomic<int> gLogLevel{0};
std::atomic<bool> gMatchReferenceDisabled{false};

QMutex gMutex;
CFURLRef gRawConfigFiles[3] = {nullptr, nullptr, nullptr};
CFDictionaryRef gCropSizeTable = nullptr;

} // namespace

void ZNImageFormatSetLogLevel(int level)
{
    gLogLevel = level;
}

int ZNImageFormatGetLogLevel()
{
    return gLogLevel;
}

int ZNImageFormatSetRawConfigFiles(CFURLRef cameraList, CFURLRef cameraSpecs, CFURLRef isoSpecs)
{
    if (!cameraList || !cameraSpecs || !isoSpecs) {
        ZNLogEvent(1026, __FILE__, __LINE__);
        return 1026;
    }
    QMutexLocker lock(&gMutex);
    ZNCFAssignRetained(gRawConfigFiles[0], cameraList);
    ZNCFAssignRetained(gRawConfigFiles[1], cameraSpecs);
    ZNCFAssignRetained(gRawConfigFiles[2], isoSpecs);
    return 0;
}

CFURLRef ZNImageFormatGetRawConfigFile(int index)
{
    if (index < 0 || index > 2)
        return nullptr;
    QMutexLocker lock(&gMutex);
    return gRawConfigFiles[index];
}

void ZNImageFormatDisableMatchReference(bool disable)
{
    gMatchReferenceDisabled = disable;
}

bool ZNImageFormatIsMatchReferenceDisabled()
{
    return gMatchReferenceDisabled;
}

CFStringRef ZNImageFormatCreateZNRawVersion()
{
    return CFStringCreateWithCString(kCFAllocatorDefault, kZNRawVersion, kCFStringEncodingUTF8);
}

int ZNImageFormatSetDefaultCropSizeTable(CFDictionaryRef table)
{
    QMutexLocker lock(&gMutex);
    ZNCFAssignRetained(gCropSizeTable, table);
    return 0;
}

CFDictionaryRef ZNImageFormatGetDefaultCropSizeTable()
{
    QMutexLocker lock(&gMutex);
    return gCropSizeTable;
}

void ZNImageShutdown()
{
    ZNColorProfileReleaseCaches();
    QMutexLocker lock(&gMutex);
    for (CFURLRef &url : gRawConfigFiles)
        ZNCFAssignRetained(url, static_cast<CFURLRef>(nullptr));
    ZNCFAssignRetained(gCropSizeTable, static_cast<CFDictionaryRef>(nullptr));
}
