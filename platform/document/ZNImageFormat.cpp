#include "platform/document/ZNImageFormat.h"

#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/document/ZNDocURLPath.h"
#include "platform/document/ZNImageFormatRead.h"

#include <QtCore/QVariantMap>

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

#include <atomic>

// The settings are kept for the readers and writers of the document
// library; the raw configuration is for the raw provider, which reads it
// through ZNImageFormatGetRawConfig and is told of every change.

namespace {

// The library's own raw version, named when no raw provider is installed.
constexpr const char *kZNRawVersion = "27.0";

std::atomic<int> gLogLevel{0};
std::atomic<bool> gMatchReferenceDisabled{false};

QMutex gMutex;
CFURLRef gRawConfigFiles[3] = {nullptr, nullptr, nullptr};
CFDictionaryRef gCropSizeTable = nullptr;

// Tells the installed provider the configuration, outside the lock (it
// may well ask for more).
void tellRawProvider()
{
    ZNImageFormatRawConfigChanged();
}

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
    lock.unlock();
    tellRawProvider();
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
    tellRawProvider();
}

bool ZNImageFormatIsMatchReferenceDisabled()
{
    return gMatchReferenceDisabled;
}

CFStringRef ZNImageFormatCreateZNRawVersion()
{
    const QString provider = ZNImageFormatRawProviderVersion();
    return ZNCFStringCreateFromQString(QStringLiteral("ZNRaw ")
                                       + (provider.isEmpty() ? QString::fromLatin1(kZNRawVersion) : provider));
}

int ZNImageFormatSetDefaultCropSizeTable(CFDictionaryRef table)
{
    QMutexLocker lock(&gMutex);
    ZNCFAssignRetained(gCropSizeTable, table);
    lock.unlock();
    tellRawProvider();
    return 0;
}

CFDictionaryRef ZNImageFormatGetDefaultCropSizeTable()
{
    QMutexLocker lock(&gMutex);
    return gCropSizeTable;
}

ZNImageFormatRawConfig ZNImageFormatGetRawConfig()
{
    ZNImageFormatRawConfig config;
    config.matchReferenceDisabled = gMatchReferenceDisabled;
    QMutexLocker lock(&gMutex);
    config.cameraList = ZNDocPathOfURL(gRawConfigFiles[0]);
    config.cameraSpecs = ZNDocPathOfURL(gRawConfigFiles[1]);
    config.isoSpecs = ZNDocPathOfURL(gRawConfigFiles[2]);
    const QVariantMap table = gCropSizeTable ? ZNCFToVariant(gCropSizeTable).toMap() : QVariantMap();
    lock.unlock();
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        const QVariantMap size = it.value().toMap();
        bool xOk = false, yOk = false;
        const int x = size.value(QStringLiteral("x")).toInt(&xOk);
        const int y = size.value(QStringLiteral("y")).toInt(&yOk);
        // Entries without both integers are not sizes.
        if (xOk && yOk)
            config.defaultCropSizes.insert(it.key(), QSize(x, y));
    }
    return config;
}

void ZNImageShutdown()
{
    ZNColorProfileReleaseCaches();
    QMutexLocker lock(&gMutex);
    for (CFURLRef &url : gRawConfigFiles)
        ZNCFAssignRetained(url, static_cast<CFURLRef>(nullptr));
    ZNCFAssignRetained(gCropSizeTable, static_cast<CFDictionaryRef>(nullptr));
}
