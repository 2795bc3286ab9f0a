#include "app/widgets/ELToolOptionsBarContainer.h"

#include "app/settings/ELSettings.h"
#include "platform/widgets/VemoFrame.h"
#include "platform/widgets/VemoSlideAnimation.h"
#include "platform/widgets/VemoStackedWidget.h"
#include "platform/widgets/ZNCoreView.h"

#include <QtGui/QCursor>
#include <QtGui/QEnterEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QStackedLayout>

namespace {

const QPoint kShownPos(0, 0);
const QPoint kHiddenPos(0, -ELToolOptionsBarContainer::kBarHeight);

VemoStackedWidget *makeStack(QWidget *parent, const char *name)
{
    auto *stack = new VemoStackedWidget(parent);
    stack->setObjectName(QLatin1String(name));
    return stack;
}

} // namespace

ELToolOptionsBarContainer::ELToolOptionsBarContainer(QWidget *parent)
    : QWidget(parent)
{
    buildForm();
    setFixedHeight(kBarHeight);

    mSlide = new VemoSlideAnimation(mContents, kSlideMs, this);
    mHideTimer.setSingleShot(true);
    mHideTimer.setInterval(kHideDelayMs);
    connect(&mHideTimer, &QTimer::timeout, this, &ELToolOptionsBarContainer::onTimeOut);

    // The bar-shown flag stays false either way: the first enter or page
    // change settles it.
    mContents->setFixedHeight(kBarHeight);
    mSlide->place(isAutoHideActive() ? kHiddenPos : kShownPos);
    mContents->installEventFilter(this);
}

ELToolOptionsBarContainer::~ELToolOptionsBarContainer()
{
    trackCoreViewMouse(false);
}

void ELToolOptionsBarContainer::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ELToolOptionsBarContainer"));
    resize(965, 300);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    setWindowTitle(tr("Form"));

    // Not in a layout: the container places the frame itself, above its own
    // top edge while the bar is hidden.
    mContents = new VemoFrame(this);
    mContents->setObjectName(QStringLiteral("mContents"));
    mContents->setGeometry(0, 100, 98, 20);
    mContents->setMaximumSize(16777215, 100);
    mContents->setFrameShape(QFrame::Panel);
    mContents->setHudOverlay(true);
    auto *verticalLayout_2 = new QVBoxLayout(mContents);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);

    mPages = makeStack(mContents, "mToolOptionsStackedWidget");
    mPages->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    verticalLayout_2->addWidget(mPages);

    struct PageForm {
        const char *page, *layout, *nested, *options;
        int spacing;
        QMargins margins;
        int optionsStretch;
    };
    const PageForm forms[3] = {
        {"mToolOptionsPageBrowse", "horizontalLayout_4", "mNestedToolsStackedWidgetBrowse",
         "mToolOptionsStackedWidgetBrowse", 0, QMargins(0, 0, 0, 0), 100},
        {"mToolOptionsPageNDE", "horizontalLayout_16", "mNestedToolsStackedWidgetNDE", "mToolOptionsStackedWidgetNDE",
         4, QMargins(4, 0, 4, 0), 1},
        {"mToolOptionsPageResize", "horizontalLayout_19", "mNestedToolsStackedWidgetResize",
         "mToolOptionsStackedWidgetResize", -1, QMargins(0, 0, 0, 0), 0},
    };
    for (int i = 0; i < 3; ++i) {
        const PageForm &form = forms[i];
        auto *page = new QWidget;
        page->setObjectName(QLatin1String(form.page));
        auto *layout = new QHBoxLayout(page);
        layout->setObjectName(QLatin1String(form.layout));
        if (form.spacing >= 0)
            layout->setSpacing(form.spacing);
        layout->setContentsMargins(form.margins);
        mNestedTools[i] = makeStack(page, form.nested);
        mToolOptions[i] = makeStack(page, form.options);
        layout->addWidget(mNestedTools[i]);
        layout->addWidget(mToolOptions[i], form.optionsStretch);
        mPages->addWidget(page);
    }
    // The edit and resize bars take the width of the current tool's
    // options, not of the widest tool's.
    for (int i : {kEditPage, kResizePage}) {
        mNestedTools[i]->setAdjustSizeOnCurrentChanged(true);
        mToolOptions[i]->setAdjustSizeOnCurrentChanged(true);
    }
    for (VemoStackedWidget *stack : {mNestedTools[kEditPage], mToolOptions[kEditPage]})
        stack->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    mPages->setCurrentIndex(kBrowsePage);
}

