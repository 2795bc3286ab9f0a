#include "platform/widgets/VemoFilmstripModel.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QFileInfo>
#include <QtCore/QFutureWatcher>
#include <QtGui/QImageReader>

#include <algorithm>

VemoFilmstripModel::VemoFilmstripModel(QObject *parent)
    : QObject(parent)
{
    // Thumbnails come second to whatever else the program is reading.
    mPool.setMaxThreadCount(2);
}

VemoFilmstripModel::~VemoFilmstripModel()
{
    mPool.clear();
    mPool.waitForDone();
}

QImage VemoFilmstripModel::readThumbnail(const QString &path, const QSize &size)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize full = reader.size();
    if (full.isValid()) {
        // The stored size is before the turn upright; a quarter turn swaps it.
        if (reader.transformation() & QImageIOHandler::TransformationRotate90)
            full.transpose();
        // Never larger than the photo itself.
        if (full.width() > size.width() || full.height() > size.height()) {
            QSize scaled = full.scaled(size, Qt::KeepAspectRatio);
            if (reader.transformation() & QImageIOHandler::TransformationRotate90)
                scaled.transpose();
            reader.setScaledSize(scaled.expandedTo(QSize(1, 1)));
        }
    }
    QImage image = reader.read();
    if (!image.isNull() && (image.width() > size.width() || image.height() > size.height()))
        image = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

int VemoFilmstripModel::indexOf(const QString &path) const
{
    for (size_t row = 0; row < mItems.size(); ++row)
        if (mItems[row].path == path)
            return int(row);
    return -1;
}

int VemoFilmstripModel::addPhoto(const QString &path)
{
    if (path.isEmpty())
        return -1;
    const int existing = indexOf(path);
    if (existing >= 0)
        return existing;
    Item item;
    item.path = path;
    item.name = QFileInfo(path).fileName();
    mItems.push_back(item);
    requestThumbnail(mItems.back());
    const int row = count() - 1;
    emit photoInserted(row);
    return row;
}

bool VemoFilmstripModel::removePhoto(const QString &path)
{
    const int row = indexOf(path);
    if (row < 0)
        return false;
    mItems.erase(mItems.begin() + row);
    emit photoRemoved(row);
    return true;
}

void VemoFilmstripModel::clear()
{
    if (mItems.empty())
        return;
    mItems.clear();
    emit modelReset();
}

QStringList VemoFilmstripModel::photos() const
{
    QStringList result;
    for (const Item &item : mItems)
        result.append(item.path);
    return result;
}

QString VemoFilmstripModel::path(int row) const
{
    return row >= 0 && row < count() ? mItems[size_t(row)].path : QString();
}

QString VemoFilmstripModel::name(int row) const
{
    return row >= 0 && row < count() ? mItems[size_t(row)].name : QString();
}

QImage VemoFilmstripModel::thumbnail(int row) const
{
    return row >= 0 && row < count() ? mItems[size_t(row)].thumbnail : QImage();
}

VemoFilmstripModel::ThumbnailState VemoFilmstripModel::thumbnailState(int row) const
{
    return row >= 0 && row < count() ? mItems[size_t(row)].state : kThumbnailFailed;
}

int VemoFilmstripModel::pendingThumbnails() const
{
    return int(std::count_if(mItems.begin(), mItems.end(),
                             [](const Item &item) { return item.state == kThumbnailLoading; }));
}

void VemoFilmstripModel::setThumbnailSize(int size)
{
    size = std::max(size, 8);
    if (size == mThumbnailSize)
        return;
    mThumbnailSize = size;
    for (Item &item : mItems)
        requestThumbnail(item);
}

void VemoFilmstripModel::setMakePhotobuilderFunc(PhotobuilderFunc func)
{
    mBuilder = std::move(func);
    for (Item &item : mItems)
        requestThumbnail(item);
}

void VemoFilmstripModel::reloadThumbnail(const QString &path)
{
    const int row = indexOf(path);
    if (row < 0)
        return;
    Item &item = mItems[size_t(row)];
    item.thumbnail = QImage();
    requestThumbnail(item);
    emit thumbnailChanged(row);
}

void VemoFilmstripModel::requestThumbnail(Item &item)
{
    // A newer request makes the results of older ones stale; the old
    // thumbnail stays on show until the new one arrives.
    item.state = kThumbnailLoading;
    item.ticket = ++mNextTicket;
    const PhotobuilderFunc builder = mBuilder ? mBuilder : PhotobuilderFunc(&VemoFilmstripModel::readThumbnail);
    const QSize size(mThumbnailSize, mThumbnailSize);
    auto *watcher = new QFutureWatcher<QImage>(this);
    const QString path = item.path;
    const quint64 ticket = item.ticket;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, path, ticket] {
        deliverThumbnail(path, ticket, watcher->future().result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(&mPool, [builder, path, size] { return builder(path, size); }));
}

void VemoFilmstripModel::deliverThumbnail(const QString &path, quint64 ticket, const QImage &image)
{
    const int row = indexOf(path);
    if (row < 0 || mItems[size_t(row)].ticket != ticket)
        return;
    Item &item = mItems[size_t(row)];
    item.thumbnail = image;
    item.state = image.isNull() ? kThumbnailFailed : kThumbnailReady;
    emit thumbnailChanged(row);
}
