// The edit module through its life: start-up, activation with a photo,
// leaving, input while active, the composite for the host, and the
// controller's events-blocked state across threads.

#include "edit/controller/PCController.h"
#include "edit/module/PCPlugin.h"
#include "edit/tests/PCLoadingFixtures.h"
#include "edit/tests/PCEditServicesFixture.h"
#include "edit/tests/PCModuleFixture.h"
#include "edit/tools/PCToolController.h"

#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNImage.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNPhotoLocationFactory.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/ZNCoreStackLayer.h"
#include "platform/tyl/ELPluginDeactivateInfo.h"
#include "platform/tyl/ELPluginSwitchInfo.h"
#include "platform/tyl/TYLRunInfo.h"
#include "platform/tyl/TYLRunInfoPhoto.h"
#include "platform/widgets/ZNWidgetsNavigationKeys.h"

#include <QtCore/QDir>
#include <QtCore/QProcessEnvironment>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtCore/QTemporaryDir>
#include <QtCore/QFile>
#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

const QString kSample = QStringLiteral(HD_SAMPLES_DIR "/olympus_pen_e-p3_iso1600.jpg");

void addPhoto(TYLRunInfo &run, const QString &path)
{
    ZNPhotoLocation *location = PCEditServices::catalogLocation(path);
    ASSERT_NE(location, nullptr);
    TYLRunInfoPhoto photo;
    photo.setLocation(location);
    run.addPhoto(photo);
    location->release();
}

