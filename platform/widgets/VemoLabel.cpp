#include "platform/widgets/VemoLabel.h"

#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>

namespace {
// Long enough that the presses of a double click never become a hold.
constexpr int kDefaultHoldDelayMs = 350;
} // namespace

VemoLabel::VemoLabel(QWidget *parent)
    : QLabel(parent)
    , mHoldTimer(new QTimer(this))
{
    mHoldTimer->setSingleShot(true);
    mHoldTimer->setInterval(kDefaultHoldDelayMs);
    connect(mHoldTimer, &QTimer::timeout, this, &VemoLabel::beginHold);
}

VemoLabel::VemoLabel(const QString &text, QWidget *parent)
    : VemoLabel(parent)
{
    setText(text);
}

VemoLabel::~VemoLabel() = default;

void VemoLabel::setHoldEnabled(bool enabled)
{
    if (mHoldEnabled == enabled)
        return;
    mHoldEnabled = enabled;
    if (!enabled) {
        mHoldTimer->stop();
        endHold();
    }
}

void VemoLabel::setHoldDelay(int milliseconds)
{
    mHoldTimer->setInterval(std::max(0, milliseconds));
}

int VemoLabel::holdDelay() const
{
    return mHoldTimer->interval();
}

void VemoLabel::setLabelStyle(int style)
{
    mLabelStyle = style;
    // Style sheets and the theme's palette can key on the number.
    setProperty("labelStyle", style);
    update();
}

void VemoLabel::setLabelImage(const QPixmap &image)
{
    setPixmap(image);
}

void VemoLabel::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    if (mHoldEnabled && event->button() == Qt::LeftButton && !mHolding)
        mHoldTimer->start();
}

void VemoLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    mHoldTimer->stop();
    endHold();
}

void VemoLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLabel::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // The second press of a double click is no start of a hold.
    mHoldTimer->stop();
    emit doubleClicked();
}

void VemoLabel::hideEvent(QHideEvent *event)
{
    mHoldTimer->stop();
    endHold();
    QLabel::hideEvent(event);
}

void VemoLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        mHoldTimer->stop();
        endHold();
    }
    QLabel::changeEvent(event);
}

void VemoLabel::beginHold()
{
    if (!mHoldEnabled || mHolding)
        return;
    mHolding = true;
    emit holdLabelPressed();
}

void VemoLabel::endHold()
{
    if (!mHolding)
        return;
    mHolding = false;
    emit holdLabelReleased();
}
