#include "platform/widgets/VemoExportToolButton.h"

#include "platform/widgets/VemoStyleTheme.h"

#include <QtGui/QIcon>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPixmap>

#include <algorithm>

namespace {

QPixmap exportGlyph(int size, const QColor &color)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, std::max(1.0, size / 12.0));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    const auto at = [size](qreal x, qreal y) { return QPointF(x * size, y * size); };
    QPainterPath tray;
    tray.moveTo(at(0.18, 0.52));
    tray.lineTo(at(0.18, 0.84));
    tray.lineTo(at(0.82, 0.84));
    tray.lineTo(at(0.82, 0.52));
    painter.drawPath(tray);
    painter.drawLine(at(0.5, 0.66), at(0.5, 0.14));
    painter.drawPolyline(QPolygonF({at(0.32, 0.32), at(0.5, 0.14), at(0.68, 0.32)}));
    return pixmap;
}

QIcon exportIcon()
{
    const VemoStyleTheme &theme = VemoStyleTheme::instance();
    QIcon icon;
    for (int size : {16, 24, 32, 48}) {
        icon.addPixmap(exportGlyph(size, theme.windowTextColor()), QIcon::Normal);
        icon.addPixmap(exportGlyph(size, theme.windowTextColor(QPalette::Disabled)), QIcon::Disabled);
    }
    return icon;
}

} // namespace

VemoExportToolButton::VemoExportToolButton(QWidget *parent)
    : VemoToolButton(parent)
{
    setObjectName(QStringLiteral("mExportButton"));
    setText(tr("Export"));
    setIcon(exportIcon());
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}
