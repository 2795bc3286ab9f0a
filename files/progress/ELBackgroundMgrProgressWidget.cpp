#include "files/progress/ELBackgroundMgrProgressWidget.h"

#include "platform/core/ZNProgress.h"
#include "platform/widgets/VemoProgressWidgetBase.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QWidget>

#include <memory>

ELBackgroundMgrProgressWidget::ELBackgroundMgrProgressWidget(QWidget *controls)
    : mHasControls(controls != nullptr)
    , mControls(controls)
{
    if (!controls)
        return;
    mDisplay = qobject_cast<VemoProgressWidgetBase *>(controls);
    if (mDisplay)
        return;
    // The jobs report no fraction the area could show, so the bar only
    // says that work is going on.
    mBar = new QProgressBar(controls);
    mBar->setObjectName(QStringLiteral("mBackgroundProgressBar"));
    mBar->setRange(0, 0);
    mBar->setTextVisible(false);
    mBar->setMaximumHeight(6);
    QLayout *layout = controls->layout();
    if (!layout) {
        layout = new QHBoxLayout(controls);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(mBar);
    refresh();
}

ELBackgroundMgrProgressWidget::~ELBackgroundMgrProgressWidget()
{
    delete mBar;
    for (ZNProgressRef progress : std::as_const(mShown))
        ZNProgressRelease(progress);
}

QWidget *ELBackgroundMgrProgressWidget::controls() const
{
    return mControls;
}

QProgressBar *ELBackgroundMgrProgressWidget::progressBar() const
{
    return mBar;
}

namespace {

// One reference to a progress for a call on its way to the GUI thread:
// the job may end and let go of its progress before the call arrives, and
// a call that never arrives (the widget is gone) still gives it back.
using HeldProgress = std::shared_ptr<__ZNProgress>;

HeldProgress hold(ZNProgressRef progress)
{
    return HeldProgress(ZNProgressRetain(progress), ZNProgressRelease);
}

} // namespace

void ELBackgroundMgrProgressWidget::pushProgress(ZNProgressRef progress, bool modal)
{
    if (!progress || !mHasControls)
        return;
    QMetaObject::invokeMethod(
        this, [this, held = hold(progress), modal] { addJob(held.get(), modal); }, Qt::QueuedConnection);
}

void ELBackgroundMgrProgressWidget::popProgress(ZNProgressRef progress)
{
    if (!progress || !mHasControls)
        return;
    QMetaObject::invokeMethod(
        this, [this, held = hold(progress)] { removeJob(held.get()); }, Qt::QueuedConnection);
}

void ELBackgroundMgrProgressWidget::addJob(ZNProgressRef progress, bool modal)
{
    // Shown jobs keep their progress until they are popped.
    if (mShown.contains(progress))
        return;
    mShown.append(ZNProgressRetain(progress));
    if (mDisplay)
        mDisplay->pushProgress(progress, modal);
    refresh();
}

void ELBackgroundMgrProgressWidget::removeJob(ZNProgressRef progress)
{
    // A pop for a job that was never pushed is ignored.
    if (!mShown.removeOne(progress))
        return;
    if (mDisplay)
        mDisplay->popProgress(progress);
    ZNProgressRelease(progress);
    refresh();
}

void ELBackgroundMgrProgressWidget::refresh()
{
    // A progress display shows and hides itself.
    if (!mControls || mDisplay)
        return;
    const int count = int(mShown.size());
    mControls->setVisible(count > 0);
    if (mBar)
        mBar->setToolTip(count > 0 ? tr("%n background task(s) running", nullptr, count) : QString());
}
