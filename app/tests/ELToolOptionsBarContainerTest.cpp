// The tool options bar container: where it places itself around the preview
// view, when the bar shows, and how it follows the pointer.

#include "app/settings/ELSettings.h"
#include "app/tests/ELGuiAppFixture.h"
#include "app/widgets/ELToolOptionsBarContainer.h"
#include "platform/widgets/VemoFrame.h"
#include "platform/widgets/VemoSlideAnimation.h"
#include "platform/widgets/VemoStackedWidget.h"
#include "platform/widgets/ZNCoreView.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QEnterEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QFrame>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

// Short enough to keep the tests quick, long enough that a test can act
// before it runs out.
constexpr int kTestHideDelayMs = 150;

// Counts the mouse presses that reach a widget.
class PressCounter : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        return false;
    }
    int presses = 0;
};

// The container with the pointer where the test says.
class TestContainer : public ELToolOptionsBarContainer
{
public:
    QPoint pointer{-1000, -1000};

protected:
    QPoint pointerPos() const override { return pointer; }
};

// A window laid out like the main window's preview page: a page whose
// vertical layout holds the preview view.
class ToolOptionsBar : public ELGuiAppFixture
{
protected:
    void SetUp() override
    {
        ELGuiAppFixture::SetUp();
        settings = ELSettings::sharedInstance();
        ASSERT_NE(settings, nullptr);
        savedAutoHide = settings->autoHideToolOptionsBar2();
        setAutoHideSetting(false);

        window = std::make_unique<QWidget>();
        window->setGeometry(100, 100, 600, 400);
        auto *windowLayout = new QVBoxLayout(window.get());
        page = new QWidget;
        windowLayout->addWidget(page);
        pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        view = new ZNCoreView(page);
        pageLayout->addWidget(view);
        container = new TestContainer;
        container->setHideDelay(kTestHideDelayMs);
    }
    void TearDown() override
    {
        window.reset();
        delete container.data();
        settings->setAutoHideToolOptionsBar2(savedAutoHide);
        ELGuiAppFixture::TearDown();
    }

    void setAutoHideSetting(bool on) { settings->setAutoHideToolOptionsBar2(on); }

    // Attaches and shows the window with the edit page current.
    void attachAndShowEditPage()
    {
        container->attachToCoreView(view);
        container->showEditPage();
        window->show();
        QCoreApplication::processEvents();
    }

    bool isOverlay() const
    {
        auto *viewLayout = qobject_cast<QStackedLayout *>(view->layout());
        return container->parentWidget() == view && viewLayout && viewLayout->indexOf(container) == 0;
    }
    bool isDockedAbove() const
    {
        return container->parentWidget() == page && pageLayout->indexOf(container) == 0 &&
               pageLayout->indexOf(view) == 1;
    }
    bool hud() const { return container->barFrame()->hudOverlay(); }
    QPoint barPos() const { return container->barFrame()->pos(); }
    // Where a running slide ends, taken there at once: animations of this
    // process may not tick once an earlier test's application object went
    // with one still running.
    QPoint slideEnd() const
    {
        auto *slide = container->findChild<VemoSlideAnimation *>();
        if (slide && slide->isSliding()) {
            EXPECT_EQ(slide->duration(), 150);
            slide->finish();
        }
        return barPos();
    }

    // The pointer is where the test puts it; the events it causes are sent
    // by the test.
    void pointTo(const QPoint &global) { container->pointer = global; }
    void enterBar()
    {
        const QPoint local(10, 10);
        pointTo(container->mapToGlobal(local));
        QEnterEvent enter(local, local, QPointF(container->pointer));
        QCoreApplication::sendEvent(container, &enter);
    }
    void leaveBarTo(const QPoint &global)
    {
        pointTo(global);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(container, &leave);
    }
    void moveInView(const QPoint &local)
    {
        pointTo(view->mapToGlobal(local));
        QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(container->pointer), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(view, &move);
    }

    ELSettings *settings = nullptr;
    bool savedAutoHide = false;
    std::unique_ptr<QWidget> window;
    QWidget *page = nullptr;
    QVBoxLayout *pageLayout = nullptr;
    ZNCoreView *view = nullptr;
    QPointer<TestContainer> container;
};

TEST_F(ToolOptionsBar, AttachingPlacesTheContainerByTheSetting)
{
    struct Case {
        bool autoHide;
        bool overlay;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.autoHide);
        TearDown();
        SetUp();
        setAutoHideSetting(c.autoHide);
        container->attachToCoreView(view);
        EXPECT_EQ(isOverlay(), c.overlay);
        EXPECT_EQ(isDockedAbove(), !c.overlay);
        EXPECT_EQ(hud(), c.overlay);
        // The view keeps its place in the page.
        EXPECT_EQ(view->parentWidget(), page);
        EXPECT_GE(pageLayout->indexOf(view), 0);
        // The browse page is current: nothing shows yet.
        EXPECT_TRUE(container->isHidden());
    }
}

