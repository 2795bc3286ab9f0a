// The main window as a module sees it: a test module started by the module
// manager against the window asks the host for its widgets and answers, and
// drives the settings, the view modes, the preview's display flags, the
// tool wells and the editing mode through it.

#include "app/mainwindow/ELMainWindow.h"
#include "app/mainwindow/ELMainWindowUi.h"
#include "app/tests/ELGuiAppFixture.h"
#include "app/modules/ELPlugin.h"
#include "app/modules/ELPluginMgr.h"
#include "app/settings/ELSettings.h"
#include "app/shell/ELHostConfig.h"
#include "app/shell/ELSoftProof.h"
#include "edit/navigator/ELNavigatorCtrlr.h"
#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/toolbox/ZNAnalyticsFeatures.h"
#include "platform/tyl/TYLPluginBase.h"
#include "platform/tyl/TYLPluginInfo.h"
#include "platform/tyl/TYLStartupGreetingContext.h"
#include "platform/widgets/VemoFilmstrip.h"
#include "platform/widgets/VemoMaskPreviewWidget.h"
#include "platform/widgets/VemoMessageBox.h"
#include "platform/widgets/VemoMessageBoxRequest.h"
#include "platform/widgets/VemoProgressMgr.h"
#include "platform/widgets/VemoToolButton.h"
#include "platform/widgets/ZNCoreViewController.h"
#include "platform/widgets/ZNCoreViewControllerNav.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QLabel>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const std::string kEdit = ZNNDService::kZNTYLPluginIDProcess;

class TestWindow : public ELMainWindow
{
public:
    explicit TestWindow(const QString &cacheRoot)
        : ELMainWindow(nullptr, nullptr)
        , mCacheRoot(cacheRoot)
    {
    }
    void trackFeature(const QString &feature) override
    {
        features.append(feature);
        ELMainWindow::trackFeature(feature);
    }
    QStringList features;

protected:
    QString defaultMemoryCacheRoot() const override { return mCacheRoot; }
    bool offersLocalServer() const override { return false; }

private:
    QString mCacheRoot;
};

// A module in the place of the edit module: it registers its page when it
// starts and otherwise only keeps the host it was given.
class ProbeModule : public TYLPluginBase
{
public:
    int describe(TYLPluginInfo &info) override
    {
        info.setPluginID(kEdit);
        info.displayName = QStringLiteral("Probe");
        return 0;
    }
    int startup(TYLHost *host, TYLSettings *settings) override
    {
        TYLPluginBase::startup(host, settings);
        page = new QWidget(host->mainWidget());
        pageResult = host->addEnvironmentPage(kTYLPluginEnvironmentBrowseLight, page);
        return 0;
    }
    std::optional<TYLDocumentInfo> currentDocumentInfo() override
    {
        if (!hasDocument)
            return std::nullopt;
        return TYLDocumentInfo{ZNExploreKey(), QStringLiteral("/photos/Beach.jpg"), QString()};
    }

    QWidget *page = nullptr;
    int pageResult = -1;
    bool hasDocument = false;
};

// The settings the tests change, given back afterwards.
const char *const kSavedKeys[] = {"ToolWellButtonLabelsVisible2026", "ShowMaskView", "SecondaryDisplayVisible"};

QString feature(CFStringRef name)
{
    return ZNCFStringToQString(name);
}

class MainWindowHost : public ELGuiAppFixture
{
protected:
    void SetUp() override
    {
        ELGuiAppFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        VemoMessageBox::setTestResponder([this](VemoMessageBoxRequest &request) {
            boxes.append(request.title + QStringLiteral(": ") + request.text);
            return int(QMessageBox::Ok);
        });
        settings = ELSettings::sharedInstance();
        ASSERT_NE(settings, nullptr);
        for (int i = 0; i < 3; ++i)
            saved[i] = settings->value(kSavedKeys[i]);
        savedColor = settings->previewBackgroundColor();
        savedStrip = settings->filmstripExpanded();

        ELPluginMgr *modules = ELPluginMgr::sharedInstance();
        modules->clear();
        ASSERT_EQ(modules->initialize(), 0);
        probe = new ProbeModule;
        modules->addBuiltInPlugin(probe);
        window = std::make_unique<TestWindow>(dir.path());
        ASSERT_EQ(window->initializeUI(), 0);
        ASSERT_EQ(window->appDidFinishLaunching(), 0);
        ASSERT_EQ(modules->activatePlugin(kEdit), 0);
        ASSERT_EQ(probe->host(), window.get());
        host = probe->host();
        ui = window->ui();
    }
    void TearDown() override
    {
        // The window takes its modules with it.
        window.reset();
        for (int i = 0; i < 3; ++i) {
            if (saved[i].isValid())
                settings->setValue(kSavedKeys[i], saved[i]);
            else
                settings->remove(QString::fromLatin1(kSavedKeys[i]));
        }
        settings->setPreviewBackgroundColor(savedColor);
        settings->setFilmstripExpanded(savedStrip);
        qInstallMessageHandler(nullptr);
        VemoMessageBox::setTestResponder(nullptr);
        ELGuiAppFixture::TearDown();
    }

