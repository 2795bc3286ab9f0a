#include "files/listeners/ELServiceListener.h"

ELServiceListener::ELServiceListener(QObject *parent)
    : QThread(parent)
{
}

ELServiceListener::~ELServiceListener()
{
    stop();
}

void ELServiceListener::stop()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stopping = true;
        m_wake.wakeAll();
    }
    if (isRunning() && QThread::currentThread() != this)
        wait();
}

bool ELServiceListener::isStopping() const
{
    QMutexLocker lock(&m_mutex);
    return m_stopping;
}

void ELServiceListener::wake()
{
    QMutexLocker lock(&m_mutex);
    m_wake.wakeAll();
}

void ELServiceListener::run()
{
    for (;;) {
        {
            QMutexLocker lock(&m_mutex);
            if (m_stopping)
                return;
            m_wake.wait(&m_mutex);
            if (m_stopping)
                return;
        }
        handlePending();
    }
}
