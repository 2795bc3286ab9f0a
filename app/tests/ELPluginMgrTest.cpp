// The module manager: which modules each product builds and in which order,
// start-up and its failures, module buttons and their enabled state,
// module bundles, and switching between modules.

#include "app/modules/ELModuleButtonRules.h"
#include "app/modules/ELPlugin.h"
#include "app/modules/ELPluginMgr.h"
#include "app/settings/ELSettings.h"
#include "app/startmodule/BLCtrlr.h"
#include "app/startmodule/BLPlugin.h"
#include "app/tests/ELGuiAppFixture.h"
#include "app/tests/ELSettingsFixture.h"
#include "browse/plugin/BRPlugin.h"
#include "edit/module/PCPlugin.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/ZNPhotoLocationFactory.h"
#include "platform/qtcore/ZNPhotoLocationUtil.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/tyl/ELPluginSwitchInfo.h"
#include "platform/tyl/TYLHost.h"
#include "platform/tyl/TYLPluginBase.h"
#include "platform/tyl/TYLPluginInfo.h"
#include "platform/tyl/TYLRunInfo.h"
#include "platform/widgets/VemoVToolbar.h"
#include "resize/module/RZPlugin.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QKeySequence>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>

#include <vector>

namespace {

const std::string kProcess = ZNNDService::kZNTYLPluginIDProcess;
const std::string kResize = ZNNDService::kZNTYLPluginIDResize;
const std::string kStart = ZNNDService::kZNTYLPluginIDBrowseLight;
const std::string kBrowse = ZNNDService::kZNTYLPluginIDBrowse;
const std::string kHdr = ZNNDService::kZNTYLPluginIDHDR;
const std::string kHome = ZNNDService::kZNTYLPluginIDHome;

// Records what the modules and the manager ask of the main window.
class FakeHost : public TYLHost
{
public:
    QWidget *mainWindow() override { return &window; }
    QAction *addMenu(QMenu *menu) override
    {
        menus.append(menu);
        return menu->menuAction();
    }
    void removeMenu(QMenu *menu) override { menus.removeAll(menu); }
    int addEnvironmentPage(int environment, QWidget *page) override
    {
        pages.append({environment, page});
        return 0;
    }
    void insertUtilityToolButton(QToolButton *button, int area, int index) override
    {
        utilityButtons.append({button, area, index});
    }
    bool showsToolButtonText() const override { return true; }
    void setToolButtonTextShown(bool shown) override { textShown.append(shown); }
    void setFinishButtonsEnabled(bool enabled) override { finishButtons.append(enabled); }
    void trackFeature(const QString &feature) override { features.append(feature); }

    struct Utility
    {
        QToolButton *button;
        int area;
        int index;
    };
    QWidget window;
    QList<QMenu *> menus;
    QList<QPair<int, QWidget *>> pages;
    QList<Utility> utilityButtons;
    QList<bool> textShown;
    QList<bool> finishButtons;
    QStringList features;
};

// A module whose description and answers the test chooses; it records what
// it is asked.
class FakeModule : public TYLPluginBase
{
public:
    explicit FakeModule(const std::string &id, const QString &name = QString(), const QString &button = QString())
    {
        info.setPluginID(id);
        info.displayName = name.isEmpty() ? QString::fromStdString(id) : name;
        info.buttonName = button;
    }

    int describe(TYLPluginInfo &out) override
    {
        out = info;
        return 0;
    }
    int startup(TYLHost *host, TYLSettings *settings) override
    {
        TYLPluginBase::startup(host, settings);
        ++startups;
        return startupCode;
    }
    int activate(TYLRunInfo &run) override
    {
        TYLPluginBase::activate(run);
        activations.append(run.personalityID);
        return 0;
    }
    bool shouldDeactivate(TYLRunInfo &, ELPluginDeactivateInfo &) override { return mayLeave; }
    int deactivate(TYLRunInfo &run, ELPluginDeactivateInfo &deactivation) override
    {
        nextPluginIDs.append(run.nextPluginID);
        actions.append(deactivation.action());
        exitModes.append(deactivation.exitMode());
        if (deactivateCode != 0)
            return deactivateCode;
        return TYLPluginBase::deactivate(run, deactivation);
    }
    int filesToOpenOnSwitch(QList<ZNExploreKey> &keys) override
    {
        keys = handOver;
        return 0;
    }