    // Whether the widget itself was disabled (not merely a parent of it).
    static bool enabledItself(const QWidget *widget) { return !widget->testAttribute(Qt::WA_ForceDisabled); }

    QTemporaryDir dir;
    std::unique_ptr<TestWindow> window;
    ProbeModule *probe = nullptr;
    TYLHost *host = nullptr;
    ELMainWindowUi *ui = nullptr;
    ELSettings *settings = nullptr;
    QVariant saved[3];
    QColor savedColor;
    bool savedStrip = false;
    QStringList boxes;
};

TEST_F(MainWindowHost, ModuleReceivesTheWindowsWidgetsAndMembers)
{
    struct Case
    {
        const char *name;
        const void *got;
        const void *expected;
    };
    const Case cases[] = {
        {"mainWidget", host->mainWidget(), window.get()},
        {"rightPanel", host->rightPanel(), ui->mRightWidgetNDE},
        {"rightBrowsePage", host->rightBrowsePage(), ui->mRightWidgetBrowse},
        {"panelAreaWidget", host->panelAreaWidget(), ui->mRightWidgetResize},
        {"rightPanelStack", host->rightPanelStack(), ui->mRightPanelStackedWidget},
        {"leftPanel", host->leftPanel(), ui->mLeftPanel},
        {"middlePanel", host->middlePanel(), ui->mMiddlePanel},
        {"mainPanel", host->mainPanel(), ui->mMainPanel},
        {"zoomSlider", host->zoomSlider(), ui->mSmoothZoomSlider},
        {"gridViewSlider", host->gridViewSlider(), ui->mGridViewSlider},
        {"viewModeWidget", host->viewModeWidget(), ui->mViewModeWidgetWithPopup},
        {"editToolWell", host->editToolWell(), ui->mToolWellNDE},
        {"compareView", host->compareView(), ui->mPreviewCompareView},
        {"compareSyncButton", host->compareSyncButton(), ui->mCompareViewSyncButton},
        {"compareAlignButton", host->compareAlignButton(), ui->mCompareViewAlignButton},
        {"compareLockPanZoomCheckbox", host->compareLockPanZoomCheckbox(), ui->mCompareViewLockPanZoomCheckbox},
        {"compareFocusMeterButton", host->compareFocusMeterButton(), ui->mCompareViewFocusMeterButton},
        {"backgroundProgressControls", host->backgroundProgressControls(), ui->mBackgroundProgressControls},
        {"previewOverlayProgressWidget", host->previewOverlayProgressWidget(), ui->mPreviewOverlayProgressWidget},
        {"mainViewController", host->mainViewController(), window->viewController()},
        {"secondViewController", host->secondViewController(), window->navViewController()},
        {"view of the detail mode", host->viewForModuleViewMode(TYLHost::kModuleViewDetail), ui->mPreviewNew},
        {"view of the map mode", host->viewForModuleViewMode(TYLHost::kModuleViewMap), ui->mMapViewPage},
        {"view of no mode", host->viewForModuleViewMode(9), nullptr},
        {"the probe's page", window->environmentPage(ELMainWindow::environmentKey(kTYLPluginEnvironmentBrowseLight)),
         probe->page},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;
    EXPECT_EQ(probe->pageResult, 0);
    EXPECT_GE(ui->mPluginStack->indexOf(probe->page), 0);

    // Members the window makes while it starts.
    EXPECT_NE(host->maskPreviewWidget(), nullptr);
    EXPECT_NE(host->browsePanes(), nullptr);
    EXPECT_NE(host->presetBrowser(), nullptr);
    EXPECT_NE(host->filterBrowserFacade(), nullptr);
    EXPECT_NE(host->preferences(), nullptr);
    EXPECT_EQ(host->productName(), ELHostConfig::sharedInstance()->title());

    // The navigator handed out drives the window's navigator pane.
    TYLNavigatorCtrlr *navigator = host->navigator();
    ASSERT_NE(navigator, nullptr);
    navigator->setNavigatorEnabled(true);
    EXPECT_TRUE(window->navigatorCtrlrObject()->isNavigatorEnabled());
    navigator->setNavigatorEnabled(false);
    EXPECT_FALSE(window->navigatorCtrlrObject()->isNavigatorEnabled());
}

TEST_F(MainWindowHost, SettingsRoundTripThroughTheHost)
{
    struct Case
    {
        const char *name;
        std::function<void(bool)> set;
        // What the host answers afterwards; none for a request it keeps
        // only in the settings.
        std::function<bool()> get;
        std::function<bool()> stored;
    };
    const Case cases[] = {
        {"tool-button labels", [this](bool on) { host->setBumperLabelsVisible(on); },
         [this] { return host->bumperLabelsVisible(); },
         [this] { return settings->value("ToolWellButtonLabelsVisible2026").toBool(); }},
        {"right panel", [this](bool on) { host->setRightPanelExpanded(on); },
         [this] { return host->isRightPanelVisible(); }, [this] { return settings->rightSidePanelExpanded(); }},
        {"secondary display", [this](bool on) { host->setDualModeShown(on); }, nullptr,
         [this] { return settings->value("SecondaryDisplayVisible").toBool(); }},
    };
    for (const Case &c : cases) {
        for (bool on : {false, true}) {
            c.set(on);
            EXPECT_EQ(c.stored(), on) << c.name << " " << on;
            if (c.get)
                EXPECT_EQ(c.get(), on) << c.name << " " << on;
        }
    }
    // No secondary window in this build: it never shows.
    EXPECT_FALSE(host->isDualModeShown());

    // A button with text follows the labels setting; one without keeps its
    // icon alone.
    auto *labelled = new VemoToolButton;
    labelled->setText(QStringLiteral("Crop"));
    auto *plain = new VemoToolButton;
    host->addUtilityToolButton(labelled, TYLHost::kUtilityTop);
    host->addUtilityToolButton(plain, TYLHost::kUtilityTop);
    host->setBumperLabelsVisible(false);
    EXPECT_EQ(labelled->toolButtonStyle(), Qt::ToolButtonIconOnly);
    host->setBumperLabelsVisible(true);
    EXPECT_EQ(labelled->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_EQ(plain->toolButtonStyle(), Qt::ToolButtonIconOnly);

    // The preview background: a chosen colour, and the theme's when the
    // choice is cleared.
    host->setPreviewBackgroundColor(QColor(Qt::red));
    EXPECT_EQ(host->previewBackgroundColor(), QColor(Qt::red));
    EXPECT_EQ(settings->previewBackgroundColor(), QColor(Qt::red));
    host->setPreviewBackgroundColor(QColor());
    EXPECT_FALSE(settings->previewBackgroundColor().isValid());
    EXPECT_TRUE(host->previewBackgroundColor().isValid());
}

TEST_F(MainWindowHost, UtilityButtonsGoToTheirAreaOnly)
{
    auto *first = new VemoToolButton;
    auto *second = new VemoToolButton;
    auto *stray = new VemoToolButton;
    host->addUtilityToolButton(first, TYLHost::kUtilityRightBottom);
    host->insertUtilityToolButton(second, TYLHost::kUtilityRightBottom, 0);
    host->addUtilityToolButton(stray, 7);
    const QList<QAbstractButton *> buttons = ui->mRightBottomUtilityToolWell->buttons();
    ASSERT_GE(buttons.size(), 2);
    EXPECT_EQ(buttons.indexOf(second), buttons.indexOf(first) - 1);
    EXPECT_EQ(stray->parentWidget(), nullptr);
    delete stray;

    host->removeUtilityToolItem(first, TYLHost::kUtilityRightBottom);
    EXPECT_FALSE(ui->mRightBottomUtilityToolWell->buttons().contains(first));
}

TEST_F(MainWindowHost, ToolGroupsAreStyledAsOneRowWithTheLabelLast)
{
    QList<VemoToolButton *> row;
    TYLHost::ToolWellButtons group;
    for (int i = 0; i < 3; ++i) {
        row.append(new VemoToolButton);
        row.last()->setShortcut(QKeySequence(QStringLiteral("Ctrl+%1").arg(i)));
        group.append({row.last(), nullptr});
    }
    const qsizetype toolsBefore = ui->mToolWellNDE->actions().size();
    host->addToolGroup(group, QStringLiteral("Transform"));
    EXPECT_EQ(ui->mToolWellNDE->actions().size(), toolsBefore + 3);
    EXPECT_EQ(row[0]->buttonStyle(), 4);
    EXPECT_EQ(row[1]->buttonStyle(), 5);
    EXPECT_EQ(row[2]->buttonStyle(), 6);
    EXPECT_TRUE(row[0]->text().isEmpty());
    EXPECT_TRUE(row[1]->text().isEmpty());
    EXPECT_EQ(row[2]->text(), QStringLiteral("Transform"));
    EXPECT_EQ(row[2]->shortcut(), QKeySequence(QStringLiteral("Ctrl+2")));

    auto *single = new VemoToolButton;
    host->addToolGroup({{single, nullptr}}, QStringLiteral("Crop"));
    EXPECT_EQ(single->buttonStyle(), 3);
    EXPECT_EQ(single->text(), QStringLiteral("Crop"));

    host->removeToolWellButtons(group);
    EXPECT_EQ(ui->mToolWellNDE->actions().size(), toolsBefore + 1);
}

TEST_F(MainWindowHost, ModuleViewModeArrangesTheStacks)
{
    struct Case
    {
        int mode;
        QWidget *preview;
        QWidget *right;
        QWidget *toolWells;
        QWidget *footer;
        bool focusButton;
    };
    const Case cases[] = {
        {TYLHost::kModuleViewGrid, ui->mGridViewPage, ui->mRightWidgetBrowse, ui->mToolWellPageBrowse,
         ui->mMiddleFooterWidgetBrowse, false},
        {TYLHost::kModuleViewDetail, ui->mPreviewPage, ui->mRightWidgetBrowse, ui->mToolWellPageBrowse,
         ui->mMiddleFooterWidgetBrowse, true},
        {TYLHost::kModuleViewCompare, ui->mCompareViewPage, ui->mRightWidgetBrowse, ui->mToolWellPageBrowse,
         ui->mMiddleFooterWidgetBrowse, true},
        {TYLHost::kModuleViewMap, ui->mMapViewPage, ui->mRightWidgetBrowse, ui->mToolWellPageBrowse,
         ui->mMiddleFooterWidgetBrowse, false},
        {TYLHost::kModuleViewEdit, ui->mPreviewPage, ui->mRightWidgetNDE, ui->mToolWellPageNDE,
         ui->mMiddleFooterWidgetNDE, true},
        {TYLHost::kModuleViewResize, ui->mPreviewPage, ui->mRightWidgetResize, ui->mToolWellPageResize,
         ui->mMiddleFooterWidgetNDE, true},
    };
    for (const Case &c : cases) {
        host->setViewMode(c.mode, true);
        EXPECT_EQ(host->viewMode(), c.mode);
        EXPECT_EQ(ELPluginMgr::sharedInstance()->activePlugin()->runInfo().viewMode, c.mode);
        EXPECT_EQ(ui->mPreviewStackedWidget->currentWidget(), c.preview) << c.mode;
        EXPECT_EQ(ui->mRightPanelStackedWidget->currentWidget(), c.right) << c.mode;
        EXPECT_EQ(ui->mToolWellStackedWidget->currentWidget(), c.toolWells) << c.mode;
        EXPECT_EQ(ui->mMiddleFooterStackedWidget->currentWidget(), c.footer) << c.mode;
        EXPECT_EQ(!ui->mFocusPeakingToolButton->isHidden(), c.focusButton) << c.mode;
        EXPECT_EQ(!ui->mMiddleFooterWidgetCompareControls->isHidden(), c.mode == TYLHost::kModuleViewCompare);
        EXPECT_FALSE(ui->mLeftPanel->isHidden()) << c.mode;
    }
    // Compare and map open the filmstrip.
    host->setViewMode(TYLHost::kModuleViewCompare, true);
    EXPECT_TRUE(window->isFilmstripExpanded());

    host->setViewMode(TYLHost::kModuleViewHome, true);
    EXPECT_EQ(ui->mPreviewStackedWidget->currentWidget(), ui->mHomeViewPage);
    EXPECT_TRUE(ui->mLeftPanel->isHidden());
    EXPECT_TRUE(ui->mRightPanel->isHidden());
    EXPECT_TRUE(ui->mPreviewBottomArea->isHidden());

    // This edition edits without a detail view or a filmstrip to choose.
    host->setViewMode(TYLHost::kModuleViewEdit, false);
    VemoViewModeWidgetWithPopup *buttons = ui->mViewModeWidgetWithPopup;
    EXPECT_FALSE(buttons->isButtonVisible(kViewModeDetail));
    EXPECT_FALSE(buttons->isButtonVisible(kViewModeFilmstrip));
    EXPECT_FALSE(window->isFilmstripExpanded());
    EXPECT_TRUE(window->filmstripWidget()->viewWidget()->isHidden());
}

TEST_F(MainWindowHost, MaskClippingAndFocusPeakingExcludeOneAnother)
{
    QList<bool> maskSignals;
    QObject::connect(window.get(), &ELMainWindow::showMaskChanged, [&maskSignals](bool on) { maskSignals.append(on); });
    const auto flags = [this] {
        return QStringLiteral("%1%2%3").arg(int(host->isMaskShown())).arg(int(host->isClippingShown()))
            .arg(int(host->isFocusMaskShown()));
    };
    struct Step
    {
        const char *name;
        std::function<void()> run;
        const char *flags; // mask, clipping, focus peaking
    };
    const Step steps[] = {
        {"clipping on", [this] { host->setClippingMaskOn(true); }, "010"},
        {"mask on, not recorded", [this] { host->setMaskShown(true, false); }, "100"},
        {"clipping on again", [this] { host->setClippingMaskOn(true); }, "010"},
        {"focus peaking on", [this] { host->setFocusPeakingOn(true); }, "001"},
        {"mask on, recorded", [this] { host->setMaskShown(true, true); }, "100"},
        {"focus peaking on over the mask", [this] { host->setFocusPeakingOn(true); }, "001"},
        {"mask off keeps focus peaking", [this] { host->setMaskShown(false, false); }, "001"},
        {"toggled mask", [this] { host->toggleMaskMode(); }, "100"},
    };
    const QVariant storedMask = settings->value("ShowMaskView");
    for (const Step &step : steps) {
        step.run();
        EXPECT_EQ(flags(), QString::fromLatin1(step.flags)) << step.name;
        if (std::string(step.name) == "mask on, not recorded") {
            EXPECT_EQ(settings->value("ShowMaskView"), storedMask);
            EXPECT_TRUE(host->maskPreviewWidget()->isMaskVisible());
        }
    }
    EXPECT_EQ(ui->mFocusPeakingToolButton->isChecked(), false);
    EXPECT_TRUE(settings->value("ShowMaskView").toBool());
    // Focus peaking over the mask says the mask went off.
    EXPECT_EQ(maskSignals, (QList<bool>{true, false, true, false, false, true}));
    EXPECT_TRUE(window->features.contains(feature(kZNAnalyticsEnableShowMask)));
    EXPECT_TRUE(window->features.contains(feature(kZNAnalyticsEnableFocusPeaking)));
}

TEST_F(MainWindowHost, ClippingFromTheKeysNeedsADocument)
{
    host->setClippingShown(true);
    EXPECT_FALSE(host->isClippingShown());
    probe->hasDocument = true;
    host->setClippingShown(true);
    EXPECT_TRUE(host->isClippingShown());
    host->setTemporaryClipping(false);
    EXPECT_FALSE(host->isClippingShown());
}

TEST_F(MainWindowHost, PreviewOffShowsTheOverlayAndSoftProofingTakesThePreviewBack)
{
    host->installPreviewOverlay();
    auto *overlay = window->findChild<QLabel *>(QStringLiteral("mPreviewOffOverlay"));
    ASSERT_NE(overlay, nullptr);
    window->previewButtonOff();
    EXPECT_FALSE(host->isPreviewOn());
    EXPECT_FALSE(overlay->isHidden());
    // Pressed again while the original shows: nothing changes.
    window->previewButtonOff();
    EXPECT_FALSE(host->isPreviewOn());
    window->previewButtonOn();
    EXPECT_TRUE(host->isPreviewOn());
    EXPECT_TRUE(overlay->isHidden());

    window->previewButtonOff();
    host->setMaskShown(true, false);
    host->toggleSoftProofing();
    EXPECT_FALSE(host->isMaskShown());
    EXPECT_TRUE(host->isPreviewOn());
    EXPECT_TRUE(host->isSoftProofingEnabled());
    host->toggleSoftProofing();
    EXPECT_FALSE(host->isSoftProofingEnabled());

    host->removePreviewOverlay();
    EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("mPreviewOffOverlay")), nullptr);
}

