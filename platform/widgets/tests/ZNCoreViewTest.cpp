// The preview view fits its image, or draws it at a fixed magnification,
// centred; its controller reads photo files into it.

#include "platform/widgets/ZNCoreView.h"
#include "platform/testing/WaitFor.h"
#include "platform/widgets/ZNCoreViewController.h"

#include <QtCore/QTemporaryDir>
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
