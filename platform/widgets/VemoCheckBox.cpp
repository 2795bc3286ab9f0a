#include "platform/widgets/VemoCheckBox.h"

#include "platform/widgets/VemoStyleTheme.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>

namespace {
constexpr int kBox = 14;
constexpr int kGap = 6;
} // namespace

VemoCheckBox::VemoCheckBox(QWidget *parent)
    : VemoCheckBoxBase(parent)
{
    setAttribute(Qt::WA_Hover);
}

VemoCheckBox::VemoCheckBox(const QString &text, QWidget *parent)
    : VemoCheckBox(parent)
{
    setText(text);
}

QSize VemoCheckBox::sizeHint() const
{
    const QSize textSize = text().isEmpty() ? QSize() : fontMetrics().size(Qt::TextShowMnemonic, text());
    return QSize(kBox + (textSize.isEmpty() ? 0 : kGap + textSize.width()) + 2,
                 std::max(kBox + 4, textSize.height() + 4));
}

QSize VemoCheckBox::minimumSizeHint() const
{
    return sizeHint();
}

bool VemoCheckBox::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

void VemoCheckBox::paintEvent(QPaintEvent *)
{
    const VemoStyleTheme &theme = VemoStyleTheme::instance();
    const int group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    const QRectF box(1.5, (height() - kBox) / 2.0 + 0.5, kBox - 1, kBox - 1);
    const Qt::CheckState state = checkState();
    const bool hovered = underMouse() && isEnabled();
    if (state == Qt::Unchecked) {
        QColor fill = theme.color(group, QPalette::Base);
        p.setPen(hovered ? theme.accentColor(group) : theme.color(group, QPalette::Mid).lighter(140));
        p.setBrush(isDown() ? fill.lighter(130) : fill);
    } else {
        QColor fill = theme.checkMarkColor(group);
        p.setPen(Qt::NoPen);
        p.setBrush(isDown() ? fill.darker(120) : (hovered ? fill.lighter(110) : fill));
    }
    p.drawRoundedRect(box, 3, 3);

    if (state != Qt::Unchecked) {
        QPen mark(theme.highlightedTextColor(group), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(mark);
        p.setBrush(Qt::NoBrush);
        const auto at = [&box](qreal x, qreal y) { return QPointF(box.left() + x * box.width(), box.top() + y * box.height()); };
        if (state == Qt::PartiallyChecked)
            p.drawLine(at(0.25, 0.5), at(0.75, 0.5));
        else
            p.drawPolyline(QPolygonF({at(0.22, 0.52), at(0.42, 0.72), at(0.78, 0.3)}));
    }
    // The ring marks keyboard focus only, not the focus a click leaves.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        p.setPen(QPen(theme.accentColor(group), 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(-1.5, -1.5, 1.5, 1.5), 4, 4);
    }

    if (!text().isEmpty()) {
        p.setPen(theme.windowTextColor(group));
        const QRect textRect(kBox + kGap + 1, 0, width() - kBox - kGap - 1, height());
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic, text());
    }
}