VemoStackedWidget *ELToolOptionsBarContainer::nestedToolsStack(Page page) const
{
    return page >= kBrowsePage && page <= kResizePage ? mNestedTools[page] : nullptr;
}

VemoStackedWidget *ELToolOptionsBarContainer::toolOptionsStack(Page page) const
{
    return page >= kBrowsePage && page <= kResizePage ? mToolOptions[page] : nullptr;
}

ELToolOptionsBarContainer::Page ELToolOptionsBarContainer::currentPage() const
{
    return Page(mPages->currentIndex());
}

bool ELToolOptionsBarContainer::autoHideSetting()
{
    ELSettings *settings = ELSettings::sharedInstance();
    return settings && settings->autoHideToolOptionsBar2();
}

bool ELToolOptionsBarContainer::isAutoHideActive() const
{
    return !mDocked && autoHideSetting();
}

void ELToolOptionsBarContainer::attachToCoreView(ZNCoreView *view)
{
    mCoreView = view;
    mViewLayout = nullptr;
    mViewParent = nullptr;
    mParentLayout = nullptr;
    if (view) {
        if (!view->layout()) {
            auto *stacked = new QStackedLayout(view);
            stacked->setStackingMode(QStackedLayout::StackAll);
            stacked->setContentsMargins(0, 0, 0, 0);
        }
        mViewLayout = qobject_cast<QStackedLayout *>(view->layout());
        mViewParent = view->parentWidget();
        if (mViewParent)
            mParentLayout = qobject_cast<QVBoxLayout *>(mViewParent->layout());
    }
    applyAutoHide(autoHideSetting());
}

void ELToolOptionsBarContainer::applyAutoHide(bool autoHide)
{
    QWidget *parent = parentWidget();
    if (autoHide) {
        if ((!parent || parent == mViewParent) && mViewLayout) {
            if (mParentLayout)
                mParentLayout->removeWidget(this);
            mViewLayout->insertWidget(0, this);
        }
    } else if ((!parent || parent == mCoreView) && mParentLayout) {
        if (mViewLayout)
            mViewLayout->removeWidget(this);
        mParentLayout->insertWidget(0, this);
    }
    // Over the photo the bar is a translucent panel; docked it takes the
    // window's look.
    mContents->setHudOverlay(autoHide);
    updateVisibility(autoHide);
}

void ELToolOptionsBarContainer::updateVisibility(bool autoHide)
{
    if (currentPage() == kBrowsePage)
        setShownIfPlaced(false);
    else
        setShownIfPlaced(autoHide ? mBarWanted : true);
}

void ELToolOptionsBarContainer::setShownIfPlaced(bool shown)
{
    // Shown without a parent the container would become a window of its
    // own.
    if (shown && !parentWidget())
        return;
    setVisible(shown);
}

void ELToolOptionsBarContainer::showBarNow()
{
    if (mBarShown)
        return;
    mContents->setVisible(true);
    mSlide->place(kShownPos);
    mBarShown = true;
}

void ELToolOptionsBarContainer::hideBarNow()
{
    mContents->setVisible(false);
    mSlide->place(kHiddenPos);
    mBarShown = false;
}

void ELToolOptionsBarContainer::slideIn()
{
    if (mBarShown)
        return;
    mContents->setVisible(true);
    mSlide->slideTo(kShownPos);
    mBarShown = true;
}

void ELToolOptionsBarContainer::slideOut()
{
    if (!isAutoHideActive())
        return;
    // The frame stays visible, just above the container's edge, so that
    // sliding in again needs no show.
    mSlide->slideTo(kHiddenPos);
    mBarShown = false;
}

void ELToolOptionsBarContainer::setDocked(bool docked)
{
    if (docked == mDocked)
        return;
    mDocked = docked;
    if (docked) {
        applyAutoHide(false);
        showBarNow();
    } else {
        const bool autoHide = autoHideSetting();
        applyAutoHide(autoHide);
        if (autoHide)
            hideBarNow();
        else
            showBarNow();
    }
}

void ELToolOptionsBarContainer::setAutoHide(bool on)
{
    if (on == autoHideSetting())
        return;
    if (ELSettings *settings = ELSettings::sharedInstance())
        settings->setAutoHideToolOptionsBar2(on);
    applyAutoHide(on);
    if (on)
        slideOut();
    else
        slideIn();
}

