// The main window's form, its constructor's wiring and its start-up
// sequence. Each test makes its own application object (this test program
// has none).

#include "app/mainwindow/ELMainWindow.h"
#include "app/mainwindow/ELMainWindowUi.h"
#include "app/modules/ELPluginMgr.h"
#include "app/startmodule/BLCtrlr.h"
#include "app/startmodule/ZNStandaloneEditFilmstripController.h"
#include "files/emitter/ELEmitter.h"
#include "platform/widgets/VemoToolButton.h"
#include "platform/widgets/ZNCoreViewController.h"
#include "app/settings/ELSettings.h"
#include "app/shell/ELHostConfig.h"
#include "platform/core/ZNLog.h"
#include "platform/tyl/ZNBookmark.h"
#include "platform/qtcore/ZNPresetManager.h"
#include "platform/widgets/VemoMessageBox.h"
#include "platform/widgets/VemoMessageBoxRequest.h"
#include "platform/widgets/VemoFilmstrip.h"
#include "platform/widgets/VemoGettingStartedCtrlr.h"
#include "platform/widgets/VemoTabbedWidget.h"
#include "platform/widgets/ZNCoreView.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QStorageInfo>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtCore/QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

#include <memory>

namespace {

int gArgc = 1;
char gProgram[] = "app_tests";
char *gArgv[] = {gProgram, nullptr};

constexpr qint64 kGiB2 = 2147483648LL;

// A window whose start-up steps can be made to fail, with its cache in a
// temporary folder.
class TestWindow : public ELMainWindow
{
public:
    explicit TestWindow(const QString &cacheRoot)
        : ELMainWindow(nullptr, nullptr)
        , mCacheRoot(cacheRoot)
    {
    }
    int servicesCode = 0;
    int moduleManagerCode = 0;
    void destroyPresetBrowser() { delete mPresetBrowser.data(); }

protected:
    int initializeServices() override { return servicesCode ? servicesCode : ELMainWindow::initializeServices(); }
    int startModuleManager() override
    {
        return moduleManagerCode ? moduleManagerCode : ELMainWindow::startModuleManager();
    }
    QString defaultMemoryCacheRoot() const override { return mCacheRoot; }
    bool offersLocalServer() const override { return false; }

private:
    QString mCacheRoot;
};

class MainWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app = std::make_unique<QApplication>(gArgc, gArgv);
        ELHostConfig *config = ELHostConfig::sharedInstance();
        if (!config->loaded)
            ASSERT_EQ(config->load(), 0);
        ASSERT_TRUE(dir.isValid());
        VemoMessageBox::setTestResponder([this](VemoMessageBoxRequest &request) {
            boxes.append(request.title + QStringLiteral(": ") + request.text);
            return int(QMessageBox::Ok);
        });
        ZNLogCapture::clear();
        ZNLogCapture::start();
    }
    void TearDown() override
    {
        ZNLogCapture::stop();
        ZNLogCapture::clear();
        window.reset();
        qInstallMessageHandler(nullptr);
        VemoMessageBox::setTestResponder(nullptr);
        app.reset();
    }
    TestWindow &make()
    {
        window = std::make_unique<TestWindow>(dir.path());
        return *window;
    }
    QStringList stepLines() const
    {
        return ZNLogCapture::lines().filter(QRegularExpression(QStringLiteral("^ELMainWindow \\w+>")));
    }

    QTemporaryDir dir;
    std::unique_ptr<QApplication> app;
    std::unique_ptr<TestWindow> window;
    QStringList boxes;
};

