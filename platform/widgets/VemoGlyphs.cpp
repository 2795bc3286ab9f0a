#include "platform/widgets/VemoGlyphs.h"

#include "platform/widgets/VemoStyleTheme.h"

#include <QtCore/QString>
#include <QtGui/QIcon>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPixmap>

#include <algorithm>
#include <cmath>

namespace {

// Maps the unit square onto the drawing square.
struct Unit
{
    QRectF r;
    QPointF operator()(qreal x, qreal y) const { return {r.left() + x * r.width(), r.top() + y * r.height()}; }
    QRectF rect(qreal x0, qreal y0, qreal x1, qreal y1) const { return QRectF((*this)(x0, y0), (*this)(x1, y1)); }
    qreal len(qreal v) const { return v * r.width(); }
};

void arrowHead(QPainter &p, QPointF tip, qreal angleDegrees, qreal size)
{
    const qreal a = qDegreesToRadians(angleDegrees);
    const QPointF back(std::cos(a) * size, -std::sin(a) * size);
    const QPointF side(-back.y() * 0.6, back.x() * 0.6);
    QPainterPath head;
    head.moveTo(tip);
    head.lineTo(tip - back + side);
    head.lineTo(tip - back - side);
    head.closeSubpath();
    p.fillPath(head, p.pen().color());
}

void squares(QPainter &p, const Unit &u, int n, qreal from, qreal to)
{
    const qreal cell = (to - from) / n;
    const qreal gap = cell * 0.22;
    for (int row = 0; row < n; ++row)
        for (int col = 0; col < n; ++col)
            p.fillRect(u.rect(from + col * cell + gap / 2, from + row * cell + gap / 2, from + (col + 1) * cell - gap / 2,
                              from + (row + 1) * cell - gap / 2),
                       p.pen().color());
}

QPixmap glyphPixmap(VemoGlyph glyph, int size, const QColor &color)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    VemoDrawGlyph(painter, glyph, QRectF(0, 0, size, size), color);
    return pixmap;
}

} // namespace

