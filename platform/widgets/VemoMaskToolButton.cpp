#include "platform/widgets/VemoMaskToolButton.h"

#include "platform/widgets/VemoStyleTheme.h"

#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>

#include <algorithm>

namespace {

constexpr int kDefaultEnterDelayMs = 350;
constexpr QSize kIconSize(26, 18);

// The plain mask symbol: a frame with a filled disc, drawn in the theme's
// text colour.
QIcon plainMaskIcon()
{
    QPixmap pixmap(kIconSize * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = VemoStyleTheme::instance().windowTextColor();
    const QRectF frame(1.5, 1.5, kIconSize.width() - 3, kIconSize.height() - 3);
    p.setPen(QPen(ink, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame, 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    const qreal r = frame.height() * 0.3;
    p.drawEllipse(frame.center(), r, r);
    return QIcon(pixmap);
}

} // namespace

VemoMaskToolButton::VemoMaskToolButton(QWidget *parent)
    : VemoToolButton(parent)
    , mDelay(new QTimer(this))
{
    setObjectName(QStringLiteral("maskButton"));
    setCheckable(false);
    setIconSize(kIconSize);
    setToolTip(tr("Masking"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    mDelay->setSingleShot(true);
    mDelay->setInterval(kDefaultEnterDelayMs);
    connect(mDelay, &QTimer::timeout, this, &VemoMaskToolButton::mouseEnterDelayed);
    resetIcon();
}

void VemoMaskToolButton::setEnterDelay(int ms)
{
    mDelay->setInterval(std::max(0, ms));
}

int VemoMaskToolButton::enterDelay() const
{
    return mDelay->interval();
}

bool VemoMaskToolButton::isEnterDelayPending() const
{
    return mDelay->isActive();
}

void VemoMaskToolButton::resetIcon()
{
    setIcon(plainMaskIcon());
    mPlainIcon = true;
}

void VemoMaskToolButton::setThumbnailIcon(const QIcon &icon)
{
    if (icon.isNull()) {
        resetIcon();
        return;
    }
    setIcon(icon);
    mPlainIcon = false;
}

QSize VemoMaskToolButton::sizeHint() const
{
    return kIconSize + QSize(6, 4);
}

void VemoMaskToolButton::enterEvent(QEnterEvent *event)
{
    VemoToolButton::enterEvent(event);
    emit mouseEnter();
    mDelay->start();
}

void VemoMaskToolButton::leaveEvent(QEvent *event)
{
    VemoToolButton::leaveEvent(event);
    // A leave before the delay ran out means the user only passed over.
    mDelay->stop();
    emit mouseLeave();
}

void VemoMaskToolButton::hideEvent(QHideEvent *event)
{
    // A hidden button gets no leave; a pending preview must not start.
    mDelay->stop();
    VemoToolButton::hideEvent(event);
}
