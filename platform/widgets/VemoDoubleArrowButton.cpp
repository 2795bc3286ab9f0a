#include "platform/widgets/VemoDoubleArrowButton.h"

#include "platform/widgets/VemoStyleTheme.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

VemoDoubleArrowButton::VemoDoubleArrowButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void VemoDoubleArrowButton::setArrowState(bool pointsLeft)
{
    if (mPointsLeft == pointsLeft)
        return;
    mPointsLeft = pointsLeft;
    update();
}

QSize VemoDoubleArrowButton::sizeHint() const
{
    return QSize(22, 22);
}

void VemoDoubleArrowButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VemoStyleTheme &theme = VemoStyleTheme::instance();
    QColor color = theme.windowTextColor(isEnabled() ? QPalette::Active : QPalette::Disabled);
    if (isDown() || underMouse())
        color = theme.accentColor();

    // Two chevrons side by side, each half the height of the button's
    // square, centred.
    const qreal side = qMin(width(), height()) * 0.5;
    const QPointF middle = QRectF(rect()).center();
    const qreal depth = side / 2.0;
    const qreal dir = mPointsLeft ? -1.0 : 1.0;
    QPainterPath path;
    for (int i = 0; i < 2; ++i) {
        const qreal tipX = middle.x() + dir * (depth - i * depth);
        path.moveTo(tipX - dir * depth, middle.y() - side / 2.0);
        path.lineTo(tipX, middle.y());
        path.lineTo(tipX - dir * depth, middle.y() + side / 2.0);
    }
    painter.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
}
