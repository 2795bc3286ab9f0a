#include "platform/widgets/VemoApplication.h"

#include "platform/widgets/VemoFileOpenQueue.h"

#include <QtGui/QFileOpenEvent>

#include <utility>

VemoApplication::VemoApplication(int &argc, char **argv)
    : QApplication(argc, argv)
    , mFileOpenQueue(std::make_unique<VemoFileOpenQueue>(
          [this](const QStringList &paths) { emit fileOpen(paths); }))
{
}

VemoApplication::~VemoApplication() = default;

VemoApplication *VemoApplication::vemoInstance()
{
    return qobject_cast<VemoApplication *>(QCoreApplication::instance());
}

void VemoApplication::requestFileOpen(const QStringList &paths)
{
    mFileOpenQueue->request(paths);
}

void VemoApplication::setFileOpenReceiverReady(bool ready)
{
    mFileOpenQueue->setReceiverReady(ready);
}

bool VemoApplication::isFileOpenReceiverReady() const
{
    return mFileOpenQueue->isReceiverReady();
}

bool VemoApplication::event(QEvent *event)
{
    if (event->type() == QEvent::FileOpen) {
        auto *openEvent = static_cast<QFileOpenEvent *>(event);
        QString path = openEvent->file();
        if (path.isEmpty() && openEvent->url().isLocalFile())
            path = openEvent->url().toLocalFile();
        // One event carries one path. Events posted together (a second
        // launch hands over its whole command line at once) become one
        // request, delivered once the events already posted are handled.
        if (!path.isEmpty()) {
            const bool flushScheduled = !mFileOpenBatch.isEmpty();
            mFileOpenBatch.append(path);
            if (!flushScheduled)
                QMetaObject::invokeMethod(this, &VemoApplication::flushFileOpenBatch, Qt::QueuedConnection);
        }
        return true;
    }
    return QApplication::event(event);
}

void VemoApplication::flushFileOpenBatch()
{
    const QStringList batch = std::exchange(mFileOpenBatch, {});
    if (!batch.isEmpty())
        requestFileOpen(batch);
}
