#include "files/progress/ELBackgroundMgrProgressWidget.h"

#include "platform/widgets/VemoProgressWidgetBase.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QWidget>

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
}

QWidget *ELBackgroundMgrProgressWidget::controls() const
{
    return mControls;
}

QProgressBar *ELBackgroundMgrProgressWidget::progressBar() const
{
    return mBar;
}

void ELBackgroundMgrProgressWidget::pushProgress(ZNProgressRef progress, bool modal)
{
    if (!progress || !mHasControls)
        return;
    QMetaObject::invokeMethod(this, [this, progress, modal] { addJob(progress, modal); }, Qt::QueuedConnection);
}

void ELBackgroundMgrProgressWidget::popProgress(ZNProgressRef progress)
{
    if (!progress || !mHasControls)
        return;
    QMetaObject::invokeMethod(this, [this, progress] { removeJob(progress); }, Qt::QueuedConnection);
}

void ELBackgroundMgrProgressWidget::addJob(ZNProgressRef progress, bool modal)
{
    mShown.append(progress);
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
