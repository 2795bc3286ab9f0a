#include "platform/core/ZNImageCache.h"

#include <QtCore/QMutex>
#include <QtCore/QString>

// Every image lives in memory here, so there is no tile store to spill
// to: the configuration is recorded and reported back, nothing uses it.

namespace {

struct ImageCacheConfig {
    QMutex mutex;
    int tileStoreType = 0;
    QString folder;
    bool absolute = false;
    double absoluteAmount = 0.0;
    double percent = 0.0;
};

ImageCacheConfig &config()
{
    static ImageCacheConfig instance;
    return instance;
}

} // namespace

void ZNImageSetTileStoreType(int type)
{
    QMutexLocker locker(&config().mutex);
    config().tileStoreType = type;
}

void ZNImageSetCacheFolderPath(const QString &folder)
{
    QMutexLocker locker(&config().mutex);
    config().folder = folder;
}

void ZNImageSetCacheMemAbsolute(double amount)
{
    QMutexLocker locker(&config().mutex);
    config().absolute = true;
    config().absoluteAmount = amount;
}

void ZNImageSetCacheMemPercent(double percent)
{
    QMutexLocker locker(&config().mutex);
    config().absolute = false;
    config().percent = percent;
}

int ZNImageGetTileStoreType()
{
    QMutexLocker locker(&config().mutex);
    return config().tileStoreType;
}

QString ZNImageGetCacheFolderPath()
{
    QMutexLocker locker(&config().mutex);
    return config().folder;
}

bool ZNImageCacheMemIsAbsolute()
{
    QMutexLocker locker(&config().mutex);
    return config().absolute;
}

double ZNImageGetCacheMemAbsolute()
{
    QMutexLocker locker(&config().mutex);
    return config().absoluteAmount;
}

double ZNImageGetCacheMemPercent()
{
    QMutexLocker locker(&config().mutex);
    return config().percent;
}