    TYLPluginInfo info;
    int startupCode = 0;
    int deactivateCode = 0;
    bool mayLeave = true;
    QList<ZNExploreKey> handOver;
    int startups = 0;
    QList<std::string> activations;
    QList<std::string> nextPluginIDs;
    QList<int> actions;
    QList<int> exitModes;
};

TYLPluginPersonality personality(const std::string &pluginID, const std::string &id, const QString &button,
                                 double order, const QString &toolTip = QString())
{
    TYLPluginPersonality p;
    p.setPluginID(pluginID);
    p.setPersonalityID(id);
    p.displayName = QString::fromStdString(id);
    p.buttonName = button;
    p.buttonToolTip = toolTip;
    p.order = order;
    return p;
}

class PluginMgr : public ELGuiAppFixture
{
protected:
    void SetUp() override
    {
        ELGuiAppFixture::SetUp();
        // The shared settings take their defaults (the start module among
        // them) from the product configured when they are first used; made
        // here, they are the program's own product's, whichever product a
        // test switches to.
        ELSettings::sharedInstance();
        manager()->clear();
        hostObject = std::make_unique<FakeHost>();
        toolbarObject = std::make_unique<VemoVToolbar>();
    }
    void TearDown() override
    {
        // Module buttons and pages are widgets: they go before the
        // application object.
        manager()->clear();
        toolbarObject.reset();
        hostObject.reset();
        ZNLogCapture::stop();
        ELGuiAppFixture::TearDown();
    }

    static ELPluginMgr *manager() { return ELPluginMgr::sharedInstance(); }

    static std::vector<std::string> ids(const QList<ELPlugin *> &plugins)
    {
        std::vector<std::string> result;
        for (const ELPlugin *plugin : plugins)
            result.push_back(plugin->pluginID());
        return result;
    }

    // The module, wrapped and completed by the manager.
    FakeModule *add(FakeModule *module)
    {
        manager()->addBuiltInPlugin(module);
        return module;
    }

    int startUp()
    {
        EXPECT_EQ(manager()->initialize(), 0);
        return manager()->startupPlugins(&host(), &toolbar());
    }

    FakeHost &host() { return *hostObject; }
    VemoVToolbar &toolbar() { return *toolbarObject; }

    std::unique_ptr<FakeHost> hostObject;
    std::unique_ptr<VemoVToolbar> toolbarObject;
};

// ---------------------------------------------------------------------------
// Modules per product

TEST_F(PluginMgr, EachProductBuildsItsModulesInOrder)
{
    struct Case {
        int product;
        std::vector<std::string> modules;
    };
    const Case cases[] = {
        {18, {kProcess, kResize, kStart}},           // noise reduction
        {20, {kResize, kStart}},                     // resize: no edit module
        {3, {kProcess, kResize, kStart}},            // effects
        {102, {kProcess, kResize}},                  // layered editor: its own first module
        {1, {kBrowse, kProcess, kResize, kHome}},    // photo suite
        {22, {kBrowse}},                             // keyword: neither edit nor resize
        {16, {kProcess, kResize, kStart, kHdr}},     // HDR
        {101, {kBrowse, kProcess, kResize}},         // browse product
    };
    for (const Case &c : cases) {
        ScopedProduct product(c.product);
        ASSERT_EQ(product.result, 0) << c.product;
        manager()->clear();
        ASSERT_EQ(manager()->initialize(), 0);
        ASSERT_EQ(manager()->createBuiltInPlugins(), 0);
        EXPECT_EQ(ids(manager()->plugins()), c.modules) << c.product;
        manager()->clear();
    }
}

// This edition places no module button: no well button, no Edit button, no
// utility button; the edit module is still listed as started (it has its
// noise-reduction personality's button) and the resize module, whose
// personalities stay empty here, is found though it has no button.
TEST_F(PluginMgr, NoiseReductionEditionPlacesNoModuleButton)
{
    ASSERT_TRUE(ELHostConfig::sharedInstance()->isHushlineProduct());
    ASSERT_EQ(manager()->initialize(), 0);
    ASSERT_EQ(manager()->createBuiltInPlugins(), 0);
    ASSERT_EQ(manager()->startupPlugins(&host(), &toolbar()), 0);

    EXPECT_TRUE(toolbar().buttons().isEmpty());
    EXPECT_TRUE(host().utilityButtons.isEmpty());
    EXPECT_TRUE(manager()->moduleButtonGroup()->buttons().isEmpty());
    EXPECT_EQ(ids(manager()->startedPlugins()), std::vector<std::string>{kProcess});

    ELPlugin *edit = manager()->pluginWithID(kProcess);
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(edit->moduleButtons().size(), 1);
    EXPECT_EQ(edit->moduleButtons().first().personalityID, ZNNDService::kZNTYLPluginIDHushline);
    EXPECT_EQ(manager()->pluginWithID(ZNNDService::kZNTYLPluginIDHushline), edit);
    ELPlugin *resize = manager()->pluginWithID(kResize);
    ASSERT_NE(resize, nullptr);
    EXPECT_FALSE(resize->hasModuleButtons());
    EXPECT_EQ(manager()->pluginWithID(ZNNDService::kZNTYLPluginIDRestore), nullptr);

    // The start module registered its page with the host.
    ASSERT_EQ(host().pages.size(), 1);
    EXPECT_EQ(host().pages.first().first, kTYLPluginEnvironmentBrowseLight);
    EXPECT_EQ(host().textShown, QList<bool>{true});
}

// In the suite the edit module's personality buttons stand in the module
// well and the resize module's buttons go to the right-bottom utility well.
TEST_F(PluginMgr, SuitePlacesEditButtonsInTheWellAndResizeButtonsInTheUtilityWell)
{
    ScopedProduct suite(1);
    ASSERT_EQ(suite.result, 0);
    manager()->addBuiltInPlugin(new PCPlugin(ELHostConfig::sharedInstance()));
    manager()->addBuiltInPlugin(new RZPlugin(ELHostConfig::sharedInstance()));
    ASSERT_EQ(startUp(), 0);

    const ELPlugin *edit = manager()->pluginWithID(kProcess);
    EXPECT_EQ(toolbar().buttons().size(), edit->moduleButtons().size());
    ASSERT_EQ(host().utilityButtons.size(), 2);
    for (int i = 0; i < host().utilityButtons.size(); ++i) {
        EXPECT_EQ(host().utilityButtons[i].area, 2);
        EXPECT_EQ(host().utilityButtons[i].index, i);
    }
    EXPECT_EQ(manager()->pluginWithID(ZNNDService::kZNTYLPluginIDRestore), manager()->pluginWithID(kResize));
    manager()->clear();
}

// The suite's module toolbar starts with the home button, then the browse
// button. Its browse module is the program's one browse object: the manager
// wraps it without owning it, so it outlives clear() (which deactivates it
// and makes it forget the wrapper's settings store) and the next set of
// modules wraps it again.
TEST_F(PluginMgr, SuiteWrapsTheSharedBrowseModuleWithoutOwningIt)
{
    ScopedProduct suite(1);
    ASSERT_EQ(suite.result, 0);
    ASSERT_EQ(manager()->initialize(), 0);
    ASSERT_EQ(manager()->createBuiltInPlugins(), 0);
    ASSERT_EQ(manager()->startupPlugins(&host(), &toolbar()), 0);
    const QList<QAbstractButton *> buttons = toolbar().buttons();
    ASSERT_GE(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), "Home");
    EXPECT_EQ(buttons[1]->text(), "Browse");
    EXPECT_EQ(manager()->browseModuleButton(), buttons[1]);

