#include "platform/tyl/ZNBookmarkManager.h"

ZNBookmarkManager *ZNBookmarkManager::sharedInstance()
{
    static ZNBookmarkManager *instance = new ZNBookmarkManager;
    return instance;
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
