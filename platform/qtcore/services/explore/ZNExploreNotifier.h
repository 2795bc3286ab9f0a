#pragma once

// Hands the catalog's change notices to its listeners on the main thread.
// Changes may be posted from any thread; they are collected and delivered
// as one batch per turn of the main event loop, in the order posted, to
// every listener in priority order (lower numbers first). Without an
// application object there is no main loop, and notices are delivered on
// the posting thread.

#include "platform/qtcore/services/types/ZNExploreServiceChange.h"

#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QObject>

class IZNExploreServiceListener;

class ZNExploreNotifier : public QObject {
    Q_OBJECT
public:
    ZNExploreNotifier();
    ~ZNExploreNotifier() override;

    // Keeps a reference on the listener until removed. Adding one twice
    // changes its priority only.
    void addListener(IZNExploreServiceListener *listener, int priority);
    // With deliverPending, notices already posted reach the listener first
    // (only when called on the main thread). False when it was not added.
    bool removeListener(IZNExploreServiceListener *listener, bool deliverPending);
    void removeAll();
    int listenerCount() const;

    void post(const QList<ZNExploreServiceChange> &changes);
    // Delivers what is pending now, when called on the main thread.
    void flush();

private:
    struct Entry {
        IZNExploreServiceListener *listener;
        int priority;
    };
    void deliver();
    bool onMainThread() const;

    mutable QMutex mMutex;
    QList<Entry> mListeners;
    QList<ZNExploreServiceChange> mPending;
    bool mScheduled = false;
};
