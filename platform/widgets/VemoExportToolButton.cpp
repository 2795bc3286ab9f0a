#include "platform/widgets/VemoExportToolButton.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QStyleOptionToolButton>
#include <QtWidgets/QStylePainter>

VemoExportToolButton::VemoExportToolButton(QWidget *parent)
    : VemoToolButton(parent)
{
    setObjectName(QStringLiteral("mExportButton"));
    setText(tr("Export"));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

QSize VemoExportToolButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int width = qMax(48, metrics.horizontalAdvance(text()) + 16);
    return QSize(width, 24 + metrics.height() + 10);
}

void VemoExportToolButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The frame and caption from the style, the glyph drawn here so that it
    // needs no icon resource and follows the text colour.
    option.icon = QIcon();
    option.toolButtonStyle = Qt::ToolButtonTextOnly;
    const QRect full = rect();
    const int glyphHeight = 20;
    option.rect = QRect(full.left(), full.top() + glyphHeight, full.width(), full.height() - glyphHeight);
    painter.drawComplexControl(QStyle::CC_ToolButton, option);

    painter.setRenderHint(QPainter::Antialiasing);
    QColor ink = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    if (underMouse() && isEnabled())
        ink = palette().color(QPalette::Highlight);
    QPen pen(ink, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    const QPointF centre(full.center().x() + 0.5, 4 + glyphHeight / 2.0);
    // A tray with an arrow leaving it upwards.
    QPainterPath tray;
    tray.moveTo(centre.x() - 7, centre.y());
    tray.lineTo(centre.x() - 7, centre.y() + 6);
    tray.lineTo(centre.x() + 7, centre.y() + 6);
    tray.lineTo(centre.x() + 7, centre.y());
    painter.drawPath(tray);
    painter.drawLine(QPointF(centre.x(), centre.y() + 3), QPointF(centre.x(), centre.y() - 8));
    painter.drawLine(QPointF(centre.x() - 4, centre.y() - 4), QPointF(centre.x(), centre.y() - 8));
    painter.drawLine(QPointF(centre.x() + 4, centre.y() - 4), QPointF(centre.x(), centre.y() - 8));
}