void ELToolOptionsBarContainer::setBarShown(bool shown)
{
    mBarWanted = shown;
    updateVisibility(isAutoHideActive());
}

void ELToolOptionsBarContainer::showBrowsePage()
{
    mPages->setCurrentIndex(kBrowsePage);
    setVisible(false);
    if (isAutoHideActive())
        hideBarNow();
}

void ELToolOptionsBarContainer::showEditPage()
{
    showToolPage(kEditPage);
}

void ELToolOptionsBarContainer::showResizePage()
{
    showToolPage(kResizePage);
}

void ELToolOptionsBarContainer::showToolPage(Page page)
{
    setShownIfPlaced(true);
    mPages->setCurrentIndex(page);
    if (isAutoHideActive())
        hideBarNow();
}

QPoint ELToolOptionsBarContainer::pointerPos() const
{
    return QCursor::pos();
}

QRect ELToolOptionsBarContainer::globalRect() const
{
    return QRect(mapToGlobal(QPoint(0, 0)), size());
}

void ELToolOptionsBarContainer::trackCoreViewMouse(bool on)
{
    // Moves without a button held reach the view only with mouse tracking
    // on; the view's own setting is given back when tracking ends.
    if (on) {
        if (mMouseConnection || !mCoreView)
            return;
        mViewHadMouseTracking = mCoreView->hasMouseTracking();
        mCoreView->setMouseTracking(true);
        mMouseConnection =
            connect(mCoreView.data(), &ZNCoreView::mouseMove, this, &ELToolOptionsBarContainer::onMouseMoveCoreView);
    } else if (mMouseConnection) {
        disconnect(mMouseConnection);
        mMouseConnection = {};
        if (mCoreView)
            mCoreView->setMouseTracking(mViewHadMouseTracking);
    }
}

void ELToolOptionsBarContainer::setHideDelay(int ms)
{
    mHideTimer.setInterval(ms);
}

int ELToolOptionsBarContainer::hideDelay() const
{
    return mHideTimer.interval();
}

void ELToolOptionsBarContainer::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (mPointerInside)
        return;
    mPointerInside = true;
    const bool autoHide = isAutoHideActive();
    if (autoHide)
        slideIn();
    setCursor(Qt::ArrowCursor);
    trackCoreViewMouse(true);
    if (mCoreView)
        mCoreView->enterToolbar();
    if (autoHide)
        mHideTimer.stop();
    if (mCoreView)
        mCoreView->setInToolbar(true);
}

void ELToolOptionsBarContainer::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (!mPointerInside)
        return;
    // Out past the right, left or top edge the pointer is gone for good.
    // Going down it is over the photo, where the view's mouse moves take
    // over.
    const QPoint pointer = pointerPos();
    const QRect rect = globalRect();
    if (pointer.x() >= rect.left() + rect.width() || pointer.x() < rect.left() || pointer.y() < rect.top())
        pointerLeftForGood();
    if (mCoreView)
        mCoreView->setInToolbar(false);
    mPointerInside = false;
}

void ELToolOptionsBarContainer::pointerLeftForGood()
{
    if (isAutoHideActive())
        mHideTimer.start();
    trackCoreViewMouse(false);
    if (mCoreView)
        mCoreView->leaveToolbar();
}

void ELToolOptionsBarContainer::onMouseMoveCoreView(QMouseEvent *event)
{
    if (!mCoreView || !event)
        return;
    const QPoint global = mCoreView->mapToGlobal(event->position().toPoint());
    if (globalRect().contains(global))
        return;
    pointerLeftForGood();
}

void ELToolOptionsBarContainer::onTimeOut()
{
    // A pointer back over the strip keeps the bar until it leaves again.
    if (globalRect().contains(pointerPos()))
        return;
    slideOut();
    trackCoreViewMouse(false);
    if (mCoreView)
        mCoreView->leaveToolbar();
}

void ELToolOptionsBarContainer::resizeEvent(QResizeEvent *event)
{
    mContents->setFixedWidth(width());
    QWidget::resizeEvent(event);
}

bool ELToolOptionsBarContainer::eventFilter(QObject *watched, QEvent *event)
{
    // A click on the bar's background must not reach the photo below.
    if (watched == mContents)
        return event->type() == QEvent::MouseButtonPress;
    return QWidget::eventFilter(watched, event);
}