    QPointer<BRPlugin> browse = BRPlugin::sharedInstance();
    ASSERT_EQ(manager()->pluginWithID(kBrowse)->pluginInterface(), browse.data());
    ASSERT_EQ(manager()->activatePlugin(kBrowse), 0);
    EXPECT_TRUE(browse->isActive());
    EXPECT_FALSE(manager()->activePluginIsModal()) << "photos may be opened over the browse module";
    const int activations = browse->activationCount();

    manager()->clear();
    ASSERT_FALSE(browse.isNull());
    EXPECT_FALSE(browse->isActive());
    EXPECT_EQ(browse->settings(), nullptr);
    ASSERT_EQ(manager()->createBuiltInPlugins(), 0);
    ASSERT_EQ(manager()->startupPlugins(&host(), &toolbar()), 0);
    EXPECT_EQ(manager()->pluginWithID(kBrowse)->pluginInterface(), browse.data());
    ASSERT_EQ(manager()->activatePlugin(kBrowse), 0);
    EXPECT_EQ(browse->activationCount(), activations + 1);
    manager()->clear();
}

// The HDR module takes the photos of a switch although it does not say it
// takes photos, and hands their paths to the start module once the switch
// has completed.
TEST_F(PluginMgr, HdrModuleHandsItsPhotosToTheStartModuleAfterTheSwitch)
{
    ScopedProduct hdr(16);
    ASSERT_EQ(hdr.result, 0);
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("bracket.jpg"));
    QFile file(photo);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ZNPhotoLocation *location = nullptr;
    ASSERT_EQ(ZNPhotoLocationFactory::initialize(ZNQtPath(photo, false), location), 0);

    struct RecordingStartModule : BLCtrlr
    {
        void openFiles(const QStringList &paths) override { opened.append(paths); }
        QList<QStringList> opened;
    } startModule;
    BLCtrlr::setSharedInstance(&startModule);

    ASSERT_EQ(manager()->initialize(), 0);
    ASSERT_EQ(manager()->createBuiltInPlugins(), 0);
    ASSERT_EQ(startUp(), 0);
    ELPlugin *module = manager()->pluginWithID(kHdr);
    ASSERT_NE(module, nullptr);
    EXPECT_FALSE(module->hasModuleButtons());
    ELPluginSwitchInfo request(kHdr);
    request.addPhoto(location, true, false);
    ZNPhotoLocationUtil::Release(location);
    EXPECT_EQ(manager()->switchToPlugin(request), 0);
    EXPECT_EQ(manager()->activePluginID(), kHdr);
    EXPECT_TRUE(startModule.opened.isEmpty()) << "not while the switch runs";
    QCoreApplication::sendPostedEvents();
    BLCtrlr::setSharedInstance(nullptr);
    EXPECT_EQ(startModule.opened, QList<QStringList>{QStringList{photo}});
    manager()->clear();
}

