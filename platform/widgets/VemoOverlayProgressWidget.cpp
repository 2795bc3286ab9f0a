#include "platform/widgets/VemoOverlayProgressWidget.h"

#include "platform/widgets/VemoStyleTheme.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>

#include <algorithm>

namespace {
constexpr int kPanelWidth = 320;
constexpr int kPanelHeight = 64;
constexpr int kVeilAlpha = 110;
} // namespace

VemoOverlayProgressWidget::VemoOverlayProgressWidget(QWidget *parent)
    : VemoProgressWidgetBase(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    if (parent)
        parent->installEventFilter(this);
    followParent();
}

bool VemoOverlayProgressWidget::event(QEvent *event)
{
    if (event->type() == QEvent::ParentAboutToChange && parentWidget())
        parentWidget()->removeEventFilter(this);
    if (event->type() == QEvent::ParentChange) {
        if (parentWidget())
            parentWidget()->installEventFilter(this);
        followParent();
    }
    return VemoProgressWidgetBase::event(event);
}

bool VemoOverlayProgressWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        followParent();
    return VemoProgressWidgetBase::eventFilter(watched, event);
}

void VemoOverlayProgressWidget::showEvent(QShowEvent *event)
{
    followParent();
    raise();
    VemoProgressWidgetBase::showEvent(event);
}

void VemoOverlayProgressWidget::modalChanged(bool modal)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, !modal);
}

void VemoOverlayProgressWidget::followParent()
{
    if (parentWidget())
        setGeometry(parentWidget()->rect());
}

QRect VemoOverlayProgressWidget::panelRect() const
{
    const int w = std::min(kPanelWidth, std::max(0, width() - 40));
    const int h = std::min(kPanelHeight, height());
    return QRect((width() - w) / 2, (height() - h) / 2, w, h);
}

void VemoOverlayProgressWidget::paintEvent(QPaintEvent *)
{
    const VemoStyleTheme &theme = VemoStyleTheme::instance();
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, kVeilAlpha));
    const QRect panel = panelRect();
    if (panel.width() < 40)
        return;
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = theme.paneBackgroundColor();
    fill.setAlpha(235);
    p.setPen(QPen(theme.dropShadowColor(), 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(panel).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    const QRect inner = panel.adjusted(16, 10, -16, -12);
    p.setPen(theme.windowTextColor());
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, inner.width());
    p.drawText(QRect(inner.left(), inner.top(), inner.width(), inner.height() - 10), Qt::AlignCenter, shown);
    paintBar(p, QRectF(inner.left(), inner.bottom() - 5, inner.width(), 5));
}
