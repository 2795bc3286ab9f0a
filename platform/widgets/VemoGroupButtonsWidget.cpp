#include "platform/widgets/VemoGroupButtonsWidget.h"

#include "platform/widgets/VemoStyleTheme.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>

namespace {
constexpr int kHeight = 24;
constexpr int kPadding = 14;
constexpr int kMargin = 6;
} // namespace

VemoGroupButtonsWidget::VemoGroupButtonsWidget(QWidget *parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void VemoGroupButtonsWidget::setGroupButtons(const QStringList &titles)
{
    mTitles = titles;
    mHover = -1;
    const int previous = mCurrent;
    mCurrent = titles.isEmpty() ? -1 : 0;
    updateGeometry();
    update();
    if (mCurrent != previous)
        emit currentIndexChanged(mCurrent);
}

void VemoGroupButtonsWidget::setCurrentIndex(int index)
{
    if (index < 0 || index >= count() || index == mCurrent)
        return;
    mCurrent = index;
    update();
    emit currentIndexChanged(index);
}

QSize VemoGroupButtonsWidget::sizeHint() const
{
    if (mTitles.isEmpty())
        return QSize(0, 0);
    int widest = 0;
    for (const QString &title : mTitles)
        widest = std::max(widest, fontMetrics().horizontalAdvance(title));
    return QSize(count() * (widest + 2 * kPadding) + 2 * kMargin, kHeight + 2 * kMargin);
}

QSize VemoGroupButtonsWidget::minimumSizeHint() const
{
    return mTitles.isEmpty() ? QSize(0, 0) : QSize(count() * 24 + 2 * kMargin, kHeight + 2 * kMargin);
}

QRectF VemoGroupButtonsWidget::segment(int index) const
{
    const QRectF bar = QRectF(rect()).adjusted(kMargin + 0.5, kMargin + 0.5, -kMargin - 0.5, -kMargin - 0.5);
    const qreal width = bar.width() / std::max(1, count());
    return QRectF(bar.left() + index * width, bar.top(), width, bar.height());
}

int VemoGroupButtonsWidget::indexAt(const QPoint &pos) const
{
    for (int i = 0; i < count(); ++i)
        if (segment(i).contains(pos))
            return i;
    return -1;
}

void VemoGroupButtonsWidget::paintEvent(QPaintEvent *)
{
    if (mTitles.isEmpty())
        return;
    const VemoStyleTheme &theme = VemoStyleTheme::instance();
    const int group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = segment(0).united(segment(count() - 1));
    QPainterPath outline;
    outline.addRoundedRect(bar, 4, 4);
    p.fillPath(outline, theme.color(group, QPalette::Button));
    p.setClipPath(outline);
    for (int i = 0; i < count(); ++i) {
        const QRectF r = segment(i);
        QColor ink = theme.windowTextColor(group);
        if (i == mCurrent) {
            p.fillRect(r, theme.accentColor(group));
            ink = theme.highlightedTextColor(group);
        } else if (i == mHover && isEnabled()) {
            p.fillRect(r, theme.color(group, QPalette::Button).lighter(120));
        }
        if (i > 0 && i != mCurrent && i - 1 != mCurrent) {
            p.setPen(theme.color(group, QPalette::Mid));
            p.drawLine(QPointF(r.left(), r.top() + 4), QPointF(r.left(), r.bottom() - 4));
        }
        p.setPen(ink);
        p.drawText(r, Qt::AlignCenter, fontMetrics().elidedText(mTitles[i], Qt::ElideRight, int(r.width()) - 6));
    }
    p.setClipping(false);
    p.setPen(theme.color(group, QPalette::Mid));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
}

void VemoGroupButtonsWidget::mousePressEvent(QMouseEvent *event)
{
    const int index = event->button() == Qt::LeftButton ? indexAt(event->position().toPoint()) : -1;
    if (index < 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    setCurrentIndex(index);
    emit buttonClicked(index);
}

void VemoGroupButtonsWidget::mouseMoveEvent(QMouseEvent *event)
{
    const int hover = indexAt(event->position().toPoint());
    if (hover != mHover) {
        mHover = hover;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void VemoGroupButtonsWidget::leaveEvent(QEvent *event)
{
    mHover = -1;
    update();
    QWidget::leaveEvent(event);
}
