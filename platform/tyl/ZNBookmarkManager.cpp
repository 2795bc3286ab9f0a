#include "platform/tyl/ZNBookmarkManager.h"

namespace {
QMutex gInstanceMutex;
ZNBookmarkManager *gInstance = nullptr;
} // namespace

ZNBookmarkManager *ZNBookmarkManager::sharedInstance()
{
    QMutexLocker locker(&gInstanceMutex);
    if (!gInstance)
        gInstance = new ZNBookmarkManager;
    return gInstance;
}

void ZNBookmarkManager::deleteInstance()
{
    ZNBookmarkManager *instance = nullptr;
    {
        QMutexLocker locker(&gInstanceMutex);
        instance = gInstance;
        gInstance = nullptr;
    }
    delete instance;
}

int ZNBookmarkManager::checkOutPath(const ZNQtPath &path)
{
    if (path.isEmpty())
        return 0;
    QMutexLocker locker(&mMutex);
    mPaths.append(path);
    return 0;
}

int ZNBookmarkManager::checkInPath(const ZNQtPath &path)
{
    QMutexLocker locker(&mMutex);
    mPaths.removeOne(path);
    return 0;
}

QList<ZNQtPath> ZNBookmarkManager::checkedOutPaths() const
{
    QMutexLocker locker(&mMutex);
    return mPaths;
}

int ZNBookmarkManager::addEntitledPath(const ZNQtPath &path)
{
    {
        QMutexLocker lock(&mMutex);
        if (mPaths.contains(path))
            return 0;
    }
    return checkOutPath(path);
}
