#pragma once

// The photos of a filmstrip, in strip order: each photo's path, its catalog
// key when it has one, its display name and its thumbnail. Thumbnails are
// made on worker threads; the model announces each one as it arrives. All
// functions are for the GUI thread.
//
// With external thumbnails on (a strip driven by a leader that renders the
// thumbnails of its catalog items), the model reads no file for a photo
// with a key: wherever it would make that thumbnail it emits
// thumbnailRequested instead, and the owner answers with setThumbnail, at
// once or later. A photo known by its path alone is still read from its
// file: nobody else could make its thumbnail.

#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <QtCore/QObject>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QThreadPool>
#include <QtGui/QImage>

#include <functional>
#include <vector>

class VemoFilmstripModel : public QObject
{
    Q_OBJECT
public:
    // Makes the thumbnail of the photo at path, no larger than size (either
    // side); a null image when the photo cannot be read. It runs on worker
    // threads, several at once, so it must not touch the GUI.
    using PhotobuilderFunc = std::function<QImage(const QString &path, const QSize &size)>;

    enum ThumbnailState { kThumbnailLoading, kThumbnailReady, kThumbnailFailed };

    // One photo of replacePhotos.
    struct Entry {
        QString path;
        ZNExploreKey key;
    };

    explicit VemoFilmstripModel(QObject *parent = nullptr);
    // Waits for the thumbnails being made; their results are dropped.
    ~VemoFilmstripModel() override;

    // Appends a photo unless the strip holds it (or its key) already;
    // returns its row (-1 for an empty path). Its thumbnail is requested at
    // once.
    int addPhoto(const QString &path, const ZNExploreKey &key = ZNExploreKey());
    bool removePhoto(const QString &path);
    void clear();
    // Replaces every photo in one step (one modelReset): entries with an
    // empty path, or whose path or key came earlier in the list, are left
    // out. Photos that stay keep their thumbnails; external thumbnails are
    // requested again for every row, file thumbnails only for new photos.
    void replacePhotos(const std::vector<Entry> &entries);

    int count() const { return int(mItems.size()); }
    int indexOf(const QString &path) const;
    // -1 for an invalid key or one the strip does not hold.
    int indexOfKey(const ZNExploreKey &key) const;
    QStringList photos() const;
    // Empty values for a row out of range.
    QString path(int row) const;
    ZNExploreKey key(int row) const;
    QString name(int row) const;
    QImage thumbnail(int row) const;
    ThumbnailState thumbnailState(int row) const;
    // Thumbnails requested and not arrived yet.
    int pendingThumbnails() const;

    // Changing the size makes every thumbnail again.
    void setThumbnailSize(int size);
    int thumbnailSize() const { return mThumbnailSize; }

    // Replaces how thumbnails are made (an empty function restores the
    // default: a scaled read of the file, turned upright) and makes every
    // thumbnail again.
    void setMakePhotobuilderFunc(PhotobuilderFunc func);
    // Drops the thumbnail of the photo and makes it again, for a photo whose
    // file or settings changed.
    void reloadThumbnail(const QString &path);

    // Turning external thumbnails on or off makes the results of reads
    // still running stale; rows keep what they show until their next
    // request.
    void setExternalThumbnails(bool external);
    bool externalThumbnails() const { return mExternal; }
    // The thumbnail of the row as its owner made it, scaled down to the
    // thumbnail size. With kThumbnailLoading the owner is still waiting for
    // the final one: a null image then keeps what the row shows. A failure
    // (or a null image said to be ready) shows none. Results of reads still
    // running for the row are dropped.
    void setThumbnail(int row, const QImage &image, ThumbnailState state);

    // The default thumbnail maker.
    static QImage readThumbnail(const QString &path, const QSize &size);

signals:
    void photoInserted(int row);
    void photoRemoved(int row);
    void modelReset();
    // The thumbnail of the row arrived (or failed: see thumbnailState).
    void thumbnailChanged(int row);
    // External thumbnails: the thumbnail of the row (a photo with a key) is
    // wanted at thumbnailSize.
    void thumbnailRequested(int row);

private:
    struct Item {
        QString path;
        ZNExploreKey key;
        QString name;
        QImage thumbnail;
        ThumbnailState state = kThumbnailLoading;
        quint64 ticket = 0;  // the request whose result the item waits for
    };

    // File thumbnails start a read; external ones emit thumbnailRequested,
    // whose receiver may call back into the model.
    void requestThumbnail(int row);
    void deliverThumbnail(const QString &path, quint64 ticket, const QImage &image);

    std::vector<Item> mItems;
    PhotobuilderFunc mBuilder;
    int mThumbnailSize = 96;
    bool mExternal = false;
    quint64 mNextTicket = 0;
    QThreadPool mPool;
};