TEST_F(ToolOptionsBar, SwitchingAutoHideMovesTheContainerAndStoresTheSetting)
{
    attachAndShowEditPage();
    ASSERT_TRUE(isDockedAbove());

    container->setAutoHide(true);
    EXPECT_TRUE(isOverlay());
    EXPECT_TRUE(hud());
    EXPECT_TRUE(settings->autoHideToolOptionsBar2());
    EXPECT_TRUE(container->isAutoHideActive());
    EXPECT_FALSE(container->isBarAtShownPosition());
    EXPECT_EQ(slideEnd(), QPoint(0, -36));

    container->setAutoHide(false);
    EXPECT_TRUE(isDockedAbove());
    EXPECT_FALSE(hud());
    EXPECT_FALSE(settings->autoHideToolOptionsBar2());
    EXPECT_TRUE(container->isBarAtShownPosition());
    EXPECT_EQ(slideEnd(), QPoint(0, 0));

    // The value it already has changes nothing, not even the bar.
    container->barFrame()->move(5, 5);
    container->setAutoHide(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(barPos(), QPoint(5, 5));
    EXPECT_TRUE(isDockedAbove());
}

TEST_F(ToolOptionsBar, DockingOverridesAutoHideAtOnce)
{
    setAutoHideSetting(true);
    attachAndShowEditPage();
    ASSERT_TRUE(isOverlay());

    container->setDocked(true);
    EXPECT_TRUE(isDockedAbove());
    EXPECT_FALSE(container->isAutoHideActive());
    EXPECT_TRUE(container->isBarAtShownPosition());
    EXPECT_EQ(barPos(), QPoint(0, 0));
    EXPECT_TRUE(container->barFrame()->isVisibleTo(container));

    // Undocked with the setting on, the bar goes at once, without sliding.
    container->setDocked(false);
    EXPECT_TRUE(isOverlay());
    EXPECT_FALSE(container->isBarAtShownPosition());
    EXPECT_EQ(barPos(), QPoint(0, -36));
    EXPECT_FALSE(container->barFrame()->isVisibleTo(container));
}

TEST_F(ToolOptionsBar, BarWantedCountsOnlyUnderAutoHideAndNeverOnTheBrowsePage)
{
    struct Case {
        bool autoHide;
        bool docked;
        ELToolOptionsBarContainer::Page page;
        bool wanted;
        bool visible;
    };
    using C = ELToolOptionsBarContainer;
    const Case cases[] = {
        {true, false, C::kEditPage, false, false},  {true, false, C::kEditPage, true, true},
        {true, false, C::kResizePage, false, false}, {false, false, C::kEditPage, false, true},
        {true, true, C::kEditPage, false, true},     {true, false, C::kBrowsePage, true, false},
        {false, false, C::kBrowsePage, true, false}, {true, true, C::kBrowsePage, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.autoHide << c.docked << c.page << c.wanted);
        TearDown();
        SetUp();
        setAutoHideSetting(c.autoHide);
        attachAndShowEditPage();
        container->setDocked(c.docked);
        if (c.page == C::kBrowsePage)
            container->showBrowsePage();
        else if (c.page == C::kResizePage)
            container->showResizePage();
        container->setBarShown(c.wanted);
        EXPECT_EQ(container->currentPage(), c.page);
        EXPECT_EQ(container->isVisible(), c.visible);
    }
}

TEST_F(ToolOptionsBar, PageStacksAreDistinctAndSitInTheirPages)
{
    using C = ELToolOptionsBarContainer;
    QList<QStackedWidget *> seen;
    for (C::Page page : {C::kBrowsePage, C::kEditPage, C::kResizePage}) {
        QStackedWidget *nested = container->nestedToolsStack(page);
        QStackedWidget *options = container->toolOptionsStack(page);
        ASSERT_NE(nested, nullptr);
        ASSERT_NE(options, nullptr);
        EXPECT_FALSE(seen.contains(nested) || seen.contains(options));
        seen << nested << options;
        EXPECT_EQ(nested->parentWidget(), options->parentWidget());
    }
    // A tool's options widget shows on its page once that page is current.
    auto *options = new QWidget;
    container->toolOptionsStack(C::kEditPage)->addWidget(options);
    attachAndShowEditPage();
    EXPECT_TRUE(options->isVisible());
    container->showResizePage();
    EXPECT_FALSE(options->isVisible());
}

TEST_F(ToolOptionsBar, PointerSlidesTheBarInAndTheTimerSlidesItOut)
{
    EXPECT_EQ(ELToolOptionsBarContainer().hideDelay(), 2000) << "the program's delay";
    setAutoHideSetting(true);
    attachAndShowEditPage();
    ASSERT_TRUE(isOverlay());
    EXPECT_FALSE(container->isBarAtShownPosition());
    ASSERT_FALSE(view->hasMouseTracking());

    enterBar();
    EXPECT_TRUE(container->isBarAtShownPosition());
    EXPECT_EQ(slideEnd(), QPoint(0, 0));
    EXPECT_TRUE(view->isToolbarActive());
    EXPECT_TRUE(view->isInToolbar());

    // Down into the photo: off the strip, but still tracked through the
    // view's moves, which need mouse tracking.
    leaveBarTo(view->mapToGlobal(QPoint(50, 200)));
    EXPECT_FALSE(view->isInToolbar());
    EXPECT_TRUE(view->isToolbarActive());
    EXPECT_TRUE(view->hasMouseTracking());
    QElapsedTimer sinceLeft;
    sinceLeft.start();
    moveInView(QPoint(50, 200));
    EXPECT_FALSE(view->isToolbarActive());
    EXPECT_FALSE(view->hasMouseTracking()) << "the view's own setting comes back";
    EXPECT_TRUE(container->isBarAtShownPosition());

    // The bar goes once the delay after the final leave is over (timers
    // may fire a little early).
    EXPECT_TRUE(waitFor([&] { return !container->isBarAtShownPosition(); }, 3000));
    EXPECT_GE(sinceLeft.elapsed(), kTestHideDelayMs * 9 / 10);
    EXPECT_EQ(slideEnd(), QPoint(0, -36));
}

TEST_F(ToolOptionsBar, PointerBackOverTheStripKeepsTheBar)
{
    setAutoHideSetting(true);
    attachAndShowEditPage();
    enterBar();
    leaveBarTo(container->mapToGlobal(QPoint(container->width() + 5, 10)));
    EXPECT_FALSE(view->isToolbarActive());

    // Back before the timer fires: entering stops it. Then down onto the
    // photo, where the pointer rests: no final leave yet, so the bar stays.
    enterBar();
    leaveBarTo(view->mapToGlobal(QPoint(50, 200)));
    EXPECT_FALSE(waitFor([&] { return !container->isBarAtShownPosition(); }, 2 * kTestHideDelayMs));

    // Up again onto the strip.
    enterBar();
    pointTo(container->mapToGlobal(QPoint(20, 20)));

    // A timer firing while the pointer is over the strip leaves the bar.
    container->onTimeOut();
    EXPECT_TRUE(container->isBarAtShownPosition());
    EXPECT_TRUE(view->isToolbarActive());

    // A move in the view that is still inside the strip is no leave.
    moveInView(view->mapFromGlobal(container->mapToGlobal(QPoint(30, 10))));
    EXPECT_TRUE(view->isToolbarActive());
}

TEST_F(ToolOptionsBar, LeavingSidewaysOrUpIsFinalButDownIsNot)
{
    struct Case {
        const char *name;
        QPoint offset;   // from the container's top-left
        bool final;
    };
    attachAndShowEditPage();
    const int w = container->width();
    const Case cases[] = {
        {"right", QPoint(w + 3, 10), true},
        {"left", QPoint(-3, 10), true},
        {"up", QPoint(20, -3), true},
        {"down", QPoint(20, 40), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        enterBar();
        leaveBarTo(container->mapToGlobal(c.offset));
        EXPECT_EQ(view->isToolbarActive(), !c.final);
        EXPECT_FALSE(view->isInToolbar());
        // Out of the strip for good before the next case.
        moveInView(QPoint(5, 300));
        EXPECT_FALSE(view->isToolbarActive());
    }
}

TEST_F(ToolOptionsBar, ClickOnTheBarBackgroundDoesNotReachThePhoto)
{
    setAutoHideSetting(true);
    attachAndShowEditPage();
    ASSERT_TRUE(isOverlay());
    PressCounter counter;
    view->installEventFilter(&counter);

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(container->barFrame()->mapToGlobal(QPoint(5, 5))),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(container->barFrame(), &press);
    EXPECT_EQ(counter.presses, 0);

    QMouseEvent onView(QEvent::MouseButtonPress, QPointF(5, 200), QPointF(view->mapToGlobal(QPoint(5, 200))),
                       Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &onView);
    EXPECT_EQ(counter.presses, 1);
}

TEST_F(ToolOptionsBar, BarFrameTakesTheContainersWidth)
{
    attachAndShowEditPage();
    window->resize(800, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(container->barFrame()->width(), container->width());
    EXPECT_EQ(container->height(), 36);
    EXPECT_EQ(container->barFrame()->height(), 36);
}

} // namespace
