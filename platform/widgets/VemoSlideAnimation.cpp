#include "platform/widgets/VemoSlideAnimation.h"

#include <QtCore/QPoint>
#include <QtWidgets/QWidget>

VemoSlideAnimation::VemoSlideAnimation(QWidget *target, int durationMs, QObject *parent)
    : QPropertyAnimation(target, "pos", parent)
{
    setDuration(durationMs);
}

QWidget *VemoSlideAnimation::targetWidget() const
{
    return qobject_cast<QWidget *>(targetObject());
}

void VemoSlideAnimation::slideTo(const QPoint &pos)
{
    QWidget *widget = targetWidget();
    if (!widget)
        return;
    stop();
    setStartValue(widget->pos());
    setEndValue(pos);
    start();
}

void VemoSlideAnimation::place(const QPoint &pos)
{
    stop();
    if (QWidget *widget = targetWidget())
        widget->move(pos);
}

void VemoSlideAnimation::finish()
{
    if (isSliding())
        setCurrentTime(totalDuration());
}