TEST_F(MainWindow, FormSizesPagesAndHiddenTabs)
{
    TestWindow &w = make();
    ELMainWindowUi *ui = w.ui();
    EXPECT_EQ(gMainWindow, &w);
    EXPECT_EQ(w.minimumSize(), QSize(1280, 800));
    EXPECT_EQ(ui->mLeftPanel->minimumWidth(), 260);
    EXPECT_EQ(ui->mLeftPanel->maximumWidth(), 700);
    EXPECT_EQ(ui->mRightPanel->minimumWidth(), 278);
    EXPECT_EQ(ui->mRightPanel->maximumWidth(), 700);
    EXPECT_GE(ui->mMiddlePanel->minimumWidth(), 400);

    EXPECT_EQ(ui->mPreviewStackedWidget->currentWidget(), ui->mCompareViewPage);
    EXPECT_EQ(ui->mSmallBigStackedWidget->currentIndex(), 1);
    EXPECT_EQ(ui->mMiddleFooterStackedWidget->currentIndex(), 1);
    EXPECT_EQ(ui->mToolWellStackedWidget->currentIndex(), 0);

    VemoTabbedWidget *tabs = ui->mLeftTabbedWidgetBrowseAndNDE;
    EXPECT_EQ(tabs->keys(), (QStringList{"My Catalogs", "Browse", "Presets", "Filters"}));
    for (const QString &key : tabs->keys())
        EXPECT_FALSE(tabs->isTabVisible(key)) << key.toStdString();
    EXPECT_EQ(tabs->page(QStringLiteral("My Catalogs")), tabs->page(QStringLiteral("Browse")));
    EXPECT_TRUE(ui->mViewModeWidgetWithPopup->isHidden());
    EXPECT_TRUE(ui->mDualModeToolButton->isHidden());
    EXPECT_TRUE(ui->mCloseSaveButtonsWidget->isHidden());

    window.reset();
    EXPECT_EQ(gMainWindow, nullptr);
}

TEST_F(MainWindow, ModulesAskTheTipsQuestionThroughTheWindow)
{
    ELSettings::sharedInstance()->setValue("HasAskedUserToShowTips", false);
    VemoMessageBox::setTestResponder([this](VemoMessageBoxRequest &request) {
        boxes.append(request.title);
        return int(QMessageBox::No);
    });
    make();
    EXPECT_FALSE(VemoGettingStartedCtrlr::askShowModuleTips(QStringLiteral("Develop")));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Do You Want to See Module Tips?")});
    EXPECT_TRUE(ELSettings::sharedInstance()->boolValue("ShownTipsDevelop", false));

    // Without a window nobody asks, and no tips run.
    window.reset();
    ELSettings::sharedInstance()->setValue("HasAskedUserToShowTips", false);
    EXPECT_FALSE(VemoGettingStartedCtrlr::askShowModuleTips(QStringLiteral("Develop")));
    EXPECT_EQ(boxes.size(), 1);
}

TEST_F(MainWindow, StartupRunsEveryStepInOrder)
{
    TestWindow &w = make();
    EXPECT_EQ(w.appDidFinishLaunching(), 0);
    EXPECT_TRUE(w.finishedLaunching());
    EXPECT_EQ(stepLines(), (QStringList{"ELMainWindow initializePreviewViewAndPanes>",
                                        "ELMainWindow initializeMaskingOptionsWidget>",
                                        "ELMainWindow initializeServices>", "ELMainWindow initializeFilmstrip>",
                                        "ELMainWindow initializeBreadcrumbBar>", "ELMainWindow initializePresetBrowser>",
                                        "ELMainWindow initializeFiltersBrowser>", "ELMainWindow initializePlugins>"}));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    EXPECT_TRUE(QDir(w.tileStoreFolder()).exists());
    EXPECT_TRUE(w.tileStoreFolder().endsWith(QStringLiteral(" Cache")));
}

