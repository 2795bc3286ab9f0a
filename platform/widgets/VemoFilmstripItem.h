#pragma once

// One cell of a filmstrip: the photo's thumbnail with its name below, on the
// cell's background, framed when the photo is selected. The frame is drawn
// around the thumbnail, never over it: a selected photo keeps its true
// colours.

#include "platform/qtcore/services/types/EZNSelectionState.h"
#include "platform/widgets/VemoFilmstripTheme.h"

#include <QtCore/QString>
#include <QtGui/QImage>
#include <QtWidgets/QGraphicsObject>

#include <functional>

class VemoFilmstripItem : public QGraphicsObject
{
    Q_OBJECT
public:
    // stateOf tells the item how its photo takes part in the selection; the
    // item asks it whenever the selection changes.
    using SelectionStateFunc = std::function<EZNSelectionState(const QString &path)>;
    enum { Type = UserType + 0x4653 };

    VemoFilmstripItem(const QString &path, SelectionStateFunc stateOf, QGraphicsItem *parent = nullptr);

    QString path() const { return mPath; }
    void setName(const QString &name);
    QString name() const { return mName; }
    // A null image shows an empty frame (still loading, or unreadable).
    void setThumbnail(const QImage &thumbnail);
    QImage thumbnail() const { return mThumbnail; }
    void setTheme(const VemoFilmstripTheme &theme);
    EZNSelectionState selectionState() const { return mState; }

    // Where the thumbnail is drawn, in item coordinates.
    QRectF thumbnailRect() const;

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

public slots:
    // Reads the selection state again and repaints when it changed.
    void onSelectionChanged();

private:
    QString mPath;
    QString mName;
    QImage mThumbnail;
    VemoFilmstripTheme mTheme;
    SelectionStateFunc mStateOf;
    EZNSelectionState mState = kZNSelectionStateNone;
};
