// The main window's form on a plain window: the objects that other code
// finds by name, and the panel limits of the centre splitter.

#include "app/mainwindow/ELMainWindowUi.h"
#include "app/tests/ELTestArgv.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>

#include <gtest/gtest.h>

#include <memory>

namespace {

class MainWindowForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app = std::make_unique<QApplication>(argv.argc, argv.argv());
        window = std::make_unique<QMainWindow>();
        ui.setupUi(window.get());
    }
    void TearDown() override
    {
        window.reset();
        app.reset();
    }

    ELTestArgv argv;
    std::unique_ptr<QApplication> app;
    std::unique_ptr<QMainWindow> window;
    ELMainWindowUi ui;
};

// The start-up sequence and the modules look these up by object name.
TEST_F(MainWindowForm, NamedObjectsHaveTheirClasses)
{
    const struct
    {
        const char *name;
        const char *className;
    } objects[] = {
        {"mLayersPage", "QWidget"},
        {"breadcrumbHolder", "QWidget"},
        {"mMaskingOptionsHolder", "QWidget"},
        {"mNavigatorPanes", "VemoPanes"},
        {"mSoftProofButton", "VemoSoftProofToolButton"},
        {"mRightBumper", "VemoDrawer"},
        {"mPluginsWellLeft", "VemoVToolbar"},
        {"mPluginsWellLeftWidget", "QWidget"},
        {"mOverflowButtonLeft", "VemoToolButton"},
        {"mToolWellStackedWidget", "VemoStackedWidget"},
        {"mLeftBumperLayout", "QVBoxLayout"},
        {"mMiddleFooterStackedWidget", "VemoStackedWidget"},
        {"mFocusPeakingToolButton", "VemoTobIconButton"},
        {"mSmoothZoomSlider", "VemoZoomSliderWidget"},
        {"mPreviewOverlayProgressWidget", "VemoOverlayProgressWidget"},
    };
    for (const auto &object : objects) {
        SCOPED_TRACE(object.name);
        const QList<QObject *> found = window->findChildren<QObject *>(QLatin1String(object.name));
        ASSERT_EQ(found.size(), 1);
        EXPECT_TRUE(found[0]->inherits(object.className)) << found[0]->metaObject()->className();
    }
    EXPECT_EQ(window->findChild<QWidget *>(QStringLiteral("mLayersPage")), ui.mPluginStack->widget(0));
}

// The overlay lies on the preview without taking part in its layout, and
// covers the whole view.
TEST_F(MainWindowForm, OverlayProgressSitsOnThePreview)
{
    ui.mPreviewStackedWidget->setCurrentWidget(ui.mPreviewPage);
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(ui.mPreviewOverlayProgressWidget->parentWidget(), ui.mPreviewNew);
    EXPECT_EQ(ui.mPreviewPageLayout->indexOf(ui.mPreviewOverlayProgressWidget), -1);
    EXPECT_TRUE(ui.mPreviewOverlayProgressWidget->isHidden());
    ui.mPreviewOverlayProgressWidget->show();
    EXPECT_EQ(ui.mPreviewOverlayProgressWidget->geometry(), ui.mPreviewNew->rect());
}

// Whatever sizes the splitter is asked for, the side panels stay between
// their limits and the preview keeps at least 400 pixels.
TEST_F(MainWindowForm, PanelsKeepTheirLimits)
{
    window->resize(1600, 900);
    window->show();
    QApplication::processEvents();
    const int total = ui.mLeftPanel->width() + ui.mMiddlePanel->width() + ui.mRightPanel->width();
    const QList<QList<int>> requests = {
        {100, total - 200, 100},
        {900, total - 1800, 900},
        {700, 100, total - 800},
        {260, total - 538, 278},
    };
    for (const QList<int> &sizes : requests) {
        SCOPED_TRACE(testing::Message() << sizes[0] << " " << sizes[1] << " " << sizes[2]);
        ui.mHorzSplitter->setSizes(sizes);
        QApplication::processEvents();
        EXPECT_GE(ui.mLeftPanel->width(), 260);
        EXPECT_LE(ui.mLeftPanel->width(), 700);
        EXPECT_GE(ui.mRightPanel->width(), 278);
        EXPECT_LE(ui.mRightPanel->width(), 700);
        EXPECT_GE(ui.mMiddlePanel->width(), 400);
    }
}

} // namespace
