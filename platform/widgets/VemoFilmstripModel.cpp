#include "platform/widgets/VemoFilmstripModel.h"

#include "platform/document/ZNDocImageReader.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QFileInfo>
#include <QtCore/QFutureWatcher>
#include <QtCore/QSet>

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

// Through the document reader, like every other picture of a photo: it
// knows the raw formats' previews, turns photos upright and shows their
// colours in sRGB. A file it cannot read gives a null image.
QImage VemoFilmstripModel::readThumbnail(const QString &path, const QSize &size)
{
    QImage image;
    ZNDocReadImage(path, size, image);
    return image;
}

int VemoFilmstripModel::indexOf(const QString &path) const
{
    for (size_t row = 0; row < mItems.size(); ++row)
        if (mItems[row].path == path)
            return int(row);
    return -1;
}

int VemoFilmstripModel::indexOfKey(const ZNExploreKey &key) const
{
    if (!key.isValid())
        return -1;
    for (size_t row = 0; row < mItems.size(); ++row)
        if (mItems[row].key == key)
            return int(row);
    return -1;
}

int VemoFilmstripModel::addPhoto(const QString &path, const ZNExploreKey &key)
{
    if (path.isEmpty())
        return -1;
    const int existing = indexOf(path);
    if (existing >= 0)
        return existing;
    if (const int sameKey = indexOfKey(key); sameKey >= 0)
        return sameKey;
    Item item;
    item.path = path;
    item.key = key;
    item.name = QFileInfo(path).fileName();
    mItems.push_back(item);
    const int row = count() - 1;
    emit photoInserted(row);
    requestThumbnail(row);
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

void VemoFilmstripModel::replacePhotos(const std::vector<Entry> &entries)
{
    std::vector<Item> items;
    std::vector<bool> carried;
    QSet<QString> paths;
    QSet<ZNExploreKey> keys;
    for (const Entry &entry : entries) {
        if (entry.path.isEmpty() || paths.contains(entry.path) || (entry.key.isValid() && keys.contains(entry.key)))
            continue;
        paths.insert(entry.path);
        if (entry.key.isValid())
            keys.insert(entry.key);
        const int old = indexOf(entry.path);
        Item item;
        if (old >= 0)
            item = mItems[size_t(old)];
        item.path = entry.path;
        item.key = entry.key;
        item.name = QFileInfo(entry.path).fileName();
        items.push_back(item);
        carried.push_back(old >= 0);
    }
    mItems = std::move(items);
    emit modelReset();
    for (int row = 0; row < count(); ++row) {
        if ((mExternal && mItems[size_t(row)].key.isValid()) || !carried[size_t(row)])
            requestThumbnail(row);
    }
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

ZNExploreKey VemoFilmstripModel::key(int row) const
{
    return row >= 0 && row < count() ? mItems[size_t(row)].key : ZNExploreKey();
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
    for (int row = 0; row < count(); ++row)
        requestThumbnail(row);
}

void VemoFilmstripModel::setMakePhotobuilderFunc(PhotobuilderFunc func)
{
    mBuilder = std::move(func);
    for (int row = 0; row < count(); ++row)
        if (!mExternal || !mItems[size_t(row)].key.isValid())
            requestThumbnail(row);
}

void VemoFilmstripModel::reloadThumbnail(const QString &path)
{
    const int row = indexOf(path);
    if (row < 0)
        return;
    mItems[size_t(row)].thumbnail = QImage();
    mItems[size_t(row)].state = kThumbnailLoading;
    emit thumbnailChanged(row);
    requestThumbnail(row);
}

void VemoFilmstripModel::setExternalThumbnails(bool external)
{
    if (external == mExternal)
        return;
    mExternal = external;
    for (Item &item : mItems)
        item.ticket = ++mNextTicket;
}

void VemoFilmstripModel::setThumbnail(int row, const QImage &image, ThumbnailState state)
{
    if (row < 0 || row >= count())
        return;
    Item &item = mItems[size_t(row)];
    item.ticket = ++mNextTicket;
    if (state == kThumbnailFailed || (image.isNull() && state == kThumbnailReady)) {
        item.thumbnail = QImage();
        item.state = kThumbnailFailed;
    } else {
        // A null image while waiting keeps the old picture on show.
        if (!image.isNull()) {
            const QSize box(mThumbnailSize, mThumbnailSize);
            const bool tooLarge = image.width() > box.width() || image.height() > box.height();
            item.thumbnail = tooLarge ? image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation) : image;
        }
        item.state = state;
    }
    emit thumbnailChanged(row);
}

void VemoFilmstripModel::requestThumbnail(int row)
{
    if (row < 0 || row >= count())
        return;
    Item &item = mItems[size_t(row)];
    // A newer request makes the results of older ones stale; the old
    // thumbnail stays on show until the new one arrives.
    item.state = kThumbnailLoading;
    item.ticket = ++mNextTicket;
    if (mExternal && item.key.isValid()) {
        emit thumbnailRequested(row);
        return;
    }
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
