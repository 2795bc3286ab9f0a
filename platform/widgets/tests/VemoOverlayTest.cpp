// Controls laid over the photo: the heads-up look, the slide of a bar, and
// what the preview view learns about a bar the pointer is on.

#include "platform/widgets/VemoFrame.h"
#include "platform/widgets/VemoHUDOverlayStyle.h"
#include "platform/widgets/VemoSlideAnimation.h"
#include "platform/widgets/ZNCoreView.h"

#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

namespace {

TEST(VemoHUDOverlay, FramePanelIsTranslucentAndItsChildrenReadable)
{
    QWidget page;
    QPalette pagePalette = page.palette();
    pagePalette.setColor(QPalette::Window, QColor(255, 0, 0));
    pagePalette.setColor(QPalette::WindowText, QColor(0, 0, 0));
    page.setPalette(pagePalette);
    page.setAutoFillBackground(true);
    page.resize(200, 100);
    auto *frame = new VemoFrame(&page);
    frame->setGeometry(0, 0, 200, 40);
    auto *label = new QLabel(QStringLiteral("Size"), frame);
    EXPECT_FALSE(frame->hudOverlay());

    frame->setHudOverlay(true);
    EXPECT_TRUE(frame->hudOverlay());
    EXPECT_TRUE(frame->property("hudOverlay").toBool()) << "style sheets select on it";
    EXPECT_EQ(frame->palette().color(QPalette::Window), VemoHUDOverlayStyle::backgroundColor());
    EXPECT_LT(VemoHUDOverlayStyle::backgroundColor().alpha(), 255);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), VemoHUDOverlayStyle::textColor());
    EXPECT_EQ(label->palette().color(QPalette::Disabled, QPalette::WindowText),
              VemoHUDOverlayStyle::disabledTextColor());

    // Drawn, the panel darkens the red below it without hiding it.
    const QImage drawn = page.grab().toImage();
    const QColor overPanel = drawn.pixelColor(190, 30);
    const QColor besidePanel = drawn.pixelColor(190, 80);
    EXPECT_EQ(besidePanel, QColor(255, 0, 0));
    EXPECT_LT(overPanel.red(), 200);
    EXPECT_GT(overPanel.red(), overPanel.green() + 20);

    // Off, frame and label take the page's colours again and the frame no
    // longer paints a panel.
    frame->setHudOverlay(false);
    EXPECT_FALSE(frame->hudOverlay());
    EXPECT_EQ(frame->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    EXPECT_EQ(page.grab().toImage().pixelColor(190, 30), QColor(255, 0, 0));

    // The look does not depend on the palette it starts from, and turning
    // it on twice changes nothing.
    frame->setHudOverlay(true);
    const QPalette once = frame->palette();
    frame->setHudOverlay(true);
    EXPECT_EQ(frame->palette(), once);
    VemoHUDOverlayStyle::apply(nullptr, true);
    EXPECT_FALSE(VemoHUDOverlayStyle::isApplied(nullptr));
}

TEST(VemoSlideAnimation, SlidesFromWhereTheWidgetIs)
{
    QWidget parent;
    auto *bar = new QWidget(&parent);
    VemoSlideAnimation slide(bar, 200);
    EXPECT_EQ(slide.targetWidget(), bar);
    EXPECT_EQ(slide.duration(), 200);
    slide.place(QPoint(0, -36));
    EXPECT_EQ(bar->pos(), QPoint(0, -36));

    slide.slideTo(QPoint(0, 0));
    EXPECT_TRUE(slide.isSliding());
    slide.setCurrentTime(100);
    const QPoint halfway = bar->pos();
    EXPECT_GT(halfway.y(), -36);
    EXPECT_LT(halfway.y(), 0);

    // Reversed half-way, the bar goes back from where it stands.
    slide.slideTo(QPoint(0, -36));
    EXPECT_EQ(slide.startValue().toPoint(), halfway);
    EXPECT_EQ(bar->pos(), halfway);
    slide.finish();
    EXPECT_FALSE(slide.isSliding());
    EXPECT_EQ(bar->pos(), QPoint(0, -36));

    // Placing stops a slide under way; nothing moves afterwards.
    slide.slideTo(QPoint(0, 0));
    slide.place(QPoint(5, 5));
    EXPECT_FALSE(slide.isSliding());
    EXPECT_EQ(bar->pos(), QPoint(5, 5));
    slide.finish();
    EXPECT_EQ(bar->pos(), QPoint(5, 5));
}

TEST(ZNCoreViewToolbar, ReportsMovesAndTheBarThePointerIsOn)
{
    ZNCoreView view;
    view.resize(300, 200);
    QList<QPointF> moves;
    QObject::connect(&view, &ZNCoreView::mouseMove, [&](QMouseEvent *event) { moves.append(event->position()); });
    QList<bool> active;
    QObject::connect(&view, &ZNCoreView::toolbarActiveChanged, [&](bool on) { active.append(on); });

    // Moves without a button held come only with mouse tracking on.
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 50), view.mapToGlobal(QPointF(40, 50)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &move);
    EXPECT_TRUE(moves.isEmpty());
    view.setMouseTracking(true);
    QCoreApplication::sendEvent(&view, &move);
    EXPECT_EQ(moves, (QList<QPointF>{QPointF(40, 50)}));

    // Repeated calls report a change once.
    view.enterToolbar();
    view.enterToolbar();
    EXPECT_TRUE(view.isToolbarActive());
    view.setInToolbar(true);
    EXPECT_TRUE(view.isInToolbar());
    view.setInToolbar(false);
    view.leaveToolbar();
    view.leaveToolbar();
    EXPECT_FALSE(view.isToolbarActive());
    EXPECT_FALSE(view.isInToolbar());
    EXPECT_EQ(active, (QList<bool>{true, false}));
}

} // namespace
