// A real photo goes the whole way: file, stack document, render graph,
// pixel job, display profile, view. It is drawn at 100 % as the file holds
// it, and split with a bundle that the "before" half leaves out.
//
// With HD_VIEW_SHOTS set to a folder, the view's pictures are saved there
// (fit.png, 100.png, split.png) for a person to look at.

#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackBundleDenoiseAI.h"
#include "platform/testing/WaitFor.h"
#include "platform/widgets/ZNCoreView.h"
#include "platform/widgets/ZNCoreViewController.h"
#include "platform/widgets/ZNCoreViewControllerNav.h"

// The inverting test renderer of the stack-render tests.
#include "../../qtcore/tests/render/ZNCoreStackRenderSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

const QString kPhoto = QStringLiteral(HD_TESTDATA_DIR "/photos/kodak_kodim23_parrots.png");

void saveShot(ZNCoreView &view, const char *name)
{
    const char *dir = std::getenv("HD_VIEW_SHOTS");
    if (dir && *dir)
        view.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name)));
}

bool renderedAgain(ZNCoreViewController &controller)
{
    const int shown = controller.shownRenderCount();
    return hdWaitFor([&] { return controller.shownRenderCount() > shown && !controller.isRendering(); });
}

// The largest difference of the three colour components between what the
// view draws at a view point and the photo's pixel under it.
int differenceAt(const QImage &drawn, const ZNCoreView &view, const QImage &photo, const QPoint &pixel, bool inverted)
{
    const QPointF at = view.imageToView(QPointF(pixel) + QPointF(0.5, 0.5));
    const QColor shown = drawn.pixelColor(int(std::floor(at.x())), int(std::floor(at.y())));
    QColor expected = photo.pixelColor(pixel);
    if (inverted)
        expected = QColor(255 - expected.red(), 255 - expected.green(), 255 - expected.blue());
    return std::max({std::abs(shown.red() - expected.red()), std::abs(shown.green() - expected.green()),
                     std::abs(shown.blue() - expected.blue())});
}

} // namespace

TEST(ZNCoreViewDocument, ShowsAPhotosStackAtFullSizeAndSplit)
{
    if (!QFileInfo::exists(kPhoto))
        GTEST_SKIP() << "no sample photos";
    const QImage photo = QImage(kPhoto).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(photo.isNull());
    const ScopedInvertRenderers invert({QString::fromLatin1(PCModel::kItemDenoiseAI)});

    ZNCoreView view;
    view.resize(640, 400);
    ZNCoreViewController controller;
    controller.setView(&view);
    // The navigator follows the main view and shows the same document.
    ZNCoreView navView;
    navView.resize(160, 120);
    ZNCoreViewControllerNav navigator;
    navigator.setView(&navView);
    QObject::connect(&controller, &ZNCoreViewController::roiChangedRI, &navigator,
                     &ZNCoreViewControllerNav::onROIChangedRI);
    ASSERT_EQ(controller.showImageFile(kPhoto), 0);
    auto *doc = dynamic_cast<PCStackDocCtrlr *>(controller.dataProvider());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(view.imageSize(), photo.size());
    ASSERT_TRUE(hdWaitFor([&] { return controller.shownRenderCount() > 0 && !controller.isRendering(); }));
    saveShot(view, "fit.png");
    EXPECT_EQ(navigator.dataProvider(), controller.dataProvider());
    EXPECT_TRUE(hdWaitFor([&] { return navigator.shownRenderCount() > 0; }));
    EXPECT_EQ(navView.imageSize(), photo.size());

    // At 100 % every drawn pixel is the file's, through the working space
    // and back to the display's sRGB.
    controller.zoomToMag(1.0);
    ASSERT_TRUE(renderedAgain(controller));
    QImage drawn = view.grab().toImage();
    saveShot(view, "100.png");
    // A grid over the visible part: a shift of one pixel, a blur or a wrong
    // profile shows at the photo's edges and colours.
    const QRect visible = view.visibleImageRect().toAlignedRect();
    int worst = 0;
    QPoint worstAt;
    for (int y = visible.top() + 1; y < visible.bottom() - 1; y += 5) {
        for (int x = visible.left() + 1; x < visible.right() - 1; x += 5) {
            const int difference = differenceAt(drawn, view, photo, QPoint(x, y), false);
            if (difference > worst) {
                worst = difference;
                worstAt = QPoint(x, y);
            }
        }
    }
    EXPECT_LE(worst, 2) << "at " << worstAt.x() << "," << worstAt.y();

    // The noise reduction (an inverting stand-in) on, split left and right:
    // the left half is the photo before it, the right half after.
    PCStackCtrlr *stack = doc->targetStackCtrlr();
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(stack->setNodeEnabled(stack->denoiseAIBundle(), true), 0);
    controller.zoomToFit();
    controller.setDisplayMode(kZNCoreViewDisplaySplitH);
    controller.setNeedsImage();
    ASSERT_TRUE(renderedAgain(controller));
    drawn = view.grab().toImage();
    saveShot(view, "split.png");
    // Fitted, the drawn pixels are averages: compare flat spots of the photo
    // (its top corners, dark and out of focus) within a wider margin.
    const QRectF image = view.imageRect();
    const QPoint leftSpot = view.viewToImage(image.topLeft() + QPointF(image.width() * 0.1, image.height() * 0.1)).toPoint();
    const QPoint rightSpot = view.viewToImage(image.topRight() + QPointF(-image.width() * 0.1, image.height() * 0.1)).toPoint();
    EXPECT_LE(differenceAt(drawn, view, photo, leftSpot, false), 12) << "before: the photo";
    EXPECT_LE(differenceAt(drawn, view, photo, rightSpot, true), 12) << "after: inverted";
    EXPECT_GE(differenceAt(drawn, view, photo, rightSpot, false), 60) << "the after half is not the photo";
}
