// Module switching: the ask-deactivate-activate sequence and its refusals,
// Done and Cancel of an editing run, the photos a module hands over, the
// run information built from a request, and opening a photo in the active
// module.

#include "app/modules/ELPlugin.h"
#include "app/modules/ELPluginMgr.h"
#include "app/settings/ELSettings.h"
#include "app/tests/ELGuiAppFixture.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNPhotoLocationFactory.h"
#include "platform/qtcore/ZNPhotoLocationUtil.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/ZNExploreParams.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/tyl/ELPluginSwitchInfo.h"
#include "platform/tyl/TYLHost.h"
#include "platform/tyl/TYLPluginBase.h"
#include "platform/tyl/TYLPluginInfo.h"
#include "platform/tyl/TYLPreset.h"
#include "platform/tyl/TYLRunInfo.h"
#include "platform/widgets/VemoMessageBox.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <map>

namespace {

const std::string kProcess = ZNNDService::kZNTYLPluginIDProcess;
const std::string kResize = ZNNDService::kZNTYLPluginIDResize;
const std::string kStart = ZNNDService::kZNTYLPluginIDBrowseLight;
const std::string kBrowse = ZNNDService::kZNTYLPluginIDBrowse;
const std::string kLayers = ZNNDService::kZNTYLPluginIDExactoLayers;
const std::string kHdr = ZNNDService::kZNTYLPluginIDHDR;

QString text(const std::string &id)
{
    return QString::fromStdString(id);
}

// A module that writes what it is asked into a journal shared with the
// main window's hooks, so that the order of a switch shows; it can refuse
// to be left, fail its start-up or activation, and hand over photos.
class SwitchModule : public TYLPluginBase
{
public:
    SwitchModule(QStringList &journal, const std::string &id, int environment)
        : journal(journal)
    {
        info.setPluginID(id);
        info.displayName = text(id);
        info.pluginEnvironmentType = environment;
    }

    int describe(TYLPluginInfo &out) override
    {
        out = info;
        return 0;
    }
    int startup(TYLHost *host, TYLSettings *settings) override
    {
        TYLPluginBase::startup(host, settings);
        return startupCode;
    }
    int activate(TYLRunInfo &run) override
    {
        TYLPluginBase::activate(run);
        journal.append("activate " + text(info.pluginID));
        if (documentOnActivate)
            document = documentOnActivate;
        return activateCode;
    }
    bool shouldDeactivate(TYLRunInfo &, ELPluginDeactivateInfo &, ELPluginSwitchInfo &request) override
    {
        journal.append("ask " + text(info.pluginID));
        if (!retargetTo.empty()) {
            request.mPluginID = retargetTo;
            request.mRetarget = true;
        }
        return mayLeave;
    }
    int deactivate(TYLRunInfo &run, ELPluginDeactivateInfo &deactivation) override
    {
        journal.append(QStringLiteral("leave %1 action %2 exit %3 next %4")
                           .arg(text(info.pluginID))
                           .arg(deactivation.action())
                           .arg(deactivation.exitMode())
                           .arg(text(run.nextPluginID)));
        TYLPluginBase::deactivate(run, deactivation);
        return 0;
    }
    int filesToOpenOnSwitch(QList<ZNExploreKey> &keys) override
    {
        keys = handOver;
        return handOverCode;
    }
    std::optional<TYLDocumentInfo> currentDocumentInfo() override { return document; }
    int closeDoc2(TYLRunInfo &, int exitMode) override
    {
        journal.append(QStringLiteral("close %1").arg(exitMode));
        return closeCode;
    }
    int openDoc2(ZNPhotoLocation *location, TYLRunInfo &) override
    {
        journal.append("open " + (location ? location->path().path() : QStringLiteral("nothing")));
        return openCode;
    }

    QStringList &journal;
    TYLPluginInfo info;
    int startupCode = 0;
    int activateCode = 0;
    bool mayLeave = true;
    std::string retargetTo;
    QList<ZNExploreKey> handOver;
    int handOverCode = 0;
    std::optional<TYLDocumentInfo> document;
    // Opened while activating, as an editor given a photo does.
    std::optional<TYLDocumentInfo> documentOnActivate;
    int closeCode = 0;
    int openCode = 0;
};

// Records the module view modes and the finish buttons' state.
class SwitchHost : public TYLHost
{
public:
    QWidget *mainWindow() override { return &window; }
    void setModuleViewMode(int mode, bool filmstripAvailable) override { viewModes.append({mode, filmstripAvailable}); }
    void setFinishButtonsEnabled(bool enabled) override { finishButtons = enabled; }

