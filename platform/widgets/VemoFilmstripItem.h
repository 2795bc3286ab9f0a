#pragma once

// One cell of a filmstrip: the photo's thumbnail with its name below, on the
// cell's background, framed when the photo is selected. The frame is drawn
// around the thumbnail, never over it: a selected photo keeps its true
// colours. A photo that cannot be shown gets the "unavailable" picture
// instead of its thumbnail.
//
// A cell given an edit handler offers the handler's in-place edits: while
// the pointer is over the cell, two round arrows in the thumbnail's top
// corners turn the photo a quarter to the left or right. The strip's
// controller passes presses to handleControlPress before they become a
// selection.

#include "platform/qtcore/services/types/EZNSelectionState.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"
#include "platform/widgets/VemoFilmstripTheme.h"

#include <QtCore/QString>
#include <QtGui/QImage>
#include <QtWidgets/QGraphicsObject>

#include <functional>

class VemoBrowserItemEditHandler;

class VemoFilmstripItem : public QGraphicsObject
{
    Q_OBJECT
public:
    // stateOf tells the item how its photo takes part in the selection; the
    // item asks it whenever the selection changes.
    using SelectionStateFunc = std::function<EZNSelectionState(const QString &path)>;
    enum { Type = UserType + 0x4653 };

    VemoFilmstripItem(const QString &path, SelectionStateFunc stateOf, QGraphicsItem *parent = nullptr);
    // Gives back the edit handler.
    ~VemoFilmstripItem() override;

    QString path() const { return mPath; }
    // The photo's catalog key; invalid for a photo known by its path only.
    void setKey(const ZNExploreKey &key) { mKey = key; }
    ZNExploreKey key() const { return mKey; }
    void setName(const QString &name);
    QString name() const { return mName; }
    // A null image shows an empty frame (still loading), or the unavailable
    // picture when the thumbnail failed.
    void setThumbnail(const QImage &thumbnail);
    QImage thumbnail() const { return mThumbnail; }
    void setThumbnailFailed(bool failed);
    bool thumbnailFailed() const { return mFailed; }
    void setTheme(const VemoFilmstripTheme &theme);
    EZNSelectionState selectionState() const { return mState; }

    // Retained; null takes the in-place edits away.
    void setEditHandler(VemoBrowserItemEditHandler *handler);
    VemoBrowserItemEditHandler *editHandler() const { return mEditHandler; }
    // Where the rotate arrows are, in item coordinates; empty without an
    // edit handler.
    QRectF rotateControlRect(bool clockwise) const;
    // A press at pos (item coordinates): true when it hit one of the cell's
    // controls, which then did its edit; the press is no selection then.
    bool handleControlPress(const QPointF &pos);
    bool isHovered() const { return mHovered; }

    // Where the thumbnail is drawn, in item coordinates.
    QRectF thumbnailRect() const;

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // The picture of a photo that cannot be shown, at the size.
    static QImage unavailableImage(const QSize &size);

public slots:
    // Reads the selection state again and repaints when it changed.
    void onSelectionChanged();

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    void paintRotateControl(QPainter *painter, bool clockwise) const;

    QString mPath;
    ZNExploreKey mKey;
    QString mName;
    QImage mThumbnail;
    bool mFailed = false;
    VemoFilmstripTheme mTheme;
    SelectionStateFunc mStateOf;
    EZNSelectionState mState = kZNSelectionStateNone;
    VemoBrowserItemEditHandler *mEditHandler = nullptr;
    bool mHovered = false;
};