// ---------------------------------------------------------------------------
// Start-up

TEST_F(PluginMgr, StartupReportsTheFirstFailureThatIsNotACancel)
{
    struct Case {
        std::vector<int> codes;
        int expected;
    };
    const Case cases[] = {
        {{0, 1002, 0}, 1002},       // a later success does not hide it
        {{1007, 1005, 0}, 1005},    // a cancel is no failure
        {{1002, 1005}, 1002},       // the first one counts
        {{1007, 0}, 0},
        {{0, 0}, 0},
    };
    for (const Case &c : cases) {
        manager()->clear();
        std::vector<FakeModule *> modules;
        for (size_t i = 0; i < c.codes.size(); ++i) {
            auto *module = add(new FakeModule("module." + std::to_string(i), QString(), QStringLiteral("M")));
            module->startupCode = c.codes[i];
            modules.push_back(module);
        }
        EXPECT_EQ(startUp(), c.expected) << ::testing::PrintToString(c.codes);
        for (size_t i = 0; i < c.codes.size(); ++i) {
            EXPECT_EQ(modules[i]->startups, 1) << "every module is started";
            const std::string id = "module." + std::to_string(i);
            // A failed module keeps no button but is still found.
            ELPlugin *plugin = manager()->pluginWithID(id);
            ASSERT_NE(plugin, nullptr);
            EXPECT_EQ(manager()->startedPlugins().contains(plugin), c.codes[i] == 0) << id;
        }
    }
}

TEST_F(PluginMgr, StartedModulesAreThoseWithButtonsSortedByDisplayName)
{
    add(new FakeModule("b", QStringLiteral("beta"), QStringLiteral("B")));
    add(new FakeModule("n", QStringLiteral("none"), QString()));
    add(new FakeModule("a", QStringLiteral("Zeta"), QStringLiteral("Z")));
    add(new FakeModule("c", QStringLiteral("alpha"), QStringLiteral("A")));
    ASSERT_EQ(startUp(), 0);
    // Case-sensitive: upper case sorts first.
    EXPECT_EQ(ids(manager()->startedPlugins()), (std::vector<std::string>{"a", "c", "b"}));
}

// ---------------------------------------------------------------------------
// A module's buttons

TEST_F(PluginMgr, PersonalityButtonsFollowTheirOrderAndSkipIncompleteOnes)
{
    auto *module = new FakeModule("m", QStringLiteral("Module"), QStringLiteral("Own"));
    module->info.personalities = {
        personality("m", "third", QStringLiteral("Third"), 3.0),
        personality("m", "", QStringLiteral("No id"), 0.5),
        personality("m", "first", QStringLiteral("First"), 1.0, QStringLiteral("First tip")),
        personality("m", "nobutton", QString(), 0.0),
        personality("m", "second", QStringLiteral("Second"), 2.0),
    };
    ELPlugin *plugin = manager()->addBuiltInPlugin(module);

    QStringList texts;
    QList<std::string> personalities;
    for (const ELPlugin::ModuleButton &entry : plugin->moduleButtons()) {
        texts.append(entry.button->text());
        personalities.append(entry.personalityID);
    }
    EXPECT_EQ(texts, QStringList({"First", "Second", "Third", "Own"}));
    EXPECT_EQ(personalities, QList<std::string>({"first", "second", "third", ""}));
    EXPECT_EQ(plugin->moduleButtons().first().button->toolTip(), "First tip");
    EXPECT_TRUE(plugin->builtInFlag());
}

TEST_F(PluginMgr, OwnButtonToolTipNamesTheModuleAndItsShortcut)
{
    struct Case {
        QString keys;
        QString toolTip;
    };
    const Case cases[] = {
        {QString(), QStringLiteral("Switch to Module")},
        {QStringLiteral("Ctrl+E"), QStringLiteral("Switch to Module (%1)")
                                       .arg(QKeySequence(QStringLiteral("Ctrl+E")).toString(QKeySequence::NativeText))},
    };
    for (const Case &c : cases) {
        auto *module = new FakeModule("m" + c.keys.toStdString(), QStringLiteral("Module"), QStringLiteral("Own"));
        module->info.keySequence = c.keys;
        ELPlugin *plugin = manager()->addBuiltInPlugin(module);
        ASSERT_EQ(plugin->moduleButtons().size(), 1);
        EXPECT_EQ(plugin->moduleButtons().first().button->toolTip(), c.toolTip);
    }
    // Neither a button name nor personalities: no button at all.
    EXPECT_FALSE(manager()->addBuiltInPlugin(new FakeModule("bare", QStringLiteral("Bare")))->hasModuleButtons());
}

