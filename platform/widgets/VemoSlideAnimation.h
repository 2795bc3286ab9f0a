#pragma once

#include <QtCore/QPropertyAnimation>

class QPoint;
class QWidget;

// Slides a widget to a position by animating its "pos" property, e.g. a bar
// that slides in from above the edge of its parent and out again. A new
// slide starts where the widget is, so reversing a slide half-way does not
// jump. The widget must outlive the animation's use; make the animation a
// child of the widget or of its owner.
class VemoSlideAnimation : public QPropertyAnimation
{
    Q_OBJECT
public:
    VemoSlideAnimation(QWidget *target, int durationMs, QObject *parent = nullptr);

    QWidget *targetWidget() const;

    // Stops a slide under way and slides from the current position to pos.
    void slideTo(const QPoint &pos);
    // Stops a slide under way and puts the widget at pos at once.
    void place(const QPoint &pos);
    // Puts a running slide at its end position now.
    void finish();
    bool isSliding() const { return state() == QAbstractAnimation::Running; }
};