    QWidget window;
    QList<QPair<int, bool>> viewModes;
    bool finishButtons = false;
};

class PluginSwitch : public ELGuiAppFixture
{
public:
    // The table's cases prepare and act through the fixture.
    void SetUp() override
    {
        ELGuiAppFixture::SetUp();
        // The start module the runs return to is the setting's default: the
        // start module of this edition.
        ELSettings::sharedInstance();
        manager()->clear();
        host = std::make_unique<SwitchHost>();
        ASSERT_TRUE(dir.isValid());
        // Catalog keys "k1", "k2", ... stand for the photos k1.jpg, ...
        ZNPhotoLocationFactory::setKeyResolver(
            [this](const ZNExploreKey &key, ZNQtPath &path, QString &guid, bool &isVersion) {
                path = ZNQtPath(photo(QString::fromUtf8(key.value())), false);
                guid.clear();
                isVersion = false;
                return 0;
            });
    }
    void TearDown() override
    {
        manager()->clear();
        modules.clear();
        ZNPhotoLocationFactory::setKeyResolver({});
        VemoMessageBox::setTestResponder(nullptr);
        ZNLogCapture::stop();
        host.reset();
        ELGuiAppFixture::TearDown();
    }

    static ELPluginMgr *manager() { return ELPluginMgr::sharedInstance(); }

    // A photo file of the temporary folder, made on first use.
    QString photo(const QString &name)
    {
        const QString path = dir.filePath(name + QStringLiteral(".jpg"));
        QFile file(path);
        if (!file.exists() && file.open(QIODevice::WriteOnly))
            file.close();
        return path;
    }

    SwitchModule *add(const std::string &id, int environment = kTYLPluginEnvironmentLayers)
    {
        auto *module = new SwitchModule(journal, id, environment);
        modules[id] = module;
        return module;
    }
    // The start module and the edit module, as an editing module that takes
    // photos.
    void addStartAndEditor()
    {
        add(kStart, kTYLPluginEnvironmentBrowseLight);
        SwitchModule *editor = add(kProcess);
        editor->info.isEditingModule = true;
        editor->info.takesPhotos = true;
    }
    // Hands the modules to the manager and starts them against the host and
    // the window's hooks; the window shows the layers page.
    void startUp()
    {
        for (const auto &[id, module] : modules)
            manager()->addBuiltInPlugin(module);
        ASSERT_EQ(manager()->initialize(), 0);
        manager()->startupPlugins(host.get(), nullptr);
        ELPluginMgr::ModuleWindow window;
        window.currentEnvironment = [this] { return environment; };
        window.showEnvironmentPage = [this](int page) {
            environment = page;
            journal.append(QStringLiteral("page %1").arg(page));
        };
        window.setCloseSaveToolTips = [this](const QString &close, const QString &save) {
            toolTips = {close, save};
        };
        manager()->setModuleWindow(window);
    }
    int switchTo(const std::string &id)
    {
        ELPluginSwitchInfo request(id);
        return manager()->switchToPlugin(request);
    }
    SwitchModule *module(const std::string &id) { return modules.at(id); }
    TYLRunInfo &runOf(const std::string &id) { return manager()->pluginWithID(id)->runInfo(); }
    QStringList photosOf(const std::string &id)
    {
        QStringList names;
        for (const TYLRunInfoPhoto &photo : std::as_const(runOf(id).photos))
            names.append(QFileInfo(photo.location()->path().path()).baseName());
        return names;
    }