TEST_F(MainWindowHost, EditingModeDisablesPartsOfTheWindow)
{
    // Without a photo the tools would be off whatever the mode says.
    host->setToolsEnabledWithoutDocument(true);
    const QList<QPair<const char *, QWidget *>> widgets{
        {"left panel", ui->mLeftPanel},
        {"right edit page", ui->mRightWidgetNDE},
        {"edit tool well", ui->mToolWellNDE},
        {"resize tool well", ui->mToolWellResize},
        {"right footer", ui->mRightFooterWidget},
        {"middle footer", ui->mMiddleFooterWidget},
        {"filmstrip", window->filmstripWidget()->viewWidget()},
        {"module well", ui->mPluginsWellLeft},
        {"breadcrumbs", ui->breadcrumbHolder},
        {"left footer", ui->mLeftFooterWidget},
    };
    // Per mode, the widgets above that stay enabled.
    const char *enabled[] = {
        "1111111111", // 0 no tool
        "0011111111", // 1
        "0100001111", // 2
        "0100111111", // 3
        "0100111111", // 4
        "1111111111", // 5
        "1111111111", // 6
        "0000010000", // 7
    };
    for (int mode = 0; mode < 8; ++mode) {
        host->setEditModeWidgets(mode);
        for (int i = 0; i < widgets.size(); ++i)
            EXPECT_EQ(enabledItself(widgets[i].second), enabled[mode][i] == '1')
                << "mode " << mode << ", " << widgets[i].first;
    }
    host->setToolMode(0);
    EXPECT_EQ(window->editingMode(), 0);
}

