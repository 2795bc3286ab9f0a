#pragma once

// The catalog's data sources: the mounted volumes photos can live on.
// lookForNewSources compares what is mounted now with what was mounted at
// the last look and tells every state listener of each volume that came
// or went. The first look only learns what is there.

#include <QtCore/QMutex>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <vector>

class IZNExploreDataSourceOnlineListener;

class ZNExploreDataSources
{
public:
    using VolumeLister = std::function<QStringList()>;

    // The lister defaults to the system's mounted, ready volumes.
    explicit ZNExploreDataSources(VolumeLister lister = {});

    void addListener(IZNExploreDataSourceOnlineListener *listener);
    void removeListener(IZNExploreDataSourceOnlineListener *listener);
    // Returns the number of changes reported.
    int lookForNewSources();
    QStringList knownSources() const;

private:
    VolumeLister mLister;
    mutable QMutex mMutex;
    std::vector<IZNExploreDataSourceOnlineListener *> mListeners;
    QSet<QString> mKnown;
    bool mLooked = false;
};
