#include "edit/controller/PCDeferredJobMgr.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QThreadPool>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

PCDeferredJobMgr *PCDeferredJobMgr::sharedInstance()
{
    static PCDeferredJobMgr manager;
    return &manager;
}

void PCDeferredJobMgr::addListener(const void *owner, IPCDeferredJobListener *listener)
{
    const QPair<const void *, IPCDeferredJobListener *> entry(owner, listener);
    if (listener && !mListeners.contains(entry))
        mListeners.append(entry);
}

void PCDeferredJobMgr::removeListener(const void *owner, IPCDeferredJobListener *listener)
{
    mListeners.removeAll(QPair<const void *, IPCDeferredJobListener *>(owner, listener));
}

QSize PCDeferredJobMgr::maskThumbnailSize()
{
    // The size of the mask button's picture.
    return QSize(26, 18);
}

void PCDeferredJobMgr::scheduleUpdateMaskThumbnail(ZNCoreStackBundle *bundle, qreal devicePixelRatio)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!bundle || !app)
        return;
    const qreal ratio = std::clamp(devicePixelRatio > 0 ? devicePixelRatio : 1.0, 1.0, 4.0);
    const void *owner = bundle;
    const int generation = mShutdowns;
    QThreadPool::globalInstance()->start([this, app, owner, ratio, generation] {
        // An empty mask hides nothing: white, in a thin grey frame.
        const QSize size = maskThumbnailSize() * ratio;
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setPen(QPen(QColor(128, 128, 128), std::ceil(ratio)));
            painter.drawRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1));
        }
        image.setDevicePixelRatio(ratio);
        // Pixmaps belong to the GUI thread: the picture becomes one there.
        QMetaObject::invokeMethod(
            app,
            [this, owner, image, generation] {
                if (generation != mShutdowns)
                    return;
                PCDeferredJob job(PCDeferredJob::kMaskThumbnail, owner, QPixmap::fromImage(image));
                jobFinished(job);
            },
            Qt::QueuedConnection);
    });
}

void PCDeferredJobMgr::jobFinished(PCDeferredJob &job)
{
    // A listener may leave (or make others leave) while it is told.
    const auto listeners = mListeners;
    for (const auto &entry : listeners)
        if (entry.first == job.owner() && mListeners.contains(entry))
            entry.second->jobCompleted(&job);
}