void VemoDrawGlyph(QPainter &p, VemoGlyph glyph, const QRectF &rect, const QColor &color)
{
    const qreal side = std::min(rect.width(), rect.height());
    if (side <= 0)
        return;
    const Unit u{QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side)};
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, std::max<qreal>(1.0, side / 14.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);

    switch (glyph) {
    case VemoGlyph::Missing: {
        // A photo frame with a sun and a hill: "an image belongs here".
        p.drawRoundedRect(u.rect(0.16, 0.2, 0.84, 0.8), u.len(0.06), u.len(0.06));
        p.setBrush(color);
        p.drawEllipse(u(0.36, 0.4), u.len(0.06), u.len(0.06));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({u(0.24, 0.72), u(0.44, 0.52), u(0.58, 0.64), u(0.76, 0.46)}));
        break;
    }
    case VemoGlyph::Reset: {
        const QRectF circle = u.rect(0.22, 0.22, 0.78, 0.78);
        p.drawArc(circle, 100 * 16, 280 * 16);
        arrowHead(p, u(0.45, 0.22), 180.0, u.len(0.16));
        break;
    }
    case VemoGlyph::Sync: {
        const QRectF circle = u.rect(0.22, 0.22, 0.78, 0.78);
        p.drawArc(circle, 20 * 16, 150 * 16);
        p.drawArc(circle, 200 * 16, 150 * 16);
        arrowHead(p, u(0.77, 0.41), -80.0, u.len(0.15));
        arrowHead(p, u(0.23, 0.59), 100.0, u.len(0.15));
        break;
    }
    case VemoGlyph::More:
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        for (qreal x : {0.25, 0.5, 0.75})
            p.drawEllipse(u(x, 0.5), u.len(0.07), u.len(0.07));
        break;
    case VemoGlyph::DualMode:
        p.drawRoundedRect(u.rect(0.12, 0.28, 0.46, 0.72), u.len(0.04), u.len(0.04));
        p.drawRoundedRect(u.rect(0.54, 0.28, 0.88, 0.72), u.len(0.04), u.len(0.04));
        break;
    case VemoGlyph::Print:
        p.drawRect(u.rect(0.3, 0.16, 0.7, 0.38));
        p.drawRoundedRect(u.rect(0.14, 0.38, 0.86, 0.7), u.len(0.05), u.len(0.05));
        p.drawRect(u.rect(0.3, 0.6, 0.7, 0.84));
        break;
    case VemoGlyph::FocusMeter: {
        const qreal a = 0.18, b = 0.82, l = 0.16;
        p.drawPolyline(QPolygonF({u(a, a + l), u(a, a), u(a + l, a)}));
        p.drawPolyline(QPolygonF({u(b - l, a), u(b, a), u(b, a + l)}));
        p.drawPolyline(QPolygonF({u(b, b - l), u(b, b), u(b - l, b)}));
        p.drawPolyline(QPolygonF({u(a + l, b), u(a, b), u(a, b - l)}));
        p.drawLine(u(0.5, 0.4), u(0.5, 0.6));
        p.drawLine(u(0.4, 0.5), u(0.6, 0.5));
        break;
    }
    case VemoGlyph::FocusPeaking:
        p.drawPolyline(QPolygonF({u(0.1, 0.78), u(0.32, 0.36), u(0.46, 0.6), u(0.63, 0.2), u(0.9, 0.78)}));
        p.drawLine(u(0.1, 0.84), u(0.9, 0.84));
        break;
    case VemoGlyph::SoftProof: {
        const QRectF circle = u.rect(0.18, 0.18, 0.82, 0.82);
        QPainterPath half;
        half.moveTo(circle.center());
        half.arcTo(circle, 90, 180);
        half.closeSubpath();
        p.fillPath(half, color);
        p.drawEllipse(circle);
        break;
    }
    case VemoGlyph::Grid:
    case VemoGlyph::SmallGrid:
        p.setPen(QPen(color));
        squares(p, u, 3, 0.14, 0.86);
        break;
    case VemoGlyph::LargeGrid:
        p.setPen(QPen(color));
        squares(p, u, 2, 0.14, 0.86);
        break;
    case VemoGlyph::Detail:
        p.drawRoundedRect(u.rect(0.14, 0.22, 0.86, 0.78), u.len(0.04), u.len(0.04));
        p.fillRect(u.rect(0.26, 0.34, 0.74, 0.66), color);
        break;
    case VemoGlyph::Filmstrip:
        p.drawRoundedRect(u.rect(0.14, 0.14, 0.86, 0.6), u.len(0.04), u.len(0.04));
        for (qreal x : {0.14, 0.41, 0.68})
            p.fillRect(u.rect(x, 0.7, x + 0.18, 0.86), color);
        break;
    case VemoGlyph::Compare:
        p.fillRect(u.rect(0.12, 0.26, 0.46, 0.74), color);
        p.drawRect(u.rect(0.56, 0.26, 0.88, 0.74));
        break;
    case VemoGlyph::Map: {
        QPainterPath pin;
        pin.moveTo(u(0.5, 0.88));
        pin.cubicTo(u(0.3, 0.6), u(0.22, 0.48), u(0.22, 0.38));
        pin.arcTo(u.rect(0.22, 0.1, 0.78, 0.66), 180, -180);
        pin.cubicTo(u(0.78, 0.48), u(0.7, 0.6), u(0.5, 0.88));
        p.drawPath(pin);
        p.drawEllipse(u(0.5, 0.38), u.len(0.09), u.len(0.09));
        break;
    }
    case VemoGlyph::Minus:
        p.drawLine(u(0.24, 0.5), u(0.76, 0.5));
        break;
    case VemoGlyph::Plus:
        p.drawLine(u(0.24, 0.5), u(0.76, 0.5));
        p.drawLine(u(0.5, 0.24), u(0.5, 0.76));
        break;
    case VemoGlyph::DisclosureOpen:
    case VemoGlyph::DisclosureClosed:
    case VemoGlyph::MenuArrow: {
        QPolygonF triangle;
        if (glyph == VemoGlyph::DisclosureClosed)
            triangle << u(0.36, 0.24) << u(0.7, 0.5) << u(0.36, 0.76);
        else if (glyph == VemoGlyph::DisclosureOpen)
            triangle << u(0.24, 0.36) << u(0.76, 0.36) << u(0.5, 0.7);
        else
            triangle << u(0.3, 0.42) << u(0.7, 0.42) << u(0.5, 0.64);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPolygon(triangle);
        break;
    }
    }
    p.restore();
}

QIcon VemoGlyphIcon(VemoGlyph glyph)
{
    const VemoStyleTheme &theme = VemoStyleTheme::instance();
    QIcon icon;
    for (int size : {16, 24, 32, 48}) {
        icon.addPixmap(glyphPixmap(glyph, size, theme.windowTextColor()), QIcon::Normal);
        icon.addPixmap(glyphPixmap(glyph, size, theme.windowTextColor(QPalette::Disabled)), QIcon::Disabled);
    }
    return icon;
}

VemoGlyph VemoGlyphForImageName(const QString &baseName)
{
    static const struct
    {
        const char *prefix;
        VemoGlyph glyph;
    } kNames[] = {
        {"ModuleSyncAll", VemoGlyph::Sync}, {"SyncStatus", VemoGlyph::Sync}, {"ModuleResetAll", VemoGlyph::Reset},
        {"Print", VemoGlyph::Print},        {"More", VemoGlyph::More},
    };
    for (const auto &name : kNames)
        if (baseName.startsWith(QLatin1String(name.prefix), Qt::CaseInsensitive))
            return name.glyph;
    return VemoGlyph::Missing;
}

VemoGlyph VemoButtonImageGlyph(int image)
{
    switch (image) {
    case 1:
        return VemoGlyph::DualMode;
    case 7:
        return VemoGlyph::Print;
    case 48:
        return VemoGlyph::More;
    case 70:
        return VemoGlyph::FocusMeter;
    case 71:
        return VemoGlyph::FocusPeaking;
    default:
        return VemoGlyph::Missing;
    }
}
