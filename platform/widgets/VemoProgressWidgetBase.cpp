#include "platform/widgets/VemoProgressWidgetBase.h"

#include "platform/core/ZNProgress.h"
#include "platform/widgets/VemoStyleTheme.h"

#include <QtCore/QTimer>
#include <QtGui/QPainter>

#include <algorithm>

namespace {
constexpr int kFrameMs = 40;
constexpr int kPhases = 50;
// How often a pushed job's progress is looked at.
constexpr int kFollowMs = 100;
} // namespace

VemoProgressWidgetBase::VemoProgressWidgetBase(QWidget *parent)
    : QWidget(parent)
    , mAnimation(new QTimer(this))
    , mFollow(new QTimer(this))
{
    mFollow->setInterval(kFollowMs);
    connect(mFollow, &QTimer::timeout, this, &VemoProgressWidgetBase::followProgress);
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
    if (mHandles.size() == 1) {
        show();
        mFollow->start();
    }
    followProgress();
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
    if (mHandles.isEmpty()) {
        mFollow->stop();
        hide();
    } else {
        followProgress();
    }
    if (isModal() != wasModal)
        modalChanged(isModal());
}

bool VemoProgressWidgetBase::isModal() const
{
    return std::any_of(mHandles.begin(), mHandles.end(), [](const Entry &entry) { return entry.modal; });
}

void VemoProgressWidgetBase::modalChanged(bool) {}

void VemoProgressWidgetBase::followProgress()
{
    if (mHandles.isEmpty())
        return;
    ZNProgressRef progress = mHandles.last().handle;
    QString text = ZNProgressGetTitle(progress);
    if (text.isEmpty())
        text = ZNProgressGetStageName(progress);
    // A handle that says nothing keeps what was set by hand.
    if (!text.isEmpty() && text != mText)
        setText(text);
    const int percent =
        ZNProgressGetStageCount(progress) > 0 ? int(ZNProgressGetFraction(progress) * 100.0 + 0.5) : -1;
    if (percent != mPercent)
        setProgress(percent);
}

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