    QTemporaryDir dir;
    QStringList journal;
    std::map<std::string, SwitchModule *> modules;
    std::unique_ptr<SwitchHost> host;
    int environment = kTYLPluginEnvironmentLayers;
    QStringList toolTips;
};

// ---------------------------------------------------------------------------
// The sequence

TEST_F(PluginSwitch, SwitchSequence)
{
    // Every case starts in the start module or in an editing run of the
    // edit module opened from it.
    enum From { Start, EditingStandalone, EditingRoundTrip };
    struct Case {
        const char *what;
        From from;
        std::function<void(PluginSwitch &)> prepare;
        std::function<int(PluginSwitch &)> act;
        int code;
        QStringList journal;
        std::string active;
    };
    const auto nothing = [](PluginSwitch &) {};
    const auto toEditor = [](PluginSwitch &t) { return t.switchTo(kProcess); };
    const auto finish = [](int action, int exitMode) {
        return [action, exitMode](PluginSwitch &) {
            ELPluginMgr::FinishEditingRequest request;
            request.action = action;
            request.exitMode = exitMode;
            return manager()->finishEditing(request).code;
        };
    };
    const QString leaveStart = "leave " + text(kStart) + " action 2 exit 0 next " + text(kProcess);
    const QString leaveEditor = "leave " + text(kProcess) + " action %1 exit %2 next %3";
    const QString activateEditor = "activate " + text(kProcess);
    const QString activateStart = "activate " + text(kStart);
    const Case cases[] = {
        {"allowed", Start, nothing, toEditor, 0,
         {"ask " + text(kStart), leaveStart, "page 0", activateEditor}, kProcess},
        {"refused by the active module", Start, [](PluginSwitch &t) { t.module(kStart)->mayLeave = false; },
         toEditor, 0, {"ask " + text(kStart)}, kStart},
        {"target unknown", Start, nothing, [](PluginSwitch &t) { return t.switchTo("com.example.nowhere"); }, 1006,
         {}, kStart},
        {"target failed to start", Start, [](PluginSwitch &t) { t.module(kProcess)->startupCode = 1002; }, toEditor,
         1006, {}, kStart},
        {"target fails to activate: active all the same", Start,
         [](PluginSwitch &t) { t.module(kProcess)->activateCode = 1002; }, toEditor, 0,
         {"ask " + text(kStart), leaveStart, "page 0", activateEditor}, kProcess},
        {"retargeted by the module being left", Start,
         [](PluginSwitch &t) {
             t.module(kStart)->retargetTo = kResize;
             t.module(kResize)->info.takesPhotos = true;
         },
         toEditor, 0,
         {"ask " + text(kStart), "leave " + text(kStart) + " action 2 exit 0 next " + text(kResize), "page 0",
          "activate " + text(kResize)},
         kResize},
        {"retargeted to a module that takes no photos", Start,
         [](PluginSwitch &t) { t.module(kStart)->retargetTo = kResize; }, toEditor, 0, {"ask " + text(kStart)},
         kStart},
        {"Done, standalone: back to the start module", EditingStandalone, nothing, finish(2, 1), 0,
         {"ask " + text(kProcess), leaveEditor.arg(2).arg(1).arg(text(kStart)), "page 2", activateStart}, kStart},
        {"Cancel, standalone", EditingStandalone, nothing, finish(1, 1), 0,
         {"ask " + text(kProcess), leaveEditor.arg(1).arg(1).arg(text(kStart)), "page 2", activateStart}, kStart},
        {"Done, round trip: no module follows", EditingRoundTrip, nothing, finish(2, 1), 0,
         {"ask " + text(kProcess), leaveEditor.arg(2).arg(1).arg(QString())}, ""},
        {"Cancel, round trip", EditingRoundTrip, nothing, finish(1, 1), 0,
         {"ask " + text(kProcess), leaveEditor.arg(1).arg(1).arg(QString())}, ""},
        {"Done, quitting: nothing is activated", EditingStandalone, nothing, finish(2, ELPluginMgr::kExitQuit), 0,
         {"ask " + text(kProcess), leaveEditor.arg(2).arg(3).arg(QString())}, ""},
        {"Done refused by the editing module", EditingStandalone,
         [](PluginSwitch &t) { t.module(kProcess)->mayLeave = false; }, finish(2, 1), 0, {"ask " + text(kProcess)},
         kProcess},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        manager()->clear();
        modules.clear();
        addStartAndEditor();
        add(kResize);
        c.prepare(*this);
        startUp();
        environment = kTYLPluginEnvironmentLayers;
        ASSERT_EQ(switchTo(kStart), 0);
        ASSERT_EQ(manager()->activePluginID(), kStart);
        if (c.from != Start) {
            ELPluginSwitchInfo request(kProcess);
            if (c.from == EditingRoundTrip) {
                request.mFinishMode = 2;
                request.mReturnToStartModule = false;
            }
            ASSERT_EQ(manager()->switchToPlugin(request), 0);
            ASSERT_EQ(manager()->activePluginID(), kProcess);
        }
        journal.clear();
        ZNLogCapture::clear();
        ZNLogCapture::start();

        EXPECT_EQ(c.act(*this), c.code);
        EXPECT_EQ(journal, c.journal);
        EXPECT_EQ(manager()->activePluginID(), c.active);
        if (c.code == 1006)
            EXPECT_FALSE(ZNLogCapture::lines().isEmpty()) << "a refused target is logged";
        ZNLogCapture::stop();
    }
}

// Cancel asks first in a module that wants it; keeping the editing changes
// nothing, Ok cancels.
TEST_F(PluginSwitch, CancelAsksBeforeLeavingAModuleThatWantsIt)
{
    addStartAndEditor();
    module(kProcess)->info.asksBeforeCancel = true;
    startUp();
    ASSERT_EQ(switchTo(kStart), 0);
    ASSERT_EQ(switchTo(kProcess), 0);

    struct Case {
        QMessageBox::StandardButton answer;
        bool keptEditing;
        std::string active;
    };
    for (const Case &c : {Case{QMessageBox::Cancel, true, kProcess}, Case{QMessageBox::Ok, false, kStart}}) {
        QStringList questions;
        VemoMessageBox::setTestResponder([&](VemoMessageBoxRequest &request) {
            questions.append(request.text);
            EXPECT_EQ(request.defaultButton, int(QMessageBox::Cancel));
            return int(c.answer);
        });
        const ELPluginMgr::FinishEditingOutcome outcome = manager()->finishEditing(ELPluginMgr::kFinishCancel);
        EXPECT_EQ(outcome.code, 0);
        EXPECT_EQ(outcome.keptEditing, c.keptEditing);
        EXPECT_EQ(outcome.changed, !c.keptEditing);
        EXPECT_EQ(manager()->activePluginID(), c.active);
        EXPECT_EQ(questions, QStringList{"Are you sure you want to cancel editing?\n\nAny work will be lost."});
    }

    // Done never asks.
    ASSERT_EQ(switchTo(kProcess), 0);
    int asked = 0;
    VemoMessageBox::setTestResponder([&](VemoMessageBoxRequest &) { return ++asked, int(QMessageBox::Ok); });
    EXPECT_TRUE(manager()->finishEditing(ELPluginMgr::kFinishDone).changed);
    EXPECT_EQ(asked, 0);
}

// ---------------------------------------------------------------------------
// Photos handed over

TEST_F(PluginSwitch, TheModuleBeingLeftHandsOverItsPhotos)
{
    struct Case {
        const char *what;
        std::string from;
        std::string to;
        QStringList photos;
        // Where the target's run returns to.
        std::string returnsTo;
    };
    const Case cases[] = {
        {"browse to edit: the last chosen photo", kBrowse, kProcess, {"k3"}, kBrowse},
        {"browse to the layered editor: all of them", kBrowse, kLayers, {"k1", "k2", "k3"}, kBrowse},
        {"start to edit: nothing, the start module takes over", kStart, kProcess, {}, kStart},
        {"edit to resize: the open photo, and the edit run's return module", kProcess, kResize, {"k2"}, kBrowse},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        manager()->clear();
        modules.clear();
        add(kBrowse);
        add(kStart, kTYLPluginEnvironmentBrowseLight);
        for (const std::string &id : {kProcess, kResize, kLayers}) {
            SwitchModule *editor = add(id);
            editor->info.isEditingModule = id != kLayers;
            editor->info.takesPhotos = true;
        }
        module(kBrowse)->handOver = {ZNExploreKey("k1"), ZNExploreKey("k2"), ZNExploreKey("k3")};
        module(kProcess)->document = TYLDocumentInfo{ZNExploreKey("k2"), QString(), QString()};
        startUp();
        if (c.from == kProcess) {
            // The edit run was opened from browse with k2.
            module(kBrowse)->handOver = {ZNExploreKey("k2")};
            manager()->switchToPluginSlot(text(kBrowse));
        }
        manager()->switchToPluginSlot(text(c.from));
        ASSERT_EQ(manager()->activePluginID(), c.from);

        manager()->switchToPluginSlot(text(c.to));
        ASSERT_EQ(manager()->activePluginID(), c.to);
        EXPECT_EQ(photosOf(c.to), c.photos);
        EXPECT_EQ(manager()->finishTexts().returnPluginID, c.returnsTo);
    }
}

// A module that cannot hand over its photos does not stop the switch.
TEST_F(PluginSwitch, AFailedHandOverIsLoggedAndTheSwitchGoesOn)
{
    add(kBrowse);
    SwitchModule *editor = add(kProcess);
    editor->info.takesPhotos = true;
    module(kBrowse)->handOver = {ZNExploreKey("k1")};
    module(kBrowse)->handOverCode = 1002;
    startUp();
    manager()->switchToPluginSlot(text(kBrowse));
    ZNLogCapture::clear();
    ZNLogCapture::start();
    manager()->switchToPluginSlot(text(kProcess));
    EXPECT_EQ(manager()->activePluginID(), kProcess);
    EXPECT_TRUE(photosOf(kProcess).isEmpty());
    EXPECT_TRUE(ZNLogCapture::lines().join('\n').contains("1002"));
}

// ---------------------------------------------------------------------------
// The run information built from a request

TEST_F(PluginSwitch, RunInformationFromTheRequest)
{
    addStartAndEditor();
    startUp();
    ASSERT_EQ(switchTo(kStart), 0);

    ZNPhotoLocation *first = nullptr;
    ZNPhotoLocation *second = nullptr;
    ASSERT_EQ(ZNPhotoLocationFactory::initialize(ZNQtPath(photo("b"), false), first), 0);
    ASSERT_EQ(ZNPhotoLocationFactory::initialize(ZNQtPath(photo("a"), false), second), 0);
    auto *preset = new TYLPreset;
    {
        ELPluginSwitchInfo request(kProcess);
        request.addPhoto(first, true, false);
        request.addPhoto(second, false, true);
        request.setPreset(preset);
        request.mStackPath = QStringLiteral("effects/glow");
        request.mHostKind = 2;
        request.mAllowExport = false;
        request.mRunFlagC = false;
        request.mAllowTextTool = false;
        request.mRunFlagE = false;
        request.mRunFlagF = true;
        ASSERT_EQ(manager()->switchToPlugin(request), 0);
    }
    ZNPhotoLocationUtil::Release(first);
    ZNPhotoLocationUtil::Release(second);

    const TYLRunInfo &run = runOf(kProcess);
    EXPECT_EQ(photosOf(kProcess), QStringList({"b", "a"}));
    ASSERT_EQ(run.photos.size(), 2);
    EXPECT_TRUE(run.photos[0].firstFlag() && !run.photos[0].secondFlag());
    EXPECT_TRUE(!run.photos[1].firstFlag() && run.photos[1].secondFlag());
    EXPECT_EQ(run.preset(), preset);
    EXPECT_EQ(run.stackPath, "effects/glow");
    EXPECT_EQ(run.hostKind, 2);
    EXPECT_FALSE(run.allowExport);
    EXPECT_FALSE(run.runFlagC);
    EXPECT_FALSE(run.allowTextTool);
    EXPECT_FALSE(run.runFlagE);
    EXPECT_TRUE(run.firstFlag);
    EXPECT_TRUE(run.allowCropAndTransform);
    EXPECT_EQ(run.finishMode, 1);
    EXPECT_EQ(run.menuApplyText(), "Done");
    EXPECT_EQ(run.menuCancelText(), "Cancel");
    EXPECT_FALSE(run.editSingleImage);
    // Opened from the start module, the run returns there.
    EXPECT_EQ(manager()->finishTexts().returnPluginID, kStart);
    EXPECT_EQ(toolTips, QStringList({"Cancel and close the photo", "Applies your settings, saves and closes the photo."}));
    preset->Release();

    // Leaving drops the preset the run held.
    ASSERT_EQ(switchTo(kStart), 0);
    EXPECT_EQ(runOf(kProcess).preset(), nullptr);
}

TEST_F(PluginSwitch, ReturnModuleAndFinishMode)
{
    struct Case {
        const char *what;
        std::string returnID;
        bool returnToStart;
        int finishMode;
        std::string returnsTo;
        QString doneToolTip;
    };
    const Case cases[] = {
        {"named", kStart, false, 1, kStart, "Applies your settings, saves and closes the photo."},
        {"unnamed: the start module", "", true, 1, kStart, "Applies your settings, saves and closes the photo."},
        {"unnamed, started by a host: nowhere", "", false, 1, "", "Saves all edits performed and leaves Edit."},
        {"a round trip", "", false, 2, "", "Applies your settings and returns to the host."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        manager()->clear();
        modules.clear();
        addStartAndEditor();
        startUp();
        ELPluginSwitchInfo request(kProcess);
        request.mReturnPluginID = c.returnID;
        request.mReturnToStartModule = c.returnToStart;
        request.mFinishMode = c.finishMode;
        ASSERT_EQ(manager()->switchToPlugin(request), 0);
        EXPECT_EQ(manager()->finishTexts().returnPluginID, c.returnsTo);
        EXPECT_EQ(runOf(kProcess).finishMode, c.finishMode);
        ASSERT_EQ(toolTips.size(), 2);
        EXPECT_EQ(toolTips[1], c.doneToolTip);
    }
}

TEST_F(PluginSwitch, WhoReceivesPhotosAndTools)
{
    struct Case {
        const char *what;
        std::string previous;
        std::string target;
        bool takesPhotos;
        bool photos;
        bool cropAndTransform;
    };
    const Case cases[] = {
        {"a module that takes photos", kStart, kProcess, true, true, true},
        {"a module that takes none", kStart, kProcess, false, false, true},
        {"the HDR module takes them anyway", kStart, kHdr, false, true, true},
        {"after the layered editor: no crop", kLayers, kProcess, true, true, false},
        {"after the layered editor, resizing keeps crop", kLayers, kResize, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        manager()->clear();
        modules.clear();
        add(kStart, kTYLPluginEnvironmentBrowseLight);
        add(kLayers);
        add(c.target)->info.takesPhotos = c.takesPhotos;
        startUp();
        ASSERT_EQ(switchTo(c.previous), 0);
        ZNPhotoLocation *location = nullptr;
        ASSERT_EQ(ZNPhotoLocationFactory::initialize(ZNQtPath(photo("p"), false), location), 0);
        ELPluginSwitchInfo request(c.target);
        request.addPhoto(location, false, false);
        ZNPhotoLocationUtil::Release(location);
        ASSERT_EQ(manager()->switchToPlugin(request), 0);
        EXPECT_EQ(runOf(c.target).photos.size(), c.photos ? 1 : 0);
        EXPECT_EQ(runOf(c.target).allowCropAndTransform, c.cropAndTransform);
        EXPECT_EQ(runOf(c.target).notAfterLayeredEditor, c.previous != kLayers);
    }
}

// A request that names a personality reaches its module with it.
TEST_F(PluginSwitch, APersonalityIdReachesItsModule)
{
    SwitchModule *editor = add(kProcess);
    TYLPluginPersonality develop;
    develop.setPluginID(kProcess);
    develop.setPersonalityID(ZNNDService::kZNTYLPluginIDDevelop);
    editor->info.addPersonality(develop);
    startUp();
    ASSERT_EQ(switchTo(ZNNDService::kZNTYLPluginIDDevelop), 0);
    EXPECT_EQ(manager()->activePluginID(), kProcess);
    EXPECT_EQ(manager()->activePersonalityID(), ZNNDService::kZNTYLPluginIDDevelop);
    EXPECT_EQ(runOf(kProcess).personalityID, ZNNDService::kZNTYLPluginIDDevelop);
    // A module with personalities gets the edit layout.
    ASSERT_FALSE(host->viewModes.isEmpty());
    EXPECT_EQ(host->viewModes.last().first, TYLHost::kModuleViewEdit);
}

// ---------------------------------------------------------------------------
// Opening photos

// A photo opened for editing goes alone to the edit module, which edits it
// as a single image; the open is requested even when the module being left
// refuses to go.
TEST_F(PluginSwitch, OpeningAPhotoForEditing)
{
    ZNExploreParams params;
    params.setValue(ZNExploreParams::kDatastoreLocation, dir.filePath(QStringLiteral("store")));
    ASSERT_EQ(ZNExploreService::initialize(params, 0, nullptr), 0);
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::gray);
    const QString path = dir.filePath(QStringLiteral("edit me.jpg"));
    ASSERT_TRUE(image.save(path));

    for (const bool mayLeave : {true, false}) {
        SCOPED_TRACE(mayLeave ? "the start module lets go" : "the start module stays");
        manager()->clear();
        modules.clear();
        addStartAndEditor();
        module(kStart)->mayLeave = mayLeave;
        startUp();
        ASSERT_EQ(switchTo(kStart), 0);
        ZNPhotoLocation *location = nullptr;
        ASSERT_EQ(ZNPhotoLocationFactory::initialize(ZNQtPath(path, false), location), 0);
        EXPECT_EQ(manager()->openPhotoInModule(location, std::string(), true), 0);
        ZNPhotoLocationUtil::Release(location);
        if (!mayLeave) {
            EXPECT_EQ(manager()->activePluginID(), kStart);
            continue;
        }
        ASSERT_EQ(manager()->activePluginID(), kProcess);
        EXPECT_EQ(manager()->activePersonalityID(), ZNNDService::kZNTYLPluginIDDevelop);
        const TYLRunInfo &run = runOf(kProcess);
        EXPECT_EQ(photosOf(kProcess), QStringList{"edit me"});
        EXPECT_TRUE(run.photos.first().firstFlag());
        EXPECT_TRUE(run.editSingleImage);
        EXPECT_TRUE(run.saveIntermediateFiles);
        EXPECT_TRUE(manager()->isEditingSingleImage());
    }
    manager()->clear();
    ZNExploreService::shutdown();
}

TEST_F(PluginSwitch, OpeningAPhotoInTheActiveModule)
{
    struct Case {
        const char *what;
        bool active;
        bool document;
        bool canReplace;
        int closeCode;
        int code;
        QStringList journal;
    };
    const QString open = "open " + QStringLiteral("%1/k5.jpg");
    const Case cases[] = {
        {"no active module: nothing", false, false, false, 0, 0, {}},
        {"no document: opened", true, false, false, 0, 0, {"open"}},
        {"a document it cannot replace", true, true, false, 0, 1025, {}},
        {"replaced", true, true, true, 0, 0, {"close 2", "open"}},
        {"nothing to close counts as closed", true, true, true, 1059, 0, {"close 2", "open"}},
        {"a failed close ends it", true, true, true, 1002, 1002, {"close 2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        manager()->clear();
        modules.clear();
        SwitchModule *editor = add(kProcess);
        editor->info.takesPhotos = true;
        editor->info.canReplaceDocument = c.canReplace;
        editor->closeCode = c.closeCode;
        if (c.document)
            editor->document = TYLDocumentInfo{ZNExploreKey("k1"), QString(), QString()};
        startUp();
        if (c.active)
            ASSERT_EQ(switchTo(kProcess), 0);
        journal.clear();
        EXPECT_EQ(manager()->openPhotoInActivePlugin(ZNExploreKey("k5")), c.code);
        QStringList expected = c.journal;
        for (QString &line : expected) {
            if (line == "open")
                line = open.arg(dir.path());
        }
        EXPECT_EQ(journal, expected);
    }
}

TEST_F(PluginSwitch, ControlsFollowADocumentOpenedWhileActivating)
{
    addStartAndEditor();
    module(kProcess)->info.canReplaceDocument = true;
    module(kProcess)->documentOnActivate = TYLDocumentInfo{ZNExploreKey("k1"), photo("k1"), "k1.jpg"};
    startUp();
    // The window's document-bound controls are refreshed with what the
    // manager knows at each call.
    QList<bool> seen;
    ELPluginMgr::ModuleWindow window;
    window.updateModuleButtonsEnabled = [&] { seen.append(manager()->activePluginHasDocument()); };
    manager()->setModuleWindow(window);

    ASSERT_EQ(switchTo(kProcess), 0);
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_TRUE(seen.last()) << "the photo the editor opened while activating enables its controls";

    seen.clear();
    ASSERT_EQ(switchTo(kStart), 0);
    module(kProcess)->documentOnActivate.reset();
    module(kProcess)->document.reset();
    ASSERT_EQ(switchTo(kProcess), 0);
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_FALSE(seen.last());
    module(kProcess)->document = TYLDocumentInfo{ZNExploreKey("k5"), photo("k5"), "k5.jpg"};
    EXPECT_EQ(manager()->openPhotoInActivePlugin(ZNExploreKey("k5")), 0);
    EXPECT_TRUE(seen.last()) << "a photo opened in the running editor";
}

} // namespace
