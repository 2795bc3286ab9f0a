// Window-level pieces: the display-profile watcher, the full-screen toggle,
// the panel arrow button and the mask thumbnail.

#include "platform/widgets/VemoDoubleArrowButton.h"
#include "platform/widgets/VemoMainWindow.h"
#include "platform/widgets/VemoMaskPreviewWidget.h"
#include "platform/widgets/VemoMenuBar.h"
#include "platform/widgets/VemoScrollArea.h"
#include "platform/widgets/VemoWidgetDisplayInfo.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

namespace {

// Names the screens by their place in the application's list, so that the
// offscreen platform's one unnamed screen has a name of its own.
class NumberedDisplayInfo : public VemoWidgetDisplayInfo
{
public:
    explicit NumberedDisplayInfo(QWidget *window)
        : VemoWidgetDisplayInfo(window)
    {
        resetToCurrentScreen();
    }

protected:
    QString profileNameFor(const QScreen *screen) const override
    {
        return screen ? QStringLiteral("Display %1").arg(QGuiApplication::screens().indexOf(screen) + 1)
                      : VemoWidgetDisplayInfo::profileNameFor(nullptr);
    }
};

TEST(VemoWidgetDisplayInfo, NamesTheScreenAndReportsChanges)
{
    QScreen *primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    QWidget window;
    auto *info = new NumberedDisplayInfo(&window);
    EXPECT_EQ(info->parent(), &window);
    EXPECT_EQ(info->displayProfileName(), QStringLiteral("Display 1"));

    QStringList reported;
    QObject::connect(info, &VemoWidgetDisplayInfo::displayProfileNameChanged,
                     [&](const QString &name) { reported.append(name); });
    window.show();
    window.move(40, 40); // same screen: nothing to report
    QApplication::processEvents();
    EXPECT_TRUE(reported.isEmpty());

    // The platform tells of screen changes through the native window.
    ASSERT_NE(window.windowHandle(), nullptr);
    emit window.windowHandle()->screenChanged(nullptr);
    emit window.windowHandle()->screenChanged(nullptr);
    emit window.windowHandle()->screenChanged(primary);
    EXPECT_EQ(reported, QStringList({QStringLiteral("sRGB IEC61966-2.1"), QStringLiteral("Display 1")}));
    EXPECT_EQ(info->screen(), primary);

    // The plain watcher names the screen, or the standard profile when the
    // screen has no name or there is none.
    VemoWidgetDisplayInfo plain(&window);
    EXPECT_EQ(plain.displayProfileName(), primary->name().isEmpty() ? QStringLiteral("sRGB IEC61966-2.1")
                                                                     : primary->name());
    VemoWidgetDisplayInfo nowhere(nullptr);
    EXPECT_EQ(nowhere.displayProfileName(), QStringLiteral("sRGB IEC61966-2.1"));
}

TEST(VemoMainWindow, FullScreenTogglesBackToTheEarlierState)
{
    for (const Qt::WindowState start : {Qt::WindowNoState, Qt::WindowMaximized}) {
        VemoMainWindow window;
        window.setWindowState(start);
        window.show();
        window.toggleFullScreen();
        EXPECT_TRUE(window.windowState() & Qt::WindowFullScreen);
        window.toggleFullScreen();
        EXPECT_EQ(window.windowState(), Qt::WindowStates(start));
    }
}

TEST(VemoDoubleArrowButton, KeepsItsStateAndClicks)
{
    VemoDoubleArrowButton button;
    int clicks = 0;
    QObject::connect(&button, &VemoDoubleArrowButton::clicked, [&] { ++clicks; });
    EXPECT_TRUE(button.arrowState());
    button.resize(button.sizeHint());
    const QImage left = button.grab().toImage();
    button.setArrowState(false);
    EXPECT_FALSE(button.arrowState());
    EXPECT_NE(button.grab().toImage(), left); // the arrows turned round
    button.click();
    EXPECT_EQ(clicks, 1);
}

TEST(VemoMaskPreviewWidget, DrawsTheMaskAsChosen)
{
    VemoMaskPreviewWidget widget;
    EXPECT_TRUE(widget.renderedPreview().isNull()); // no mask yet
    QImage mask(2, 1, QImage::Format_Grayscale8);
    mask.setPixelColor(0, 0, Qt::white); // selected
    mask.setPixelColor(1, 0, Qt::black); // not selected
    // The API takes grey values through any format.
    widget.setMask(mask.convertToFormat(QImage::Format_RGB32));
    QImage photo(2, 1, QImage::Format_RGB32);
    photo.fill(QColor(0, 200, 0));
    widget.setPhoto(photo);

    QList<quint32> notices;
    QObject::connect(&widget, &VemoMaskPreviewWidget::maskingOverlayTypeChanged,
                     [&](quint32 type) { notices.append(type); });
    const struct
    {
        quint32 type;
        QColor selected;
        QColor unselected;
    } cases[] = {
        {VemoMaskPreviewWidget::kOverlayGray, QColor(255, 255, 255), QColor(0, 0, 0)},
        {VemoMaskPreviewWidget::kOverlaySolid, QColor(0, 200, 0), QColor(255, 0, 0)},
        {VemoMaskPreviewWidget::kOverlayRubylith, QColor(0, 200, 0), QColor(127, 100, 0)},
        {0x12345678, QColor(255, 255, 255), QColor(0, 0, 0)}, // unknown: grey
    };
    for (const auto &c : cases) {
        widget.setMaskingOverlayType(c.type, true);
        const QImage shown = widget.renderedPreview();
        EXPECT_EQ(shown.pixelColor(0, 0), c.selected) << std::hex << c.type;
        EXPECT_EQ(shown.pixelColor(1, 0), c.unselected) << std::hex << c.type;
    }
    EXPECT_EQ(notices, QList<quint32>({VemoMaskPreviewWidget::kOverlaySolid, VemoMaskPreviewWidget::kOverlayRubylith,
                                       VemoMaskPreviewWidget::kOverlayGray}));
    widget.setMaskingOverlayType(VemoMaskPreviewWidget::kOverlaySolid, false);
    EXPECT_EQ(notices.size(), 3);

    widget.setMaskVisible(false);
    EXPECT_TRUE(widget.renderedPreview().isNull());
}

TEST(VemoScrollArea, ContentFollowsTheWidthAndTheMenuBarStaysInTheWindow)
{
    VemoScrollArea area;
    EXPECT_TRUE(area.widgetResizable());
    auto *content = new QWidget;
    content->setMinimumHeight(1000);
    area.setWidget(content);
    area.resize(200, 300);
    area.show();
    QApplication::processEvents();
    EXPECT_EQ(content->width(), area.viewport()->width());

    VemoMainWindow window;
    auto *bar = new VemoMenuBar(&window);
    window.setMenuBar(bar);
    EXPECT_FALSE(bar->isNativeMenuBar());
    EXPECT_EQ(window.menuBar(), bar);
}

} // namespace