TEST_F(PluginMgr, DisplayNamesCompareCaseSensitively)
{
    ELPlugin *lower = manager()->addBuiltInPlugin(new FakeModule("x", QStringLiteral("edit")));
    ELPlugin *upper = manager()->addBuiltInPlugin(new FakeModule("y", QStringLiteral("Edit")));
    EXPECT_NE(ELPlugin::compareDisplayNames(lower, upper), 0);
    EXPECT_EQ(ELPlugin::compareDisplayNames(lower, lower), 0);
}

// ---------------------------------------------------------------------------
// Button states

TEST(ModuleButtonRules, DecideEachButton)
{
    using namespace ELModuleButtonRules;
    using K = ModuleKind;
    using D = Decision;
    struct Case {
        const char *what;
        Moment moment;
        Button button;
        Decision expected;
    };
    auto moment = [](auto change) {
        Moment m;
        change(m);
        return m;
    };
    const Button browse{K::Browse, false, false, {}};
    const Button start{K::Start, false, false, {}};
    const Button home{K::Home, false, false, {}};
    const Button layers{K::Layers, true, false, {}};
    const Button edit{K::Other, true, true, "develop"};
    const Button resize{K::Resize, true, true, "com.corvel.resize"};
    const Button restore{K::Resize, true, true, "com.corvel.restore"};
    const Button other{K::Other, false, false, {}};
    const Case cases[] = {
        // Switching not allowed: everything off.
        {"no switch, browse", moment([](Moment &m) { m.switchAllowed = false; }), browse, D::Disable},
        {"no switch, edit", moment([](Moment &m) { m.switchAllowed = false; }), edit, D::Disable},
        // Enable off: browse, start and home keep their state.
        {"enable off, browse", moment([](Moment &m) { m.enable = false; }), browse, D::Keep},
        {"enable off, start", moment([](Moment &m) { m.enable = false; }), start, D::Keep},
        {"enable off, home", moment([](Moment &m) { m.enable = false; }), home, D::Keep},
        {"enable off, edit", moment([](Moment &m) { m.enable = false; }), edit, D::Disable},
        // Browse and start without a host catalog are always on.
        {"start, no catalog", moment([](Moment &m) { m.hostRun = true; }), start, D::Enable},
        {"browse in a conduit run", moment([](Moment &m) { m.conduitHostKind = 2; m.hostRun = true; }), browse,
         D::Disable},
        // A host round trip: resize alone when it is active and supported.
        {"round trip, home", moment([](Moment &m) { m.hostRun = true; }), home, D::Disable},
        {"round trip, layers", moment([](Moment &m) { m.hostRun = true; }), layers, D::Disable},
        {"round trip in resize, resize",
         moment([](Moment &m) { m.hostRun = true; m.active = K::Resize; }), resize, D::Enable},
        {"round trip in resize, edit",
         moment([](Moment &m) { m.hostRun = true; m.active = K::Resize; }), edit, D::Disable},
        {"round trip in resize unsupported, edit",
         moment([](Moment &m) { m.hostRun = true; m.active = K::Resize; m.hostSupportsResize = false; }), edit,
         D::Enable},
        {"round trip elsewhere, resize", moment([](Moment &m) { m.hostRun = true; }), resize, D::Disable},
        // Editing modules.
        {"from browse, photos", moment([](Moment &m) { m.active = K::Browse; m.hasKeys = m.analog = true; }), edit,
         D::Enable},
        {"from browse, one folder",
         moment([](Moment &m) { m.active = K::Browse; m.hasKeys = m.single = true; }), edit, D::Disable},
        {"from start, nothing", moment([](Moment &m) { m.active = K::Start; }), edit, D::Disable},
        {"from start, a document", moment([](Moment &m) { m.active = K::Start; m.document = true; }), edit,
         D::Disable},
        {"from resize", moment([](Moment &m) { m.active = K::Resize; m.analog = m.hasKeys = true; }), edit,
         D::Disable},
        {"elsewhere, a document", moment([](Moment &m) { m.document = true; }), edit, D::Enable},
        {"elsewhere, one non-photo key and a document",
         moment([](Moment &m) { m.document = m.single = m.hasKeys = true; }), edit, D::Disable},
        {"personalities not allowed",
         moment([](Moment &m) { m.document = true; m.allowPersonalities = 0; }), edit, D::Disable},
        // Other modules.
        {"other, no keys", Moment(), other, D::Enable},
        {"other, a stack", moment([](Moment &m) { m.hasKeys = m.firstKeyIsStack = true; }), other, D::Enable},
        {"other, a folder", moment([](Moment &m) { m.hasKeys = true; }), other, D::Disable},
        // The resize module shows only the running personality's button.
        {"resize running, its button",
         moment([](Moment &m) { m.active = K::Resize; m.activePersonalityID = "com.corvel.resize"; m.hostRun = true; }),
         resize, D::Enable},
        {"resize running, the other button",
         moment([](Moment &m) { m.active = K::Resize; m.activePersonalityID = "com.corvel.resize"; m.hostRun = true; }),
         restore, D::Disable},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decide(c.moment, c.button), c.expected) << c.what;
}

