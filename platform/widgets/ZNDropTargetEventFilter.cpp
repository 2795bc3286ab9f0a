#include "platform/widgets/ZNDropTargetEventFilter.h"

#include <QtCore/QMimeData>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtWidgets/QWidget>

const char *const ZNDropTargetEventFilter::kCatalogKeysMimeType = "application/x-hushdesk-explore-keys";

ZNDropTargetEventFilter::ZNDropTargetEventFilter(QWidget *target, int kinds)
    : QObject(target)
    , mTarget(target)
    , mKinds(kinds)
{
    setObjectName(QStringLiteral("ZNDropTargetEventFilter"));
    if (target) {
        mHadAcceptDrops = target->acceptDrops();
        target->setAcceptDrops(true);
        target->installEventFilter(this);
    }
}

ZNDropTargetEventFilter::~ZNDropTargetEventFilter()
{
    if (mTarget) {
        mTarget->removeEventFilter(this);
        mTarget->setAcceptDrops(mHadAcceptDrops);
    }
}

QList<QUrl> ZNDropTargetEventFilter::acceptedUrls(const QMimeData *data) const
{
    QList<QUrl> urls;
    if (!data || !(mKinds & kDropFiles) || !data->hasUrls())
        return urls;
    for (const QUrl &url : data->urls()) {
        // Only files on this machine: a remote URL would have to be fetched.
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            urls.append(url);
    }
    return urls;
}

QList<ZNExploreKey> ZNDropTargetEventFilter::acceptedKeys(const QMimeData *data) const
{
    QList<ZNExploreKey> keys;
    if (!data || !(mKinds & kDropCatalogKeys) || !data->hasFormat(QLatin1String(kCatalogKeysMimeType)))
        return keys;
    const QList<QByteArray> lines = data->data(QLatin1String(kCatalogKeysMimeType)).split('\n');
    for (const QByteArray &line : lines) {
        const QByteArray value = line.trimmed();
        if (!value.isEmpty())
            keys.append(ZNExploreKey(value));
    }
    return keys;
}

bool ZNDropTargetEventFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != mTarget)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        const bool wanted = !acceptedUrls(drag->mimeData()).isEmpty() || !acceptedKeys(drag->mimeData()).isEmpty();
        if (wanted)
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QList<ZNExploreKey> keys = acceptedKeys(drop->mimeData());
        const QList<QUrl> urls = acceptedUrls(drop->mimeData());
        if (keys.isEmpty() && urls.isEmpty()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        // Catalog keys name the photos exactly; the files are the fallback.
        if (!keys.isEmpty())
            emit keysDropped(keys);
        else
            emit urlsDropped(urls);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
