// The main view reports its visible region in image pixels and pans to a
// point; the navigator draws that region over the whole photo, and dragging
// it pans the main view.

#include "platform/widgets/VemoNavigatorLoupeControlsWidget.h"
#include "platform/widgets/ZNCoreView.h"
#include "platform/widgets/ZNCoreViewController.h"
#include "platform/widgets/ZNCoreViewControllerNav.h"

#include <QtCore/QDeadlineTimer>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

#include <functional>

namespace {

QImage photo(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

bool waitUntil(const std::function<bool()> &done, int ms = 2000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

void mouse(QWidget *target, QEvent::Type type, const QPointF &pos, Qt::MouseButtons buttons = Qt::LeftButton)
{
    QMouseEvent event(type, pos, target->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A main view (400 x 300) showing an 800 x 600 photo, and a navigator
// (200 x 150) wired to it the way the main window wires them.
class ViewAndNavigator : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mainView.resize(400, 300);
        mainView.show();
        main.setView(&mainView);
        QObject::connect(&main, &ZNCoreViewController::roiChangedRI,
                         [this](const QRectF &roi) { reported.append(roi); });
        navView.resize(200, 150);
        navView.show();
        nav.setView(&navView);
        nav.setViewMag(0.0);
        QObject::connect(&main, &ZNCoreViewController::roiChangedRI, &nav, &ZNCoreViewControllerNav::onROIChangedRI);
        QObject::connect(&nav, &ZNCoreViewControllerNav::viewCenterChangedRI, &main, &ZNCoreViewController::panToRI);
        mainView.setImage(photo(800, 600));
    }

    QWidget *overlay() const
    {
        const QList<QWidget *> children = navView.findChildren<QWidget *>();
        return children.isEmpty() ? nullptr : children.first();
    }

    ZNCoreView mainView;
    ZNCoreViewController main;
    ZNCoreView navView;
    ZNCoreViewControllerNav nav;
    QList<QRectF> reported;
};

TEST_F(ViewAndNavigator, MainViewReportsItsRegion)
{
    const struct
    {
        double mag;
        QPointF panTo;   // null: no pan
        QRectF region;
    } cases[] = {
        {0.0, QPointF(), QRectF(0, 0, 800, 600)},               // fitted: all of it
        {2.0, QPointF(), QRectF(300, 225, 200, 150)},           // zoomed about the middle
        {2.0, QPointF(50, 100), QRectF(0, 25, 200, 150)},       // pan stops at the left edge
        {2.0, QPointF(650, 400), QRectF(550, 325, 200, 150)},
        {2.0, QPointF(5000, 5000), QRectF(600, 450, 200, 150)}, // and at the far edge
        {1.0, QPointF(400, 300), QRectF(200, 150, 400, 300)},
        {0.0, QPointF(10, 10), QRectF(0, 0, 800, 600)},         // no pan while fitted
    };
    for (const auto &c : cases) {
        main.setViewMag(0.0);
        main.panToRI(QPointF(400, 300));
        main.setViewMag(c.mag);
        if (!c.panTo.isNull())
            main.panToRI(c.panTo);
        EXPECT_EQ(main.viewROI(), c.region) << "mag " << c.mag << " pan " << c.panTo.x();
        ASSERT_FALSE(reported.isEmpty());
        EXPECT_EQ(reported.last(), c.region) << "mag " << c.mag << " pan " << c.panTo.x();
    }

    // A resize shows more of the photo around the same middle.
    main.setViewMag(2.0);
    main.panToRI(QPointF(400, 300));
    mainView.resize(600, 300);
    QApplication::processEvents();
    EXPECT_EQ(reported.last(), QRectF(250, 225, 300, 150));
}

TEST_F(ViewAndNavigator, NavigatorRectangleFollowsTheMainRegion)
{
    // The navigator shows the whole photo (scaled to 200 x 150 here).
    EXPECT_EQ(navView.imageRect(), QRectF(0, 0, 200, 150));
    EXPECT_TRUE(nav.regionRect().isEmpty()); // whole photo visible: no rectangle

    main.setViewMag(2.0);
    EXPECT_EQ(nav.regionRI(), QRectF(300, 225, 200, 150));
    EXPECT_EQ(nav.regionRect(), QRectF(75, 56.25, 50, 37.5));
    main.panToRI(QPointF(100, 75));
    EXPECT_EQ(nav.regionRect(), QRectF(0, 0, 50, 37.5));

    // A new photo in the main view reaches the navigator.
    mainView.setImage(photo(300, 600));
    EXPECT_EQ(navView.image().size(), QSize(256, 512)); // kept small
    EXPECT_EQ(navView.imageRect(), QRectF(62.5, 0, 75, 150));
}

TEST_F(ViewAndNavigator, DraggingTheRectanglePansTheMainView)
{
    main.setViewMag(2.0);
    QWidget *area = overlay();
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(area->geometry(), navView.rect());

    // Grab the rectangle off its middle and drag it 20 px right, 10 px down.
    mouse(area, QEvent::MouseButtonPress, QPointF(90, 70));
    mouse(area, QEvent::MouseMove, QPointF(110, 80));
    EXPECT_EQ(main.viewROI(), QRectF(380, 265, 200, 150));
    EXPECT_EQ(nav.regionRect(), QRectF(95, 66.25, 50, 37.5));
    mouse(area, QEvent::MouseButtonRelease, QPointF(110, 80), Qt::NoButton);
    mouse(area, QEvent::MouseMove, QPointF(150, 120), Qt::NoButton); // released: no pan
    EXPECT_EQ(main.viewROI(), QRectF(380, 265, 200, 150));

    // Pressing beside the rectangle centres the main view there.
    mouse(area, QEvent::MouseButtonPress, QPointF(150, 40));
    EXPECT_EQ(main.viewROI().center(), QPointF(600, 160));
    mouse(area, QEvent::MouseButtonRelease, QPointF(150, 40), Qt::NoButton);

    // Fitted, there is nothing to drag.
    main.setViewMag(0.0);
    QList<QPointF> centres;
    QObject::connect(&nav, &ZNCoreViewControllerNav::viewCenterChangedRI,
                     [&](const QPointF &p) { centres.append(p); });
    mouse(area, QEvent::MouseButtonPress, QPointF(20, 20));
    mouse(area, QEvent::MouseMove, QPointF(60, 60));
    EXPECT_TRUE(centres.isEmpty());
}

TEST_F(ViewAndNavigator, WheelZoomKeepsThePointUnderThePointer)
{
    main.setViewMag(1.0);
    const QPointF pointer(300, 100);
    const QPointF before = mainView.viewToImage(pointer);
    auto wheel = [&](int delta) {
        QWheelEvent event(pointer, mainView.mapToGlobal(pointer), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&mainView, &event);
    };
    wheel(120);
    EXPECT_DOUBLE_EQ(main.viewMag(), 1.0); // gestures are off until enabled
    main.enableGestures();
    wheel(120);
    EXPECT_GT(main.viewMag(), 1.1);
    EXPECT_NEAR(mainView.viewToImage(pointer).x(), before.x(), 1e-6);
    EXPECT_NEAR(mainView.viewToImage(pointer).y(), before.y(), 1e-6);
    // Zooming out past the fitting scale fits.
    for (int i = 0; i < 20; ++i)
        wheel(-120);
    EXPECT_EQ(main.viewMag(), 0.0);
    EXPECT_EQ(main.viewROI(), QRectF(0, 0, 800, 600));
}

TEST(ZNCoreViewController, QualityAndSettingsReachTheView)
{
    ZNCoreView view;
    ZNCoreViewController controller;
    controller.setPreviewQuality(1);
    controller.setView(&view);
    EXPECT_FALSE(view.smoothScaling());
    controller.setPreviewQuality(2);
    EXPECT_TRUE(view.smoothScaling());
    // Released without a Qt parent, the controller deletes itself.
    auto *owned = new ZNCoreViewController;
    QPointer<ZNCoreViewController> watch(owned);
    owned->AddRef();
    EXPECT_EQ(owned->Release(), 1);
    EXPECT_EQ(owned->Release(), 0);
    EXPECT_TRUE(watch.isNull());
}

TEST(VemoNavigatorLoupeControlsWidget, FollowsTheMainViewUntilTheAppQuits)
{
    VemoNavigatorLoupeControlsWidget::shutdownAppQuit(); // no loupe yet: harmless
    VemoNavigatorLoupeControlsWidget::resetForTesting();

    ZNCoreView mainView;
    mainView.resize(400, 300);
    ZNCoreViewController main;
    main.setView(&mainView);
    mainView.setImage(photo(800, 600));
    ZNCoreViewControllerNav nav;

    VemoNavigatorLoupeControlsWidget loupe;
    EXPECT_EQ(loupe.init(&main, nullptr), 1026);
    ASSERT_EQ(loupe.init(&main, &nav), 0);
    EXPECT_EQ(nav.view(), loupe.navigatorView());
    EXPECT_EQ(loupe.navigatorView()->image().size(), QSize(512, 384)); // the photo, scaled down
    EXPECT_EQ(loupe.magnificationText(), QStringLiteral("Fit"));

    main.setViewMag(2.0);
    EXPECT_TRUE(loupe.isRefreshPending());
    EXPECT_EQ(nav.regionRI(), QRectF(300, 225, 200, 150));
    auto *label = loupe.findChild<QLabel *>(QStringLiteral("magnificationLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(waitUntil([&] { return label->text() == QStringLiteral("200%"); }));

    main.setViewMag(3.0);
    ASSERT_TRUE(loupe.isRefreshPending());
    VemoNavigatorLoupeControlsWidget::shutdownAppQuit();
    EXPECT_FALSE(loupe.isRefreshPending());
    main.setViewMag(4.0);
    EXPECT_FALSE(loupe.isRefreshPending());
    VemoNavigatorLoupeControlsWidget::resetForTesting();
}

} // namespace