// Saves the window to $HD_MODULE_SHOTS/<name>.png when that is set.
void saveShot(QWidget &window, const QString &name)
{
    const QString folder = QProcessEnvironment::systemEnvironment().value(QStringLiteral("HD_MODULE_SHOTS"));
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// The photo's background load has ended and its document is on show.
bool waitForDocument(PCPlugin &module)
{
    return hdWaitFor([&] { return module.pendingLoadCount() == 0; }, 30000) && module.docCtrlr() &&
           module.docCtrlr()->imageLoaded();
}

bool hasExportButton(PCTestHost &host)
{
    for (QToolButton *button : host.utilityButtons()) {
        if (button->objectName() == QLatin1String("mExportButton"))
            return true;
    }
    return false;
}

TEST(EditModuleLifecycle, ActivationShowsThePhotoWithTheEditorAndLeavingTakesEverythingAway)
{
    // Leaving stores the settings, which registers the photo in the catalog
    // and writes its sidecar beside it: the photo is a copy in a folder of
    // the test's own.
    PCEditServices services(PCEditServices::kWithCatalog);
    QTemporaryDir photos;
    const QString photo = photos.filePath(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(QFile::copy(kSample, photo));
    PCTestHostConfig config;
    PCTestHost host;
    host.window.show();
    PCPlugin module(&config);
    PCController *controller = module.controller();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(PCController::sharedInstance(), controller);
    EXPECT_EQ(controller->personaIDs(), std::vector<std::string>{ZNNDService::kZNTYLPluginIDHushline});
    ASSERT_EQ(module.startup(&host, nullptr), 0);

    TYLRunInfo run;
    addPhoto(run, photo);
    ASSERT_EQ(module.activate(run), 0);
    ASSERT_TRUE(waitForDocument(module));
    EXPECT_TRUE(controller->isActive());
    EXPECT_EQ(host.displayModeSet, PCPlugin::kDisplayMode);
    EXPECT_EQ(host.strip.context, QStringLiteral("nde"));
    EXPECT_EQ(host.controller->dataProvider(), static_cast<ZNCoreViewDataProvider *>(module.docCtrlr()))
        << "the opened document is what the view renders";
    EXPECT_TRUE(module.eventFilterInstalled());
    EXPECT_TRUE(hasExportButton(host));
    EXPECT_EQ(controller->shortcutCount(), 2);
    EXPECT_NE(controller->dropFilter(), nullptr);
    EXPECT_EQ(host.overflow, static_cast<ITYLModuleOverflowContext *>(controller));
    EXPECT_EQ(host.toolGroupsAdded, 1);
    EXPECT_TRUE(host.resetAllMode) << "a one-layer photo resets everything";

    // The photo is rendered before the shot is taken.
    for (int i = 0; i < 200 && host.controller->shownRenderCount() == 0; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GT(host.controller->shownRenderCount(), 0);
    saveShot(host.window, QStringLiteral("edit-module-active"));

    ELPluginDeactivateInfo info;
    info.setExitMode(1);
    ELPluginSwitchInfo request;
    EXPECT_TRUE(module.shouldDeactivate(run, info, request));
    EXPECT_EQ(module.deactivate(run, info), 0);
    QCoreApplication::processEvents();
    saveShot(host.window, QStringLiteral("edit-module-left"));
    EXPECT_FALSE(hasExportButton(host));
    EXPECT_EQ(controller->exportButton(), nullptr);
    EXPECT_EQ(controller->shortcutCount(), 0);
    EXPECT_EQ(controller->dropFilter(), nullptr);
    EXPECT_FALSE(module.eventFilterInstalled());
    EXPECT_EQ(host.overflow, nullptr);
    EXPECT_EQ(module.docCtrlr(), nullptr);
    EXPECT_NE(info.documentController(), nullptr) << "the document is handed to the next module";

    EXPECT_EQ(module.shutdown(), 0);
    EXPECT_EQ(controller->toolController(), nullptr);
    EXPECT_EQ(module.shutdown(), 0) << "a second shut-down is harmless";
}

TEST(EditModuleLifecycle, ActivationWithoutContentFailsAndTakesNoInput)
{
    PCTestHostConfig config;
    PCTestHost host;
    PCPlugin module(&config);
    module.startup(&host, nullptr);
    TYLRunInfo run;
    run.personalityID = ZNNDService::kZNTYLPluginIDHushline;
    ZNLogCapture::start();
    EXPECT_EQ(module.activate(run), 1026);
    const QStringList lines = ZNLogCapture::lines();
    ZNLogCapture::stop();
    EXPECT_TRUE(lines.filter(QStringLiteral("activate failed ''")).size() == 1) << lines.join('\n').toStdString();
    EXPECT_FALSE(module.eventFilterInstalled());
    EXPECT_FALSE(module.controller()->isActive());
    EXPECT_FALSE(hasExportButton(host));
}

// ---- Leaving the module.

class LeavingModule : public PCPlugin
{
public:
    using PCPlugin::PCPlugin;
    int exportResult = 0;
    int saveResult = 0;
    bool leaveAfterFailure = false;
    QStringList calls;

protected:
    int quickExportDocOnShow(ELPluginSwitchInfo *) override
    {
        calls.append(QStringLiteral("quick"));
        return exportResult;
    }
    int exportPhotosOnLeave() override
    {
        calls.append(QStringLiteral("export"));
        return PCPlugin::exportPhotosOnLeave();
    }
    int exportDialog(const ZNExploreKey &, const QList<ZNExploreKey> &keys) override
    {
        calls.append(QStringLiteral("dialog %1").arg(keys.size()));
        return exportResult;
    }
    int saveForLeaving(bool) override
    {
        calls.append(QStringLiteral("save"));
        return saveResult;
    }
    bool confirmLeaveAfterFailedSave(int) override
    {
        calls.append(QStringLiteral("ask"));
        return leaveAfterFailure;
    }
};

TEST(EditModuleLifecycle, ShouldDeactivateDecidesByModeExportAndSave)
{
    PCEditServices services(PCEditServices::kWithCatalog);
    struct Case {
        const char *what;
        int exitMode;
        bool singleImage;
        bool skipExport;
        int keyCount;
        int exportResult;
        bool blocked;
        int saveResult;
        bool leaveAfterFailure;
        bool answer;
        QStringList calls;
    } cases[] = {
        {"one key: quick export, then save", 1, false, false, 1, 0, false, 0, false, true, {"export", "quick", "save"}},
        {"no key exports nothing", 1, false, false, 0, 0, false, 0, false, true, {"export", "save"}},
        {"three keys: the export dialog", 1, false, false, 3, 0, false, 0, false, true, {"export", "dialog 3", "save"}},
        {"a cancelled dialog keeps the module", 1, false, false, 3, 1007, false, 0, false, false,
         {"export", "dialog 3"}},
        {"a cancelled quick export keeps the module", 1, false, false, 1, 1007, false, 0, false, false,
         {"export", "quick"}},
        {"skip-export goes straight to the save", 1, false, true, 1, 0, false, 0, false, true, {"save"}},
        {"quitting neither exports nor saves", 4, false, false, 1, 0, false, 0, false, true, {}},
        {"single image: quick export, no save", 1, true, false, 1, 0, false, 0, false, true, {"quick"}},
        {"single image, cancelled", 1, true, false, 1, 1007, false, 0, false, false, {"quick"}},
        {"events blocked: nothing runs", 1, false, false, 1, 0, true, 0, false, false, {}},
        {"failed save leaving to no module keeps it", 3, false, true, 0, 0, false, 1002, false, false, {"save"}},
        {"failed save: the user stays", 1, false, true, 0, 0, false, 1002, false, false, {"save", "ask"}},
        {"failed save: the user leaves", 1, false, true, 0, 0, false, 1002, true, true, {"save", "ask"}},
    };
    PCTestHostConfig config;
    PCTestHost host;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LeavingModule module(&config);
        module.startup(&host, nullptr);
        TYLRunInfo run;
        run.editSingleImage = c.singleImage;
        addPhoto(run, kSample);
        ASSERT_EQ(module.activate(run), 0);
        ASSERT_TRUE(waitForDocument(module));
        host.strip.current = c.keyCount > 0 ? ZNExploreKey(QByteArray("k0")) : ZNExploreKey();
        host.strip.selected.clear();
        for (int i = 1; i < c.keyCount; ++i)
            host.strip.selected.push_back(ZNExploreKey(QByteArray("k") + QByteArray::number(i)));
        module.exportResult = c.exportResult;
        module.saveResult = c.saveResult;
        module.leaveAfterFailure = c.leaveAfterFailure;

        ELPluginDeactivateInfo info;
        info.setExitMode(c.exitMode);
        ELPluginSwitchInfo request;
        request.mSkipExport = c.skipExport;
        if (c.blocked)
            module.controller()->blockEventsSlot(true);
        EXPECT_EQ(module.shouldDeactivate(run, info, request), c.answer);
        if (c.blocked)
            module.controller()->blockEventsSlot(false);
        EXPECT_EQ(module.calls, c.calls);
        EXPECT_EQ(module.docCtrlr() != nullptr, true) << "asking never drops the document";
        module.deactivate(run, info);
    }
}

// ---- Input while the module is active.

TEST(EditModuleLifecycle, EventFilterTogglesThePreviewStepsTheFilmstripAndGuardsLoads)
{
    PCEditServices services(PCEditServices::kWithCatalog);
    PCTestHostConfig config;
    PCTestHost host;
    auto *field = new QLineEdit(&host.window);
    host.window.show();
    host.window.activateWindow();
    for (int i = 0; i < 50 && !host.window.isActiveWindow(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(host.window.isActiveWindow());
    PCPlugin module(&config);
    module.startup(&host, nullptr);
    TYLRunInfo run;
    addPhoto(run, kSample);
    ASSERT_EQ(module.activate(run), 0);
    ASSERT_TRUE(waitForDocument(module));

    const int toggle = ZNKeySequence::kPreviewShowToggle;
    struct KeyCase {
        const char *what;
        QEvent::Type type;
        int key;
        bool autoRepeat;
        bool focusField;
        bool consumed;
        bool previewAfter;
        QStringList strip;
    } keys[] = {
        {"toggle pressed shows the unedited photo", QEvent::KeyPress, toggle, false, false, false, false, {}},
        {"auto-repeat changes nothing", QEvent::KeyPress, toggle, true, false, false, false, {}},
        {"release shows the edits again", QEvent::KeyRelease, toggle, false, false, false, true, {}},
        {"Right steps forward", QEvent::KeyPress, Qt::Key_Right, false, false, true, true, {"next"}},
        {"its release is taken, no step", QEvent::KeyRelease, Qt::Key_Right, false, false, true, true, {}},
        {"Left steps back", QEvent::KeyPress, Qt::Key_Left, false, false, true, true, {"previous"}},
        {"a text field keeps its arrows", QEvent::KeyPress, Qt::Key_Left, false, true, false, true, {}},
    };
    for (const KeyCase &c : keys) {
        SCOPED_TRACE(c.what);
        host.strip.calls.clear();
        if (c.focusField)
            field->setFocus();
        else
            field->clearFocus();
        QCoreApplication::processEvents();
        QKeyEvent event(c.type, c.key, Qt::NoModifier, QString(), c.autoRepeat);
        EXPECT_EQ(module.eventFilter(host.view, &event), c.consumed);
        EXPECT_EQ(host.preview, c.previewAfter);
        EXPECT_EQ(host.strip.calls, c.strip);
    }

    // While a load has failed (load state not 0) input in the module's area
    // is refused, rating keys excepted.
    PCDocMsg failed;
    failed.result = 1068;
    module.onDocReady(failed);
    struct GuardCase {
        const char *what;
        QEvent *event;
        QObject *target;
        bool consumed;
    } guards[] = {
        {"a click on the view beeps", new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5),
                                                       Qt::LeftButton, Qt::LeftButton, Qt::NoModifier),
         host.view, true},
        {"a click elsewhere passes", new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5),
                                                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier),
         host.toolWell, false},
        {"a rating key passes", new QKeyEvent(QEvent::KeyPress, Qt::Key_3, Qt::NoModifier), host.view, false},
        {"a keypad rating passes", new QKeyEvent(QEvent::KeyPress, Qt::Key_5, Qt::KeypadModifier), host.view, false},
        {"Ctrl+5 beeps", new QKeyEvent(QEvent::KeyPress, Qt::Key_5, Qt::ControlModifier), host.view, true},
        {"another key beeps", new QKeyEvent(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier), host.view, true},
    };
    for (const GuardCase &c : guards) {
        SCOPED_TRACE(c.what);
        const int beeps = module.beepCount();
        EXPECT_EQ(module.eventFilter(c.target, c.event), c.consumed);
        EXPECT_EQ(module.beepCount(), beeps + (c.consumed ? 1 : 0));
        delete c.event;
    }

    // The browse button passes while the load state is not 0, and only then.
    QToolButton browse(&host.window);
    host.view->setProperty("dummy", 0);
    QWidget *inArea = new QWidget(host.view);
    PCPlugin::setBrowseModuleButtonProvider([inArea] { return inArea; });
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    EXPECT_FALSE(module.eventFilter(inArea, &click));
    PCDocMsg loaded;
    module.onDocReady(loaded);
    EXPECT_FALSE(module.eventFilter(inArea, &click)) << "nothing loading: no guard at all";
    PCPlugin::setBrowseModuleButtonProvider(nullptr);

    // Swipes step the filmstrip only at zoom 0.
    host.strip.calls.clear();
    module.onSwipe(QPoint(-3, 0));
    EXPECT_EQ(host.strip.calls, QStringList{QStringLiteral("next")});
    host.controller->setZoom(2.0);
    module.onSwipe(QPoint(3, 0));
    EXPECT_EQ(host.strip.calls, QStringList{QStringLiteral("next")});

    ELPluginDeactivateInfo info;
    module.deactivate(run, info);
}

