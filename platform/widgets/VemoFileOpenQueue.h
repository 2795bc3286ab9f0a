#pragma once

// Holds file-open requests back until somebody is ready to receive them.
//
// Requests reach the application object long before the main window exists
// (the desktop's "open with", a second launch, our own command line). They are
// kept in arrival order while the receiver is not ready; once it is, they are
// delivered in that order, and later requests go straight through. A request
// made by a receiver while a backlog is being delivered is queued behind the
// backlog, so the order is never broken.

#include <QtCore/QStringList>

#include <functional>
#include <mutex>

class VemoFileOpenQueue
{
public:
    using Deliver = std::function<void(const QStringList &paths)>;

    explicit VemoFileOpenQueue(Deliver deliver);

    // Delivers now when the receiver is ready, else keeps the list.
    void request(const QStringList &paths);

    // Ready: the backlog is delivered, in order, before this returns. Not
    // ready: requests are kept again from now on.
    void setReceiverReady(bool ready);
    bool isReceiverReady() const;

    // Number of requests waiting.
    int pendingCount() const;

private:
    void drain();

    Deliver mDeliver;
    mutable std::mutex mMutex;
    QList<QStringList> mPending;
    bool mReady = false;
    bool mDraining = false;
};