// The manager asks the active module what it would hand over: one folder
// key makes the editing modules' buttons unavailable.
TEST_F(PluginMgr, ButtonsFollowWhatTheActiveModuleHandsOver)
{
    auto *start = add(new FakeModule(kStart, QStringLiteral("Start"), QStringLiteral("S")));
    auto *editor = new FakeModule("editor", QStringLiteral("Editor"), QStringLiteral("E"));
    editor->info.isEditingModule = true;
    add(editor);
    ASSERT_EQ(startUp(), 0);
    ASSERT_EQ(manager()->activatePlugin(kStart), 0);
    QAbstractButton *editButton = manager()->pluginWithID("editor")->moduleButtons().first().button;
    QAbstractButton *startButton = manager()->pluginWithID(kStart)->moduleButtons().first().button;

    start->handOver = {ZNExploreKey(QByteArrayLiteral("not-a-photo"))};
    manager()->updateModuleButtons(true, -1);
    EXPECT_FALSE(editButton->isEnabled());
    EXPECT_TRUE(startButton->isEnabled());

    startButton->setEnabled(false);
    manager()->updateModuleButtons(false, -1);
    EXPECT_FALSE(startButton->isEnabled()) << "enable off keeps the start button's state";
    startButton->setEnabled(true);
    manager()->updateModuleButtons(false, -1);
    EXPECT_TRUE(startButton->isEnabled());
}

// ---------------------------------------------------------------------------
// Module bundles

TEST_F(PluginMgr, OnlyBundlesOfInterfaceVersion326Load)
{
    ZNLogCapture::clear();
    ZNLogCapture::start();
    const QString folder = QStringLiteral(HD_TEST_BUNDLES_DIR);
    ASSERT_TRUE(QFile::exists(folder + QStringLiteral("/TestModule326.tylplugin")));
    EXPECT_EQ(manager()->loadPluginBundles(folder), 1);

    ELPlugin *loaded = manager()->pluginWithID("com.example.bundle326");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->displayName(), "Bundle 326");
    EXPECT_TRUE(loaded->builtInFlag());
    EXPECT_TRUE(loaded->hasModuleButtons());
    EXPECT_EQ(manager()->pluginPresetExtensions(), QStringList{"hdbundle"});
    EXPECT_EQ(manager()->pluginWithID("com.example.bundle325"), nullptr);
    const QString log = ZNLogCapture::lines().join(QLatin1Char('\n'));
    EXPECT_TRUE(log.contains(QStringLiteral("TestModule325.tylplugin was made for interface version 325")))
        << log.toStdString();

    // The same module again is refused: a bundle never replaces a module.
    EXPECT_EQ(manager()->loadPluginBundles(folder), 0);
    EXPECT_EQ(manager()->plugins().size(), 1);
}