// ---- The composite for the host.

class GPUModule : public PCPlugin
{
public:
    using PCPlugin::PCPlugin;
    bool gpu = true;

protected:
    bool canUseGPU() const override { return gpu; }
};

TEST(EditModuleLifecycle, CompositeIsScaledOnlyForGPUPreviews)
{
    PCEditServices services(PCEditServices::kWithCatalog);
    struct Case {
        bool preview;
        bool gpu;
        int width;
        int height;
        double scale;
    } cases[] = {
        {true, true, 4000, 2000, 0.2}, {true, true, 500, 400, 1.0},   {true, true, 1000, 1600, 0.5},
        {true, false, 4000, 2000, 1.0}, {false, true, 4000, 2000, 1.0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(PCPlugin::compositeScale(c.preview, c.gpu, c.width, c.height), c.scale)
            << c.width << "x" << c.height << " preview " << c.preview << " gpu " << c.gpu;

    PCTestHostConfig config;
    PCTestHost host;
    GPUModule module(&config);
    module.startup(&host, nullptr);
    ZNImage *image = nullptr;
    EXPECT_EQ(module.createCompositeImage(true, &image, nullptr, nullptr, nullptr), 1026) << "no document";

    TYLRunInfo run;
    addPhoto(run, kSample);
    ASSERT_EQ(module.activate(run), 0);
    ASSERT_TRUE(waitForDocument(module));
    ZNColorProfile *profile = nullptr;
    QSize size;
    ASSERT_EQ(module.createCompositeImage(true, &image, &profile, &size, nullptr), 0);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(profile, nullptr);
    const ZNRect canvas = static_cast<PCStackDocCtrlr *>(module.docCtrlr())->canvasRect100();
    EXPECT_DOUBLE_EQ(module.lastCompositeScale(), std::min({800.0 / canvas.width, 800.0 / canvas.height, 1.0}));
    EXPECT_EQ(size, QSize(canvas.width, canvas.height));
    EXPECT_LE(std::max(ZNImageGetWidth(image), ZNImageGetHeight(image)), 801);
    ZNImageRelease(image);
    ZNColorProfileRelease(profile);
    ELPluginDeactivateInfo info;
    module.deactivate(run, info);
}

// ---- The controller.

TEST(EditModuleLifecycle, EventsBlockedAnswersTheBlockingThreadAtOnceAndMakesOthersWait)
{
    PCTestHostConfig config;
    PCPlugin module(&config);
    PCController *controller = module.controller();
    EXPECT_FALSE(controller->eventsBlocked());
    controller->blockEventsSlot(true);
    EXPECT_TRUE(controller->eventsBlocked()) << "the GUI thread's own query must not deadlock";

    std::promise<void> asked;
    auto other = std::async(std::launch::async, [&] {
        asked.set_value();
        return controller->eventsBlocked();
    });
    asked.get_future().wait();
    EXPECT_EQ(other.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout)
        << "another thread waits while events are blocked";
    controller->blockEventsSlot(false);
    EXPECT_FALSE(other.get());
    EXPECT_FALSE(controller->eventsBlocked());
}

class NoMenuController : public PCController
{
public:
    using PCController::PCController;
    int createMenuController() override { return 1026; }
};

TEST(EditModuleLifecycle, ControllerActivationEdgeCases)
{
    PCTestHostConfig config;
    PCTestHost host;
    PCPlugin module(&config);
    module.startup(&host, nullptr);
    PCController *controller = module.controller();
    TYLRunInfo run;

    // A layerless native document: the layer activation adds goes again and
    // leaves nothing to undo.
    auto *native = new PCStackDocCtrlr;
    native->setDocPath(QStringLiteral("/tmp/empty.znphoto"));
    ASSERT_EQ(controller->activate(&host, &run, true, native, false), 0);
    EXPECT_EQ(module.undoStack()->count(), 0);
    EXPECT_EQ(native->numLayers(), 0);
    EXPECT_EQ(host.toolGroupsAdded, 1);
    EXPECT_EQ(controller->deactivate(true), 0);

    // A layerless photo keeps its new layer; a document switch adds no tool
    // groups.
    auto *photo = new PCStackDocCtrlr;
    photo->setDocPath(QStringLiteral("/tmp/photo.jpg"));
    ASSERT_EQ(controller->activate(&host, &run, true, photo, true), 0);
    EXPECT_EQ(photo->numLayers(), 1);
    EXPECT_EQ(host.toolGroupsAdded, 1);
    EXPECT_FALSE(controller->notDocumentSwitch());
    EXPECT_EQ(controller->deactivate(false), 0);

    struct ModeCase {
        int mode;
        bool layerCommands;
    } modes[] = {{1, false}, {2, true}, {3, false}, {7, false}, {8, true}, {0, true}};
    for (const ModeCase &c : modes) {
        controller->setEditorMode(c.mode, false);
        EXPECT_EQ(controller->layerCommandsEnabled(), c.layerCommands) << "mode " << c.mode;
    }
    native->Release();
    photo->Release();

    TYLUndoStack stack;
    NoMenuController bare(&stack);
    auto *doc = new PCStackDocCtrlr;
    EXPECT_EQ(bare.activate(&host, &run, true, doc, false), 1026);
    EXPECT_FALSE(bare.isActive());
    doc->Release();
}

} // namespace
