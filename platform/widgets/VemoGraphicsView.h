#pragma once

// The view of a filmstrip: one row of cells that scrolls sideways. It draws
// what its scene holds and reports the user's clicks and keys; what they do
// is its controller's business.

#include <QtWidgets/QGraphicsView>

class QKeyEvent;
class VemoFilmstripItem;
struct VemoFilmstripTheme;

class VemoGraphicsView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit VemoGraphicsView(QWidget *parent = nullptr);

    // Background colour and the height of one row of cells.
    void applyTheme(const VemoFilmstripTheme &theme);
    // The cell under a point of the viewport, or null.
    VemoFilmstripItem *itemAtViewportPos(const QPoint &pos) const;

signals:
    // A left press on a cell, or on empty space (item null).
    void itemPressed(VemoFilmstripItem *item, Qt::KeyboardModifiers modifiers);
    void itemDoubleClicked(VemoFilmstripItem *item);
    void itemRightClicked(VemoFilmstripItem *item, const QPoint &globalPos, Qt::KeyboardModifiers modifiers);
    // A key pressed in the view. A receiver that handles it accepts it;
    // an ignored key gets the view's own handling (scrolling).
    void keyPressed(QKeyEvent *event);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
};
