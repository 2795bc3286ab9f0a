#include "platform/qtcore/services/explore/ZNExploreNotifier.h"

#include "platform/qtcore/services/IZNExploreServiceListener.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QThread>

#include <algorithm>

ZNExploreNotifier::ZNExploreNotifier()
{
    // Queued deliveries run in the thread the notifier lives in.
    if (QCoreApplication *app = QCoreApplication::instance())
        moveToThread(app->thread());
}

ZNExploreNotifier::~ZNExploreNotifier()
{
    removeAll();
}

bool ZNExploreNotifier::onMainThread() const
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void ZNExploreNotifier::addListener(IZNExploreServiceListener *listener, int priority)
{
    if (!listener)
        return;
    QMutexLocker lock(&mMutex);
    for (Entry &entry : mListeners) {
        if (entry.listener == listener) {
            entry.priority = priority;
            std::stable_sort(mListeners.begin(), mListeners.end(),
                             [](const Entry &a, const Entry &b) { return a.priority < b.priority; });
            return;
        }
    }
    listener->AddRef();
    const auto at = std::upper_bound(mListeners.begin(), mListeners.end(), priority,
                                     [](int p, const Entry &e) { return p < e.priority; });
    mListeners.insert(at, Entry{listener, priority});
}

bool ZNExploreNotifier::removeListener(IZNExploreServiceListener *listener, bool deliverPending)
{
    if (deliverPending && onMainThread())
        deliver();
    IZNExploreServiceListener *removed = nullptr;
    {
        QMutexLocker lock(&mMutex);
        for (qsizetype i = 0; i < mListeners.size(); ++i) {
            if (mListeners[i].listener == listener) {
                removed = listener;
                mListeners.removeAt(i);
                break;
            }
        }
    }
    if (removed)
        removed->Release();
    return removed != nullptr;
}

void ZNExploreNotifier::removeAll()
{
    QList<Entry> listeners;
    {
        QMutexLocker lock(&mMutex);
        listeners.swap(mListeners);
        mPending.clear();
    }
    for (const Entry &entry : listeners)
        entry.listener->Release();
}

int ZNExploreNotifier::listenerCount() const
{
    QMutexLocker lock(&mMutex);
    return int(mListeners.size());
}

void ZNExploreNotifier::post(const QList<ZNExploreServiceChange> &changes)
{
    if (changes.isEmpty())
        return;
    bool schedule = false;
    {
        QMutexLocker lock(&mMutex);
        // Nobody to tell: keep nothing.
        if (mListeners.isEmpty())
            return;
        mPending.append(changes);
        if (!mScheduled) {
            mScheduled = true;
            schedule = true;
        }
    }
    if (!QCoreApplication::instance()) {
        deliver();
        return;
    }
    if (schedule)
        QMetaObject::invokeMethod(this, &ZNExploreNotifier::deliver, Qt::QueuedConnection);
}

void ZNExploreNotifier::flush()
{
    if (onMainThread())
        deliver();
}

void ZNExploreNotifier::deliver()
{
    QList<ZNExploreServiceChange> changes;
    QList<Entry> listeners;
    {
        QMutexLocker lock(&mMutex);
        mScheduled = false;
        changes.swap(mPending);
        if (changes.isEmpty())
            return;
        listeners = mListeners;
        for (const Entry &entry : std::as_const(listeners))
            entry.listener->AddRef();
    }
    for (const Entry &entry : std::as_const(listeners)) {
        // A listener removed by an earlier one in this batch hears no more.
        bool stillListening = false;
        {
            QMutexLocker lock(&mMutex);
            for (const Entry &current : std::as_const(mListeners))
                stillListening = stillListening || current.listener == entry.listener;
        }
        if (stillListening)
            entry.listener->exploreServiceChanged(changes);
    }
    for (const Entry &entry : std::as_const(listeners))
        entry.listener->Release();
}
