#pragma once

// The photos of a filmstrip, in strip order: each photo's path, its display
// name and its thumbnail. Thumbnails are made on worker threads; the model
// announces each one as it arrives. All functions are for the GUI thread.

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

    explicit VemoFilmstripModel(QObject *parent = nullptr);
    // Waits for the thumbnails being made; their results are dropped.
    ~VemoFilmstripModel() override;

    // Appends a photo unless the strip holds it already; returns its row
    // (-1 for an empty path). Its thumbnail is requested at once.
    int addPhoto(const QString &path);
    bool removePhoto(const QString &path);
    void clear();

    int count() const { return int(mItems.size()); }
    int indexOf(const QString &path) const;
    QStringList photos() const;
    // Empty values for a row out of range.
    QString path(int row) const;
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

    // The default thumbnail maker.
    static QImage readThumbnail(const QString &path, const QSize &size);

signals:
    void photoInserted(int row);
    void photoRemoved(int row);
    void modelReset();
    // The thumbnail of the row arrived (or failed: see thumbnailState).
    void thumbnailChanged(int row);

private:
    struct Item {
        QString path;
        QString name;
        QImage thumbnail;
        ThumbnailState state = kThumbnailLoading;
        quint64 ticket = 0;  // the request whose result the item waits for
    };

    void requestThumbnail(Item &item);
    void deliverThumbnail(const QString &path, quint64 ticket, const QImage &image);

    std::vector<Item> mItems;
    PhotobuilderFunc mBuilder;
    int mThumbnailSize = 96;
    quint64 mNextTicket = 0;
    QThreadPool mPool;
};