TEST_F(PluginMgr, FilesThatAreNoModulesAreRefused)
{
    ZNLogCapture::clear();
    ZNLogCapture::start();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile text(dir.filePath(QStringLiteral("Text.tylplugin")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a library");
    text.close();
    // A shared library without the entry points.
    ASSERT_TRUE(QFile::copy(QStringLiteral(HD_TEST_BUNDLES_DIR) + QStringLiteral("/TestModule326.tylplugin"),
                            dir.filePath(QStringLiteral("Ignored.so"))));

    EXPECT_EQ(manager()->loadPluginBundles(dir.path()), 0);
    EXPECT_TRUE(manager()->plugins().isEmpty());
    EXPECT_TRUE(ZNLogCapture::lines().join(QLatin1Char('\n')).contains(QStringLiteral("Text.tylplugin")));
    EXPECT_EQ(manager()->loadPluginBundles(QString()), 0);
}

// ---------------------------------------------------------------------------
// Switching

TEST_F(PluginMgr, SwitchingDeactivatesTheActiveModuleBeforeActivatingTheNext)
{
    auto *first = add(new FakeModule("first", QStringLiteral("First"), QStringLiteral("1")));
    auto *second = add(new FakeModule("second", QStringLiteral("Second"), QStringLiteral("2")));
    ASSERT_EQ(startUp(), 0);
    QStringList events;
    QList<ELPluginDeactivateInfo> deactivations;
    QObject context;
    QObject::connect(manager(), &ELPluginMgr::pluginAboutToSwitch, &context,
                     [&](ELPlugin *p) { events.append("leaving " + p->displayName()); });
    QObject::connect(manager(), &ELPluginMgr::pluginDeactivated, &context, [&](ELPluginDeactivateInfo info) {
        events.append("left");
        deactivations.append(info);
    });
    QObject::connect(manager(), &ELPluginMgr::pluginSwitched, &context,
                     [&](ELPlugin *p) { events.append(p ? "now " + p->displayName() : QStringLiteral("none")); });

    ASSERT_EQ(manager()->activatePlugin("first"), 0);
    ASSERT_EQ(manager()->activatePlugin("second"), 0);
    EXPECT_EQ(events, QStringList({"now First", "leaving First", "left", "now Second"}));
    ASSERT_EQ(deactivations.size(), 1);
    EXPECT_EQ(deactivations.first().pluginID(), "first");
    EXPECT_EQ(deactivations.first().action(), ELPluginDeactivateInfo::kActionDone);
    EXPECT_EQ(first->nextPluginIDs, QList<std::string>{"second"});
    EXPECT_FALSE(first->isActive());
    EXPECT_TRUE(second->isActive());
    EXPECT_EQ(manager()->previousPluginID(), "first");

    // A module that will not be left stays, and so does its button.
    second->mayLeave = false;
    EXPECT_EQ(manager()->activatePlugin("first"), 1007);
    EXPECT_EQ(manager()->activePluginID(), "second");
    EXPECT_EQ(manager()->activatePlugin("unknown"), 1006);
    EXPECT_EQ(manager()->activePluginID(), "second");
}

// In this edition a module that answers its deactivation with a cancel
// keeps its run as it was (the next module's id stays) and the finish
// buttons come back; the switch still activates its target.
TEST_F(PluginMgr, ACancelledDeactivationKeepsTheRunButTheTargetFollows)
{
    ASSERT_TRUE(ELHostConfig::sharedInstance()->isHushlineProduct());
    auto *editor = add(new FakeModule("editor"));
    auto *other = add(new FakeModule("other"));
    ASSERT_EQ(startUp(), 0);
    ASSERT_EQ(manager()->activatePlugin("editor"), 0);
    editor->deactivateCode = 1007;
    host().finishButtons.clear();

    EXPECT_EQ(manager()->activatePlugin("other"), 0);
    EXPECT_EQ(manager()->activePluginID(), "other");
    EXPECT_EQ(other->activations.size(), 1);
    EXPECT_EQ(manager()->pluginWithID("editor")->runInfo().nextPluginID, "other");
    ASSERT_GE(host().finishButtons.size(), 2);
    EXPECT_EQ(host().finishButtons.mid(0, 2), QList<bool>({false, true})) << "the finish buttons come back";

    // Another failure is no choice to stay: the module is left with action
    // Cancel and its run forgets the next module.
    ASSERT_EQ(manager()->activatePlugin("editor"), 0);
    editor->deactivateCode = 1002;
    QList<int> actions;
    QObject context;
    QObject::connect(manager(), &ELPluginMgr::pluginDeactivated, &context,
                     [&](ELPluginDeactivateInfo info) { actions.append(info.action()); });
    EXPECT_EQ(manager()->activatePlugin("other"), 0);
    EXPECT_EQ(manager()->activePluginID(), "other");
    EXPECT_EQ(actions, QList<int>{ELPluginDeactivateInfo::kActionCancel});
    EXPECT_TRUE(manager()->pluginWithID("editor")->runInfo().nextPluginID.empty());
}

TEST_F(PluginMgr, PersonalitiesOfTheActiveModuleSwitchWithoutLeavingIt)
{
    auto *module = new FakeModule("m", QStringLiteral("Module"));
    module->info.personalities = {personality("m", "p1", QStringLiteral("P1"), 1.0),
                                  personality("m", "p2", QStringLiteral("P2"), 2.0)};
    add(module);
    ASSERT_EQ(startUp(), 0);
    ASSERT_EQ(manager()->activatePlugin("p1"), 0) << "a personality id finds its module";
    EXPECT_EQ(manager()->activePluginID(), "m");
    EXPECT_EQ(manager()->activePersonalityID(), "p1");
    ASSERT_EQ(manager()->activatePlugin("m", "p2"), 0);
    EXPECT_EQ(manager()->activePersonalityID(), "p2");
    EXPECT_EQ(module->activations, QList<std::string>{"p1"});
    EXPECT_TRUE(module->actions.isEmpty());
    EXPECT_EQ(manager()->displayNameForID("p2"), "p2");
    EXPECT_EQ(manager()->displayNameForID("m"), "Module");
    EXPECT_EQ(manager()->displayNameForID("nothing"), "???");
}

// Done or Cancel in an editing module tells the module its action and goes
// back to the start module.
TEST_F(PluginMgr, FinishingReturnsToTheStartModule)
{
    struct Case {
        int result;
    };
    for (const Case c : {Case{ELPluginMgr::kFinishDone}, Case{ELPluginMgr::kFinishCancel}}) {
        manager()->clear();
        auto *start = add(new FakeModule(kStart, QStringLiteral("Start")));
        auto *editor = add(new FakeModule("editor", QStringLiteral("Editor")));
        editor->info.isEditingModule = true;
        ASSERT_EQ(startUp(), 0);
        ASSERT_EQ(manager()->activatePlugin(kStart), 0);
        ASSERT_EQ(manager()->activatePlugin("editor"), 0);
        manager()->finishPlugin(c.result);
        EXPECT_EQ(editor->actions, QList<int>{c.result});
        EXPECT_EQ(editor->exitModes, QList<int>{ELPluginMgr::kExitFinish});
        EXPECT_EQ(manager()->activePluginID(), kStart);
        EXPECT_EQ(start->activations.size(), 2);
    }
}

// The real modules of this edition: built, activated and left.
TEST_F(PluginMgr, EditionModulesFollowTheirActivation)
{
    ASSERT_EQ(manager()->initialize(), 0);
    ASSERT_EQ(manager()->createBuiltInPlugins(), 0);
    ASSERT_EQ(manager()->startupPlugins(&host(), &toolbar()), 0);
    auto *edit = dynamic_cast<PCPlugin *>(manager()->pluginWithID(kProcess)->pluginInterface());
    auto *start = dynamic_cast<BLPlugin *>(manager()->pluginWithID(kStart)->pluginInterface());
    ASSERT_TRUE(edit && start);

    // An empty run gives the editor nothing to edit: its activation fails
    // with 1026, and the manager makes it active all the same.
    ASSERT_EQ(manager()->activatePlugin(ZNNDService::kZNTYLPluginIDHushline), 1026);
    EXPECT_TRUE(edit->isActive());
    EXPECT_EQ(edit->personalityID(), ZNNDService::kZNTYLPluginIDHushline);
    EXPECT_EQ(manager()->displayNameForID(ZNNDService::kZNTYLPluginIDHushline), "Hushline");

    ASSERT_EQ(manager()->activatePlugin(kStart), 0);
    EXPECT_FALSE(edit->isActive());
    EXPECT_TRUE(start->isActive());
    ASSERT_NE(start->fileMenu(), nullptr);
    EXPECT_EQ(host().menus, QList<QMenu *>({start->fileMenu(), start->helpMenu()}));
    EXPECT_EQ(host().features, QStringList{"BrowseModule"});
    EXPECT_FALSE(manager()->activePluginIsModal()) << "photos may be opened over the start module";

    // Leaving and coming back reuses the menus.
    QMenu *file = start->fileMenu();
    ASSERT_EQ(manager()->activatePlugin(kProcess), 1026);
    EXPECT_TRUE(host().menus.isEmpty());
    EXPECT_TRUE(manager()->activePluginIsModal());
    ASSERT_EQ(manager()->activatePlugin(kStart), 0);
    EXPECT_EQ(start->fileMenu(), file);
    EXPECT_EQ(host().menus.size(), 2);
}

// The footer's requests reach the active module only.
TEST_F(PluginMgr, FooterRequestsGoToTheActiveModule)
{
    int resets = 0;
    ELPluginMgr::PluginInfo info;
    info.id = "described";
    info.actions.resetAll = [&] { ++resets; };
    info.actions.menuItemEnabled = [](int item) { return item == ELPluginMgr::kMenuItemSyncAll; };
    manager()->addPlugin(info);
    manager()->resetAll();
    EXPECT_EQ(resets, 0);
    EXPECT_FALSE(manager()->menuItemEnabled(ELPluginMgr::kMenuItemSyncAll));
    ASSERT_EQ(manager()->activatePlugin("described"), 0);
    manager()->resetAll();
    manager()->syncAllPhotoSettings();   // not offered: nothing
    EXPECT_EQ(resets, 1);
    EXPECT_TRUE(manager()->menuItemEnabled(ELPluginMgr::kMenuItemSyncAll));
}

} // namespace
