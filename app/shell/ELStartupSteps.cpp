#include "app/shell/ELStartupSteps.h"

#include "platform/qtcore/services/ZNCoreStackDocCtrlr.h"
#include "platform/qtcore/services/ZNPhotoSettingsCacheMgr.h"
#include "platform/qtcore/services/types/ZNNDServiceMsg.h"

#include <QtCore/QStringList>

#include <algorithm>

ELApplicationTheme ELParseApplicationTheme(const QString &stored)
{
    ELApplicationTheme result{QStringLiteral("dark"), QStringLiteral("blue")};
    if (stored.isEmpty())
        return result;
    const QStringList parts = stored.split(QLatin1Char('-'), Qt::KeepEmptyParts);
    if (parts.size() == 2) {
        result.theme = parts.at(0);
        result.accent = parts.at(1);
    }
    return result;
}

uint64_t ELImageCacheMemoryLimit(uint64_t physicalBytes, double memoryPercent, int writeQueuePercent)
{
    const double physical = double(physicalBytes);
    const double base = memoryPercent > 0 ? physical * memoryPercent / 100.0 : physical;
    const double limit = base * double(writeQueuePercent - 10) / 100.0 / 1024.0;
    // Converting a negative (or not-a-number) double to an unsigned integer
    // is undefined, so everything below 1 is 0 before the conversion.
    if (!(limit >= 1.0))
        return 0;
    if (limit >= 18446744073709551615.0)
        return UINT64_MAX;
    return uint64_t(limit);
}

QString ELClassNamesLanguage(const QString &bcp47Name)
{
    const qsizetype dash = bcp47Name.indexOf(QLatin1Char('-'));
    return dash > 0 ? bcp47Name.left(dash) : bcp47Name;
}

QString ELClassNamesFileName(const QString &language)
{
    return QStringLiteral("corvel_classes_%1.json").arg(language);
}

int ELWatchedFolderScanInterval(int stored)
{
    return stored == 60000 ? 300000 : stored;
}

bool ELOffersCatalogRecovery(int productID)
{
    return productID != 3 && productID != 11 && productID != 20;
}

int64_t ELPreviewMemCacheSize(uint64_t physicalBytes, double imageCachePercent, int previewPercent)
{
    constexpr int64_t kMinimum = 1200000;
    const double physical = double(physicalBytes);
    const double base = imageCachePercent > 0 ? physical * imageCachePercent / 100.0 : physical;
    const double size = base * double(previewPercent) / 100.0 / 1024.0;
    // Compared as doubles first: a negative or huge value must not be
    // converted to an integer that cannot hold it.
    if (!(size > double(kMinimum)))
        return kMinimum;
    if (size >= 9.2e18)
        return INT64_MAX;
    return int64_t(size);
}

int ELPreviewClientThreads(int processors)
{
    return std::max(1, processors - 2);
}

ELPhotoSettingsCacheAction ELApplyPhotoSettingsCacheMessage(const ZNNDServiceMsg &message)
{
    const bool stored = message.kind == ZNNDServiceMsg::kPhotoSettingsStored;
    const bool removed = message.kind == ZNNDServiceMsg::kPhotoSettingsRemoved;
    if ((!stored && !removed) || message.itemState != 1 || message.archiveParts.isEmpty())
        return ELPhotoSettingsCacheAction::Ignored;
    ZNCoreStackDocCtrlr stack;
    if (stack.loadFromArchive(message.archiveParts) != 0)
        return ELPhotoSettingsCacheAction::NotLoaded;
    ZNPhotoSettingsCacheMgr *cache = ZNPhotoSettingsCacheMgr::sharedInstance();
    if (stored) {
        stack.resolveCacheRefs(cache);
        return ELPhotoSettingsCacheAction::Resolved;
    }
    stack.removeCacheRefs(cache);
    return ELPhotoSettingsCacheAction::Removed;
}

ZNQtPath ELRawConfigFilePath(const QString &fileName, const ZNQtPath &userFolder, const ZNQtPath &systemFolder)
{
    const ZNQtPath candidates[] = {
        ZNQtPath(fileName),
        userFolder.appended(fileName, false),
        systemFolder.appended(fileName, false),
    };
    for (const ZNQtPath &candidate : candidates) {
        if (candidate.exists())
            return candidate;
    }
    return candidates[2];
}
