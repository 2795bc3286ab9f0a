#pragma once

#include <QtCore/QMutex>
#include <QtCore/QThread>
#include <QtCore/QWaitCondition>

// A thread that waits for messages of one outside service until stopped.
// stop() detaches from the service, sets the stop flag, wakes the thread and
// waits for it to end; the caller deletes the object later.
class ELServiceListener : public QThread
{
    Q_OBJECT
public:
    explicit ELServiceListener(QObject *parent = nullptr);
    ~ELServiceListener() override;

    void stop();
    bool isStopping() const;

protected:
    void run() override;
    // Called on the listener's thread for each wake-up that is not a stop.
    virtual void handlePending() {}
    void wake();

private:
    mutable QMutex m_mutex;
    QWaitCondition m_wake;
    bool m_stopping = false;
};
