#pragma once

// Makes a widget a drop target for photos: files (URLs of local files) and
// catalog items (their keys, as the browsers put them on a drag). The
// filter is the widget's child; deleting it stops the drops and gives the
// widget back its own drop setting.

#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>

class QMimeData;
class QWidget;

class ZNDropTargetEventFilter : public QObject
{
    Q_OBJECT
public:
    enum Kind : int { kDropFiles = 1, kDropCatalogKeys = 2, kDropBoth = kDropFiles | kDropCatalogKeys };
    // The mime type of dragged catalog keys: one key value per line.
    static const char *const kCatalogKeysMimeType;

    ZNDropTargetEventFilter(QWidget *target, int kinds);
    ~ZNDropTargetEventFilter() override;

    QWidget *target() const { return mTarget; }
    int kinds() const { return mKinds; }
    // What a drop of the data would give: local files, and catalog keys.
    QList<QUrl> acceptedUrls(const QMimeData *data) const;
    QList<ZNExploreKey> acceptedKeys(const QMimeData *data) const;

signals:
    void keysDropped(const QList<ZNExploreKey> &keys);
    void urlsDropped(const QList<QUrl> &urls);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> mTarget;
    int mKinds;
    bool mHadAcceptDrops = false;
};