TEST_F(MainWindowHost, DocumentStateEnablesTheToolsAndNamesThePhoto)
{
    probe->hasDocument = false;
    host->documentDidOpen();
    EXPECT_FALSE(enabledItself(ui->mToolWellNDE));
    EXPECT_FALSE(enabledItself(ui->mButtonSave));
    EXPECT_EQ(window->windowTitle(), host->productName());

    probe->hasDocument = true;
    host->documentDidOpen();
    EXPECT_TRUE(enabledItself(ui->mToolWellNDE));
    EXPECT_TRUE(enabledItself(ui->mButtonSave));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("%1 (Beach.jpg)").arg(host->productName()));

    // Tools that work without a photo keep the wells enabled.
    probe->hasDocument = false;
    host->setToolsEnabledWithoutDocument(true);
    EXPECT_TRUE(enabledItself(ui->mToolWellNDE));
}

TEST_F(MainWindowHost, GreetingWaitsForARunningProgress)
{
    int finished = 0;
    TYLStartupGreetingContext greeting;
    greeting.finished = [&finished] { ++finished; };
    VemoProgressMgr *progress = VemoProgressMgr::sharedInstance();
    const int id = progress->beginProgress(window.get());
    host->showGreeting(1, greeting, false);
    EXPECT_EQ(finished, 0);
    progress->endProgress(id);
    EXPECT_TRUE(waitFor([&finished] { return finished == 1; }, 3000));
}

TEST(MainWindowHostSplitter, SidePanelsSnapToMultiplesOfEight)
{
    struct Case
    {
        QList<int> stored;
        QList<int> restored;
    };
    const Case cases[] = {
        {{301, 500, 300}, {304, 504, 293}},
        {{304, 504, 300}, {304, 504, 300}},
        {{300, 500}, {300, 500}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ELMainWindow::alignedHorizontalSplitterSizes(c.stored), c.restored);
}

} // namespace
