#include "platform/widgets/VemoBackgroundProgressWidget.h"

#include "platform/widgets/VemoStyleTheme.h"

#include <QtGui/QPainter>

#include <algorithm>

namespace {
constexpr int kBarWidth = 100;
constexpr int kBarHeight = 4;
constexpr int kGap = 8;
} // namespace

VemoBackgroundProgressWidget::VemoBackgroundProgressWidget(QWidget *parent)
    : VemoProgressWidgetBase(parent)
{
    hide();
}

QSize VemoBackgroundProgressWidget::sizeHint() const
{
    return QSize(kBarWidth + kGap + 140, std::max(20, fontMetrics().height() + 4));
}

QSize VemoBackgroundProgressWidget::minimumSizeHint() const
{
    return QSize(kBarWidth, kBarHeight);
}

void VemoBackgroundProgressWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int barWidth = std::min(kBarWidth, width());
    const QRectF bar(width() - barWidth, (height() - kBarHeight) / 2.0, barWidth, kBarHeight);
    paintBar(p, bar);
    const int textWidth = width() - barWidth - kGap;
    if (textWidth > 20 && !text().isEmpty()) {
        QFont small = font();
        small.setPointSizeF(font().pointSizeF() * 0.9);
        p.setFont(small);
        p.setPen(VemoStyleTheme::instance().windowTextColor());
        const QRect textRect(0, 0, textWidth, height());
        p.drawText(textRect, Qt::AlignRight | Qt::AlignVCenter,
                   QFontMetrics(small).elidedText(text(), Qt::ElideMiddle, textWidth));
    }
}
