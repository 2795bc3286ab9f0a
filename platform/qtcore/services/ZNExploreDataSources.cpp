#include "platform/qtcore/services/ZNExploreDataSources.h"

#include "platform/qtcore/services/IZNExploreDataSourceOnlineListener.h"

#include <QtCore/QStorageInfo>

#include <algorithm>

namespace {

QStringList mountedVolumes()
{
    QStringList roots;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady())
            roots.append(volume.rootPath());
    }
    return roots;
}

} // namespace

ZNExploreDataSources::ZNExploreDataSources(VolumeLister lister)
    : mLister(lister ? std::move(lister) : VolumeLister(mountedVolumes))
{
}

void ZNExploreDataSources::addListener(IZNExploreDataSourceOnlineListener *listener)
{
    QMutexLocker lock(&mMutex);
    if (listener && std::find(mListeners.begin(), mListeners.end(), listener) == mListeners.end())
        mListeners.push_back(listener);
}

void ZNExploreDataSources::removeListener(IZNExploreDataSourceOnlineListener *listener)
{
    QMutexLocker lock(&mMutex);
    mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), listener), mListeners.end());
}

int ZNExploreDataSources::lookForNewSources()
{
    const QStringList now = mLister();
    const QSet<QString> current(now.begin(), now.end());
    QStringList cameOnline, wentOffline;
    std::vector<IZNExploreDataSourceOnlineListener *> listeners;
    {
        QMutexLocker lock(&mMutex);
        if (mLooked) {
            for (const QString &root : current) {
                if (!mKnown.contains(root))
                    cameOnline.append(root);
            }
            for (const QString &root : std::as_const(mKnown)) {
                if (!current.contains(root))
                    wentOffline.append(root);
            }
        }
        mKnown = current;
        mLooked = true;
        listeners = mListeners;
    }
    // Listeners are called without the lock, so that they may call back.
    for (IZNExploreDataSourceOnlineListener *listener : listeners) {
        for (const QString &root : std::as_const(cameOnline))
            listener->dataSourceOnline(root);
        for (const QString &root : std::as_const(wentOffline))
            listener->dataSourceOffline(root);
    }
    return int(cameOnline.size() + wentOffline.size());
}

QStringList ZNExploreDataSources::knownSources() const
{
    QMutexLocker lock(&mMutex);
    QStringList roots(mKnown.begin(), mKnown.end());
    roots.sort();
    return roots;
}
