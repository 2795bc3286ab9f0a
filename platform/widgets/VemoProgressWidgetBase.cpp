#include "platform/widgets/VemoProgressWidgetBase.h"

#include "platform/widgets/VemoStyleTheme.h"

#include <QtCore/QTimer>
#include <QtGui/QPainter>

#include <algorithm>

namespace {
constexpr int kFrameMs = 40;
constexpr int kPhases = 50;
} // namespace

VemoProgressWidgetBase::VemoProgressWidgetBase(QWidget *parent)
    : QWidget(parent)
    , mAnimation(new QTimer(this))
{
    mAnimation->setInterval(kFrameMs);
    connect(mAnimation, &QTimer::timeout, this, [this] {
        mPhase = (mPhase + 1) % kPhases;
        update();
    });
}

void VemoProgressWidgetBase::setText(const QString &text)
{
    mText = text;
    update();
}

void VemoProgressWidgetBase::setProgress(int percent)
{
    mPercent = percent < 0 ? -1 : std::min(percent, 100);
    updateAnimation();
    update();
}

void VemoProgressWidgetBase::pushProgress(ZNProgressRef progress, bool modal)
{
    const bool wasModal = isModal();
    for (const Entry &entry : std::as_const(mHandles))
        if (entry.handle == progress)
            return;
    mHandles.append(Entry{progress, modal});
    if (mHandles.size() == 1)
        show();
    if (isModal() != wasModal)
        modalChanged(isModal());
}

void VemoProgressWidgetBase::popProgress(ZNProgressRef progress)
{
    const bool wasModal = isModal();
    const auto found = std::find_if(mHandles.begin(), mHandles.end(),
                                    [progress](const Entry &entry) { return entry.handle == progress; });
    if (found == mHandles.end())
        return;
    mHandles.erase(found);
    if (mHandles.isEmpty())
        hide();
    if (isModal() != wasModal)
        modalChanged(isModal());
}

bool VemoProgressWidgetBase::isModal() const
{
    return std::any_of(mHandles.begin(), mHandles.end(), [](const Entry &entry) { return entry.modal; });
}

void VemoProgressWidgetBase::modalChanged(bool) {}

void VemoProgressWidgetBase::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateAnimation();
}

void VemoProgressWidgetBase::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateAnimation();
}

void VemoProgressWidgetBase::updateAnimation()
{
    // The busy bar only moves while someone can see it.
    if (isBusy() && isVisible())
        mAnimation->start();
    else
        mAnimation->stop();
}

void VemoProgressWidgetBase::paintBar(QPainter &p, const QRectF &rect) const
{
    const VemoStyleTheme &theme = VemoStyleTheme::instance();
    const qreal radius = rect.height() / 2;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.sliderGrooveColor());
    p.drawRoundedRect(rect, radius, radius);
    p.setBrush(theme.accentColor());
    if (isBusy()) {
        // A segment a third of the bar long sweeps across and wraps round.
        const qreal segment = rect.width() / 3;
        const qreal start = rect.left() - segment + (rect.width() + segment) * mPhase / kPhases;
        p.setClipRect(rect);
        p.drawRoundedRect(QRectF(start, rect.top(), segment, rect.height()), radius, radius);
    } else if (mPercent > 0) {
        p.drawRoundedRect(QRectF(rect.left(), rect.top(), rect.width() * mPercent / 100.0, rect.height()), radius,
                          radius);
    }
    p.restore();
}
