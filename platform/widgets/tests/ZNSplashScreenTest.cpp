#include "platform/widgets/ZNSplashScreen.h"

#include "platform/corefoundation/CFString.h"

#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

namespace {

// The count of pixels that differ from the top-left corner within a band.
int paintedPixels(const QImage &image, int top, int bottom)
{
    const QRgb corner = image.pixel(0, 0);
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAbs(qGray(image.pixel(x, y)) - qGray(corner)) > 60;
    return count;
}

TEST(ZNSplashScreen, DrawsNameAndEditionWord)
{
    const QImage plain = ZNSplashScreen::renderPixmap("Hushdesk", QString()).toImage();
    const QImage edition = ZNSplashScreen::renderPixmap("Hushdesk", "Apex").toImage();
    ASSERT_EQ(plain.size(), QSize(560, 320));
    EXPECT_GT(paintedPixels(plain, 100, 170), 50);     // the name
    EXPECT_EQ(paintedPixels(plain, 186, 216), 0);      // no edition line
    EXPECT_GT(paintedPixels(edition, 186, 216), 20);   // the edition word

    const QImage hiDpi = ZNSplashScreen::renderPixmap("Hushdesk", QString(), 2.0).toImage();
    EXPECT_EQ(hiDpi.size(), QSize(1120, 640));
}

TEST(ZNSplashScreen, TakesTheNameAsReferenceCountedString)
{
    ZNSplashScreen splash(CFSTR("Hushdesk"), nullptr, "Apex");
    EXPECT_EQ(splash.productName(), "Hushdesk");
    EXPECT_EQ(splash.editionWord(), "Apex");
    EXPECT_FALSE(splash.pixmap().isNull());
}

TEST(ZNSplashScreen, ClickClosesOnlyWhenUserCloseable)
{
    auto click = [](QWidget *w) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), w->mapToGlobal(QPointF(10, 10)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
    };
    ZNSplashScreen splash(QString("Hushdesk"), nullptr, QString());
    splash.setUserCloseable(false);
    splash.show();
    click(&splash);
    EXPECT_TRUE(splash.isVisible());
    splash.setUserCloseable(true);
    click(&splash);
    EXPECT_FALSE(splash.isVisible());
}

TEST(ZNSplashScreen, DestroyWhenHiddenDeletesItself)
{
    QPointer<ZNSplashScreen> splash = new ZNSplashScreen(QString("Hushdesk"), nullptr, QString());
    splash->destroyWhenHidden();
    splash->show();
    splash->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(splash.isNull());
}

} // namespace