// The first failing step ends start-up with its code; the window counts as
// launched all the same.
TEST_F(MainWindow, FailingStepEndsStartupWithItsCode)
{
    struct Case
    {
        const char *name;
        std::function<void(TestWindow &)> arrange;
        int code;
        const char *lastStep;
        bool reinstallBox;
    };
    const Case cases[] = {
        {"missing preset browser", [](TestWindow &w) { w.destroyPresetBrowser(); }, 1026,
         "ELMainWindow initializePresetBrowser>", false},
        {"module manager", [](TestWindow &w) { w.moduleManagerCode = 1016; }, 1016, "ELMainWindow initializePlugins>",
         true},
        {"cancel in services", [](TestWindow &w) { w.servicesCode = 1007; }, 1007, "ELMainWindow initializeServices>",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        ZNLogCapture::clear();
        TestWindow &w = make();
        c.arrange(w);
        EXPECT_EQ(w.appDidFinishLaunching(), c.code);
        EXPECT_TRUE(w.finishedLaunching());
        EXPECT_EQ(stepLines().last(), QLatin1String(c.lastStep));
        const QStringList events = ZNLogCapture::lines().filter(QStringLiteral("Event %1").arg(c.code));
        if (c.code == 1007)
            EXPECT_TRUE(events.isEmpty()) << events.join('\n').toStdString();
        else
            EXPECT_FALSE(events.isEmpty());
        if (c.reinstallBox) {
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_TRUE(boxes[0].endsWith(
                QStringLiteral("Failed to initialize required components.  Please reinstall and try again.")));
        } else {
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
        }
        window.reset();
    }
}

// A configured memory-cache folder that cannot take the cache is reported
// and the default folder is used instead.
TEST_F(MainWindow, MemoryCacheFolderFallsBackToTheDefault)
{
    ELHostConfig *config = ELHostConfig::sharedInstance();
    if (!config->loaded)
        ASSERT_EQ(config->load(), 0);
    ELSettings *settings = ELSettings::sharedInstance();
    ASSERT_NE(settings, nullptr);
    QTemporaryDir configuredDir;
    ASSERT_TRUE(configuredDir.isValid());
    const bool roomy = QStorageInfo(configuredDir.path()).bytesAvailable() >= kGiB2;
    struct Case
    {
        QString path;
        bool used;
    } cases[] = {{configuredDir.filePath(QStringLiteral("gone")), false}, {configuredDir.path(), roomy}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        boxes.clear();
        auto *bookmark = new ZNBookmark;
        bookmark->setPath(c.path);
        settings->setMemoryCacheBookmark(bookmark);
        bookmark->Release();
        TestWindow &w = make();
        EXPECT_EQ(w.appDidFinishLaunching(), 0);
        EXPECT_EQ(QDir(w.memoryCacheRoot()), QDir(c.used ? c.path : dir.path()));
        if (c.used) {
            EXPECT_TRUE(boxes.isEmpty());
        } else {
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Memory Cache Location: The memory cache location ")));
            EXPECT_TRUE(boxes[0].contains(c.path));
        }
        window.reset();
    }
    settings->setMemoryCacheBookmark(nullptr);
}

// Requests that arrive while the window starts up wait for the end of
// start-up; the photos the start module opens show in the preview and the
// filmstrip.
TEST_F(MainWindow, EarlyOpenRequestsWaitForStartup)
{
    ELHostConfig *config = ELHostConfig::sharedInstance();
    if (!config->loaded)
        ASSERT_EQ(config->load(), 0);
    const QString photo = dir.filePath(QStringLiteral("early.jpg"));
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(photo));

    // The start module without a catalog: it shows what it is given.
    struct ShowingStartModule : BLCtrlr
    {
        void openFiles(const QStringList &paths) override { gMainWindow->showOpenedPhotos(paths); }
    } startModule;
    BLCtrlr::setSharedInstance(&startModule);

    TestWindow &w = make();
    w.fileOpenSlot({photo});
    EXPECT_TRUE(w.openedPhotos().isEmpty());
    ASSERT_EQ(w.appDidFinishLaunching(), 0);
    QElapsedTimer timer;
    timer.start();
    while (w.openedPhotos().isEmpty() && timer.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    BLCtrlr::setSharedInstance(nullptr);
    EXPECT_EQ(w.openedPhotos(), QStringList{photo});
    EXPECT_EQ(w.ui()->mPreviewStackedWidget->currentWidget(), w.ui()->mPreviewPage);
    EXPECT_EQ(w.ui()->mPreviewNew->imageSize(), QSize(120, 80));
}

TEST_F(MainWindow, QtMessagesKeepTheirPercentSign)
{
    make();
    qWarning("%s", "disk 100% full");
    const QStringList lines = ZNLogCapture::lines().filter(QStringLiteral("disk 100"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("disk 100% full"))) << lines[0].toStdString();
    EXPECT_FALSE(lines[0].contains(QStringLiteral("100%%")));
}

TEST_F(MainWindow, PresetNamesSortNaturally)
{
    make();
    EXPECT_EQ(ZNPresetManager::sortPresetNames({"Look 10", "look 3", "Look 2", "Look 02b", "Look 1"}),
              (QStringList{"Look 1", "Look 2", "Look 02b", "Look 10", "look 3"}));
}

// Collapsing the left tab panel is remembered only for the Presets tab.
TEST_F(MainWindow, PresetsPanelCollapseIsStoredOnlyFromThePresetsTab)
{
    ELSettings *settings = ELSettings::sharedInstance();
    ASSERT_NE(settings, nullptr);
    settings->setPresetsPanelCollapsed(false);
    TestWindow &w = make();
    VemoTabbedWidget *tabs = w.ui()->mLeftTabbedWidgetBrowseAndNDE;
    tabs->selectTab(QStringLiteral("Filters"));
    tabs->setCollapsed(true);
    EXPECT_FALSE(settings->presetsPanelCollapsed());
    tabs->setCollapsed(false);
    tabs->selectTab(QStringLiteral("Presets"));
    tabs->setCollapsed(true);
    EXPECT_TRUE(settings->presetsPanelCollapsed());
    tabs->setCollapsed(false);
    EXPECT_FALSE(settings->presetsPanelCollapsed());
}

// Without a module the focus-peaking button toggles the window's own mask;
// its face follows the state.
TEST_F(MainWindow, FocusPeakingButtonTogglesTheMaskAndItsFace)
{
    TestWindow &w = make();
    VemoToolButton *button = w.ui()->mFocusPeakingToolButton;
    EXPECT_EQ(button->backgroundStyle(), 1);
    button->click();
    EXPECT_TRUE(w.focusPeakingEnabled());
    EXPECT_EQ(button->backgroundStyle(), 2);
    button->click();
    EXPECT_FALSE(w.focusPeakingEnabled());
    EXPECT_EQ(button->backgroundStyle(), 1);
}

TEST_F(MainWindow, MaskToggleModeFollowsTheSetting)
{
    struct Case
    {
        quint32 setting;
        int mode;
    } cases[] = {{0x636D5242, 2}, {0x636D534F, 1}, {0x636D5347, 0}, {0, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(ELMainWindow::maskToggleModeForSetting(c.setting), c.mode) << std::hex << c.setting;

    ELSettings *settings = ELSettings::sharedInstance();
    ASSERT_NE(settings, nullptr);
    const quint32 saved = settings->maskToggleMode();
    settings->setMaskToggleMode(0x636D534F);
    EXPECT_EQ(make().viewController()->maskToggleMode(), 1);
    settings->setMaskToggleMode(saved);
}

// The Sync All button asks the current module each time the selection
// changes or a document becomes ready.
TEST_F(MainWindow, SyncAllButtonFollowsTheModulesMenuState)
{
    ELPluginMgr *modules = ELPluginMgr::sharedInstance();
    modules->clear();
    TestWindow &w = make();
    QAbstractButton *syncAll = w.ui()->mButtonSyncAll;
    emit ELEmitter::sharedInstance()->browseSelectionChanged();
    EXPECT_FALSE(syncAll->isEnabled()) << "no module is current";

    bool offered = true;
    int synced = 0;
    ELPluginMgr::PluginInfo info;
    info.id = "com.corvel.test";
    info.actions.menuItemEnabled = [&](int item) { return item == ELPluginMgr::kMenuItemSyncAll && offered; };
    info.actions.syncAllPhotoSettings = [&] { ++synced; };
    modules->addPlugin(info);
    ASSERT_EQ(modules->activatePlugin("com.corvel.test"), 0);
    emit ELEmitter::sharedInstance()->documentReadyForEditing();
    EXPECT_TRUE(syncAll->isEnabled());
    syncAll->click();
    EXPECT_EQ(synced, 1);

    offered = false;
    emit ELEmitter::sharedInstance()->browseSelectionChanged();
    EXPECT_FALSE(syncAll->isEnabled());
    w.ui()->mButtonSyncAll->setEnabled(true);
    syncAll->click();
    EXPECT_EQ(synced, 1) << "a module that disables Sync All is not synced";
    modules->clear();
}

// The footer's Cancel and Save end the current module's run with their
// action; without a module they do nothing.
TEST_F(MainWindow, FooterFinishButtonsEndTheModulesRun)
{
    ELPluginMgr *modules = ELPluginMgr::sharedInstance();
    modules->clear();
    TestWindow &w = make();
    w.ui()->mCloseSaveButtonsWidget->show();
    w.ui()->mButtonClose->click();

    struct Case
    {
        QAbstractButton *button;
        int action;
    } cases[] = {{w.ui()->mButtonClose, ELPluginMgr::kFinishCancel}, {w.ui()->mButtonSave, ELPluginMgr::kFinishDone}};
    for (const Case &c : cases) {
        QList<int> finished;
        ELPluginMgr::PluginInfo info;
        info.id = "com.corvel.test.editing";
        info.displayName = QStringLiteral("Editing");
        info.actions.finish = [&](int action) { finished.append(action); };
        modules->addPlugin(info);
        ASSERT_EQ(modules->activatePlugin(info.id), 0);
        c.button->click();
        EXPECT_EQ(finished, QList<int>{c.action});
        modules->clear();
    }
}

// Without module buttons the module well moves behind the tool wells, and
// this edition's filmstrip gets the standalone-edit controller.
TEST_F(MainWindow, StartupPlacesTheModuleWellAndTheFilmstripController)
{
    ELPluginMgr::sharedInstance()->clear();
    TestWindow &w = make();
    ASSERT_EQ(w.appDidFinishLaunching(), 0);
    ELMainWindowUi *ui = w.ui();
    EXPECT_EQ(ui->mLeftBumperLayout->indexOf(ui->mPluginsWellLeftWidget),
              ui->mLeftBumperLayout->indexOf(ui->mToolWellStackedWidget) + 1);
    EXPECT_NE(qobject_cast<ZNStandaloneEditFilmstripController *>(w.filmstripWidget()->controller()), nullptr);
    EXPECT_NE(w.moduleOverflowControl(), nullptr);
    EXPECT_NE(w.navigatorCtrlr(), nullptr);
    EXPECT_TRUE(ui->breadcrumbHolder->isHidden());
}

} // namespace

// The cache rules need no window.
TEST(MainWindowCacheRules, MemoryCacheFolderNeedsTwoGiBFreeAndWriteAccess)
{
    struct Case
    {
        bool exists, writable;
        qint64 free;
        bool accepted;
    } cases[] = {
        {true, true, kGiB2, true},  {true, true, kGiB2 - 1, false}, {false, true, kGiB2 * 4, false},
        {true, false, kGiB2 * 4, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ELMainWindow::acceptsMemoryCacheRoot(c.exists, c.writable, c.free), c.accepted)
            << c.exists << c.writable << " " << c.free;
}

TEST(MainWindowCacheRules, DetailCacheTileStoreAndMemoryLimit)
{
    // A quarter of the image-cache share, never below 2 GiB.
    EXPECT_EQ(ELMainWindow::detailViewCacheBytes(8 * 1024LL * 1024 * 1024, 80.0), kGiB2);
    EXPECT_EQ(ELMainWindow::detailViewCacheBytes(0, 80.0), kGiB2);
    EXPECT_EQ(ELMainWindow::detailViewCacheBytes(64 * 1024LL * 1024 * 1024, 50.0), 8 * 1024LL * 1024 * 1024);
    EXPECT_EQ(ELMainWindow::effectiveTileStoreType(1), 0);
    EXPECT_EQ(ELMainWindow::effectiveTileStoreType(0), 0);
    EXPECT_EQ(ELMainWindow::effectiveTileStoreType(2), 2);
    EXPECT_FALSE(ELMainWindow::usesAbsoluteCacheMemory(0.0));
    EXPECT_TRUE(ELMainWindow::usesAbsoluteCacheMemory(1024.0));
}

TEST(MainWindowTileStore, CleanupEmptiesTheFolderButNotWhatLinksPointTo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir root(dir.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("store/a/b")));
    ASSERT_TRUE(root.mkpath(QStringLiteral("outside")));
    auto touch = [&](const QString &name) {
        QFile file(root.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    };
    touch(QStringLiteral("store/t1"));
    touch(QStringLiteral("store/.hidden"));
    touch(QStringLiteral("store/a/t2"));
    touch(QStringLiteral("store/a/b/t3"));
    touch(QStringLiteral("outside/keep"));
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("outside")), root.filePath(QStringLiteral("store/a/link"))));

    ZNLogCapture::clear();
    ZNLogCapture::start();
    int removed = -1;
    EXPECT_EQ(ELMainWindow::cleanupTileStore(root.filePath(QStringLiteral("store")), &removed), 0);
    const QStringList lines = ZNLogCapture::lines();
    ZNLogCapture::stop();
    ZNLogCapture::clear();

    EXPECT_EQ(removed, 5); // four files and the link itself
    EXPECT_TRUE(lines.contains(QStringLiteral("Cleanup: Removed 5 tile store files."))) << lines.join('\n').toStdString();
    const QDir store(root.filePath(QStringLiteral("store")));
    EXPECT_TRUE(store.exists());
    EXPECT_TRUE(store.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty());
    EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("outside/keep"))));
}
