#pragma once

// Keeps the catalog's copy of photos in step with the settings service.
// For every record of the service that says a photo's settings were stored
// or removed (203, 208) it tells the catalog at once that the photo changed
// (for photos in catalogued folders) and queues the photo's GUID; its own
// thread then recomputes, outside the queue's lock, the catalog fields that
// derive from the settings (the last edit date and the settings bits) and
// stores the photo. Changes made by cloud sync, which brings its catalog
// fields along, and by deleting a photo, which leaves nothing to derive,
// are not queued.
//
// The constructor registers with the settings service and starts the
// thread; stop() unregisters, ends the thread and returns once it has
// ended, after which no record reaches the listener. The owner deletes it
// afterwards (later, through the event loop, when it is the program's).

#include "platform/qtcore/ZNQtLog.h"
#include "platform/qtcore/services/IZNNDServiceListener.h"

#include <QtCore/QStringList>
#include <QtCore/QThread>

#include <condition_variable>
#include <mutex>

class ZNNDService;

class ELNDSvcListener : public QThread
{
    Q_OBJECT
public:
    // Longest sleep between two passes of the worker, in milliseconds.
    static constexpr int kWaitMs = 1000;

    explicit ELNDSvcListener(QObject *parent = nullptr);
    ~ELNDSvcListener() override;

    void stop();
    bool isStopping() const;

    // The object registered with the settings service: its receive is the
    // service's delivery into this listener.
    IZNNDServiceListener *proxy() const;

signals:
    // On the listener's thread, after a queued GUID was refreshed: 0 or the
    // failure (already logged) that stopped the refresh.
    void guidRefreshed(const QString &guid, int result);

protected:
    void run() override;

private:
    class ListenerProxy;

    void receive(const QList<ZNNDServiceMsg> &messages);
    int refresh(const QString &guid);

    ListenerProxy *mProxy = nullptr;
    // The standard mutex and condition rather than Qt's: they behave alike,
    // and thread checkers see through them.
    bool mStopRequested = false;
    std::condition_variable mWake;
    mutable std::mutex mMutex;
    QStringList mQueue;
    ZNQtLog::LogParams mLog;
    ZNNDService *mService = nullptr;
};
