// The preview view fits its image, or draws it at a fixed magnification,
// centred; its controller reads photo files into it.

#include "platform/widgets/ZNCoreView.h"
#include "platform/testing/WaitFor.h"
#include "platform/widgets/ZNCoreViewController.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>
#include <QtGui/QMouseEvent>
#include <gtest/gtest.h>

TEST(ZNCoreView, FitsAndZoomsCentred)
{
    ZNCoreView view;
    view.resize(400, 300);
    EXPECT_TRUE(view.imageRect().isNull());
    view.setImage(QImage(800, 400, QImage::Format_RGB32));
    EXPECT_EQ(view.imageRect(), QRectF(0, 50, 400, 200));
    view.setImage(QImage(100, 300, QImage::Format_RGB32));
    EXPECT_EQ(view.imageRect(), QRectF(150, 0, 100, 300));
    view.setZoom(2.0);
    EXPECT_EQ(view.imageRect(), QRectF(100, -150, 200, 600));
}

// A left drag moves the image with the pointer (at 2x, 100 view pixels are
// 50 image pixels) and stops at the image's edge; a view whose tool takes
// the mouse does not pan.
TEST(ZNCoreView, DragPansTheImage)
{
    struct Case {
        const char *name;
        bool panByDrag;
        QPoint to;
        QPointF center;
    } cases[] = {
        {"drag left", true, QPoint(100, 150), QPointF(450, 300)},
        {"drag past the edge", true, QPoint(1200, 150), QPointF(100, 300)},
        {"tool takes the mouse", false, QPoint(100, 150), QPointF(400, 300)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ZNCoreView view;
        view.resize(400, 300);
        view.setImage(QImage(800, 600, QImage::Format_RGB32));
        view.setZoom(2.0);
        view.setPanByDrag(c.panByDrag);
        int changes = 0;
        QObject::connect(&view, &ZNCoreView::viewChanged, [&] { ++changes; });
        const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent event(type, QPointF(at), view.mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
            QCoreApplication::sendEvent(&view, &event);
        };
        send(QEvent::MouseButtonPress, QPoint(200, 150), Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, c.to, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, c.to, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(view.center(), c.center);
        EXPECT_EQ(changes > 0, c.center != QPointF(400, 300));
        EXPECT_FALSE(view.isPanning());
    }
}

TEST(ZNCoreViewController, ShowsReadablePhotosOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath(QStringLiteral("p.png"));
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(good));

    ZNCoreView view;
    ZNCoreViewController controller;
    controller.setView(&view);
    controller.setBackgroundColor(Qt::blue);
    EXPECT_EQ(view.backgroundColor(), QColor(Qt::blue));
    controller.setZoom(3.0);
    view.resize(200, 100);
    EXPECT_EQ(controller.showImageFile(good), 0);
    EXPECT_EQ(view.imageSize(), QSize(64, 32));
    EXPECT_EQ(view.zoom(), 0.0); // a new photo starts fitted
    // The photo comes back through its stack and the display profile: red
    // stays red.
    ASSERT_TRUE(hdWaitFor([&] { return controller.shownRenderCount() > 0; }));
    ASSERT_FALSE(view.patch().isNull());
    const QColor shown = view.patch().pixelColor(view.patch().width() / 2, view.patch().height() / 2);
    EXPECT_GE(shown.red(), 253);
    EXPECT_LE(shown.green(), 2);
    EXPECT_LE(shown.blue(), 2);
    EXPECT_EQ(controller.showImageFile(dir.filePath(QStringLiteral("missing.jpg"))), 1059);
    EXPECT_EQ(view.imageSize(), QSize(64, 32));
}
