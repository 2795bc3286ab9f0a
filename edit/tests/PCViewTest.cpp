// The edit module's view: its pages and tabs per product, the panel
// registry, the deferred-job gate, the routing of stack changes, the edit
// modes, the view commands and the settling of the noise reduction's
// region of interest after pans.

#include "edit/controller/PCController.h"
#include "edit/emitter/PCEmitter.h"
#include "edit/panes/ZNCoreStackPaneCtrlr.h"
#include "edit/personas/PCSubView.h"
#include "edit/tests/PCLoadingFixtures.h"
#include "edit/tests/PCModuleFixture.h"
#include "edit/tools/PCToolController.h"
#include "edit/view/PCView.h"
#include "edit/view/PCViewLayers.h"
#include "edit/view/PCViewLayersContainer.h"

#include "platform/core/IZNPreferences.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNPreferenceKeys.h"
#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackDocBuilder.h"
#include "platform/qtcore/services/ZNCoreStackLayer.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/stack/ZNCoreStackBundle.h"
#include "platform/qtcore/services/stack/ZNCoreStackChangeMsg.h"
#include "platform/tyl/TYLNavigatorCtrlr.h"
#include "platform/tyl/TYLSettings.h"
#include "platform/tyl/TYLUndoStack.h"
#include "platform/widgets/VemoTabbedWidget.h"
#include "platform/widgets/VemoZoomSliderWidget.h"
#include "platform/widgets/ZNDelayedTimer.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QLayout>
#include <gtest/gtest.h>

namespace {

const std::string kDevelop = ZNNDService::kZNTYLPluginIDDevelop;
const std::string kLocal = ZNNDService::kZNTYLPluginIDLocalAdjustments;
const std::string kEffects = ZNNDService::kZNTYLPluginIDExactoEffects;
const std::string kPortrait = ZNNDService::kZNTYLPluginIDExactoPortrait;
const std::string kSky = ZNNDService::kZNTYLPluginIDReplaceSky;
const std::string kHushline = ZNNDService::kZNTYLPluginIDHushline;

class RecordingNavigator : public TYLNavigatorCtrlr
{
public:
    bool history = true;
    bool snapshots = true;
    int editTabs = 0;
    void showInfoData(const ZNPhotoInfo &) override {}
    void showPhotoInfo(const ZNExploreKey &) override {}
    void showDocumentInfo(const QString &, CBaseCore *, bool) override {}
    void toggleExpanded() override {}
    void setHistoryEnabled(bool enabled) override { history = enabled; }
    void setSnapshotsEnabled(bool enabled) override { snapshots = enabled; }
    void setUndoStack(QUndoStack *) override {}
    void setNavigatorEnabled(bool) override {}
    void showBrowseTabs(bool) override {}
    void showEditTabs() override { ++editTabs; }
    void showResizeTabs() override {}
    QWidget *ratingWidget() override { return nullptr; }
    QWidget *likeDislikeWidget() override { return nullptr; }
    QWidget *colorButton() override { return nullptr; }
    void showUserMetadataWidgets(bool) override {}
    void setUserSnapshotCtrlr(IUserSnapshotCtrlr *) override {}
};

class IntPreferences : public IZNPreferences
{
public:
    std::map<QString, int> ints;
    int setBoolValue(const QString &, bool) override { return 0; }
    int setExploreKeyValue(const QString &, const ZNExploreKey &) override { return 0; }
    int setStringValue(const QString &, const QString &) override { return 0; }
    int setIntValue(const QString &key, uint32_t value) override
    {
        ints[key] = int(value);
        return 0;
    }
    int intValue(const QString &key, int &value) override
    {
        value = -1;
        const auto it = ints.find(key);
        if (it == ints.end())
            return 1016;
        value = it->second;
        return 0;
    }
    int stringValue(const QString &, QString &) override { return 1016; }
    int exploreKeyValue(const QString &, ZNExploreKey &) override { return 1016; }
    int boolValue(const QString &, bool &) override { return 1016; }
    void beginChanges() override {}
    void endChanges() override {}
};

// The module test host with a right panel, a zoom slider, a navigator and
// the buttons and modes the view sets.
class ViewHost : public PCTestHost
{
public:
    ViewHost() { right.setObjectName(QStringLiteral("mRightWidgetNDE")); }

    QWidget *rightEditPage() override { return &right; }
    VemoZoomSliderWidget *smoothZoomSlider() override { return &slider; }
    TYLNavigatorCtrlr *navigatorCtrlr() override { return &navigator; }
    IZNPreferences *settingsWrapper() override { return &preferences; }
    uint32_t displayMode() const override { return displayModeSet ? displayModeSet : kDisplayModeSingle; }
    void setResetButtonEnabled(bool enabled) override { resetAll = enabled; }
    void setFinishButtonsEnabled(bool enabled) override { finishButtons = enabled; }
    void setEditingMode(int mode) override { editingMode = mode; }
    void switchToPluginSlot(const QString &id) override { switchedTo.append(id); }
    void enableClippingMask(bool on) override { clipping.append(on); }
    void updateWindowTitle() override { ++titles; }
    int finishEditing(int action) override
    {
        finished.append(action);
        return 0;
    }

    QWidget right;
    VemoZoomSliderWidget slider;
    RecordingNavigator navigator;
    IntPreferences preferences;
    bool resetAll = false;
    bool finishButtons = false;
    int editingMode = -1;
    QStringList switchedTo;
    QList<bool> clipping;
    QList<int> finished;
    int titles = 0;
};

// A panel that records what the view asks of it.
class StubPanel : public PCSubView
{
public:
    StubPanel(const std::string &id, int persona, const QString &tab, const QString &group)
    {
        mPersonaID = id;
        mPanelIndex = persona;
        mTabName = tab;
        mGroupName = group;
        mPaneCtrlr->setGroupClassID(group);
    }
    int attach(VemoPanes *header, VemoPanes *filters, IZNModuleCtrlr *controller) override
    {
        mHeaderPanes = header;
        mFilterPanes = filters;
        mController = controller;
        calls.append(QStringLiteral("attach"));
        return 0;
    }
    int showPanes() override { return record(QStringLiteral("show")); }
    int hidePanes() override { return record(QStringLiteral("hide")); }
    int showControls(bool) override { return record(QStringLiteral("create")); }
    int clear() override { return record(QStringLiteral("purge")); }
    int reattach() override { return record(QStringLiteral("rebind")); }
    void applyEditorMode(int m) override { mode = m; }
    int removePaneForNode(ZNCoreStackNode *) override
    {
        record(QStringLiteral("remove"));
        return removeResult;
    }
    void refreshPanesForNode(ZNCoreStackNode *) override { record(QStringLiteral("update")); }
    int applyBundle(ZNCoreStackBundle *, int index, bool) override
    {
        record(QStringLiteral("insert %1").arg(index));
        return 0;
    }
    int moveBundlePane(ZNCoreStackBundle *, int index) override
    {
        record(QStringLiteral("move %1").arg(index));
        return 0;
    }

    QStringList calls;
    int removeResult = 0;
    int mode = -1;

private:
    int record(const QString &call)
    {
        calls.append(call);
        return 0;
    }
};

// A zoom-sync timer on a clock of the test's own.
class ManualTimer : public ZNDelayedTimer
{
public:
    void start(int msec) override
    {
        deadline = now + msec;
        lastInterval = msec;
    }
    void stop() override { deadline = -1; }
    bool isActive() const override { return deadline >= 0; }
    int interval() const override { return lastInterval; }
    void advanceTo(int time)
    {
        now = time;
        if (deadline >= 0 && now >= deadline) {
            deadline = -1;
            fire();
        }
    }
    int now = 0;
    int deadline = -1;
    int lastInterval = 0;
};

// One editor controller with its view, on the recording host, for a
// product; panels are registered before the right panel is built.
struct ViewFixture
{
    explicit ViewFixture(bool hushline)
        : settings(dir.filePath(QStringLiteral("run.ini")))
    {
        PCModel::registerClasses();
        config.hushline = hushline;
        config.suite = !hushline;
        controller = new PCController(&undo);
        controller->setHostConfig(&config);
    }
    ~ViewFixture()
    {
        view()->teardown(true);
        if (doc)
            doc->removeListener(controller);
        controller->Release();
        if (doc)
            doc->Release();
    }
    PCView *view() const { return controller->view(); }
    StubPanel *add(const std::string &id, int persona, const QString &tab,
                   const QString &group = QStringLiteral("G"))
    {
        auto *panel = new StubPanel(id, persona, tab, group);
        EXPECT_EQ(view()->registerPanel(panel), 0);
        panel->Release();
        return panel;
    }
    // A document of one layer whose stack the controller edits; with
    // pixels, read from a small photo.
    void makeDocument(bool withPixels = false)
    {
        if (withPixels) {
            loadtest::DocRef photo(loadtest::makeRGBDoc());
            ZNCoreStackDocCtrlr *made = nullptr;
            ASSERT_EQ(ZNCoreStackDocBuilder::makeDocCtrlr(photo.doc, nullptr, ZNCoreStackBuilderParams(), nullptr,
                                                          &made),
                      0);
            doc = dynamic_cast<PCStackDocCtrlr *>(made);
            ASSERT_NE(doc, nullptr);
            return;
        }
        doc = new PCStackDocCtrlr;
        ZNCoreStackLayer *layer = nullptr;
        ASSERT_EQ(doc->createLayer(QStringLiteral("Photo"), &layer), 0);
        ASSERT_EQ(doc->insertLayer(layer, 0), 0);
        layer->Release();
        doc->setTargetLayer(0);
    }
    void attach()
    {
        ASSERT_EQ(view()->buildRightPanel(&host), 0);
        ASSERT_EQ(controller->initialize(&host, &settings, doc, true), 0);
    }

    QTemporaryDir dir;
    PCTestHostConfig config;
    ViewHost host;
    TYLSettings settings;
    TYLUndoStack undo;
    PCController *controller = nullptr;
    PCStackDocCtrlr *doc = nullptr;
};

QStringList pageKeys(const PCView &view)
{
    QStringList keys;
    for (const auto &[index, page] : view.personaPages())
        keys.append(QString::number(index));
    return keys;
}

} // namespace

// Which pages and tabs the right panel gets: the noise-reduction product one
// page without tabs, the others one tab per registered persona in the fixed
// order, whatever the registration order.
TEST(PCViewStructure, PagesAndTabsFollowTheProductAndTheRegisteredPanels)
{
    struct Case
    {
        const char *name;
        bool hushline;
        std::vector<std::pair<std::string, int>> registered;
        QStringList pages;
        QStringList tabs;   // empty: no tab widget
    };
    const std::vector<Case> cases = {
        {"noise reduction", true, {{kDevelop, 0}, {kHushline, 6}}, {"6"}, {}},
        {"noise reduction without its panel", true, {{kDevelop, 0}}, {}, {}},
        {"suite, all personas",
         false,
         {{kSky, 7}, {kPortrait, 4}, {kEffects, 1}, {kLocal, 5}, {kDevelop, 0}},
         {"0", "1", "4", "5", "7"},
         {"Develop", "Local", "Effects", "Sky", "Portrait"}},
        {"suite, two personas", false, {{kPortrait, 4}, {kDevelop, 0}}, {"0", "4"}, {"Develop", "Portrait"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ViewFixture f(c.hushline);
        for (const auto &[id, persona] : c.registered)
            f.add(id, persona, QString());
        ASSERT_EQ(f.view()->buildRightPanel(&f.host), 0);
        EXPECT_EQ(pageKeys(*f.view()), c.pages);
        ASSERT_TRUE(f.host.right.layout());
        EXPECT_GE(f.host.right.layout()->indexOf(f.view()->rightContainer()), 0);
        if (c.tabs.isEmpty()) {
            EXPECT_EQ(f.view()->personaTabs(), nullptr);
        } else {
            ASSERT_NE(f.view()->personaTabs(), nullptr);
            EXPECT_EQ(f.view()->personaTabs()->keys(), c.tabs);
        }
    }
}

// The single noise-reduction page: named after the product, holding the
// panel's panes; tab operations do nothing; choosing the persona switches
// module instead of selecting a tab.
TEST(PCViewStructure, NoiseReductionPageHasNoTabsAndItsPersonaSwitchesModule)
{
    ZNLogCapture::start();
    ViewFixture f(true);
    StubPanel *panel = f.add(kHushline, PCView::kPersonaHushline, QString());
    f.attach();
    const PCPersonaPage &page = f.view()->personaPages().at(PCView::kPersonaHushline);
    EXPECT_EQ(page.page->objectName(), QStringLiteral("mOverallSettingsWidgetHushline AI"));
    EXPECT_EQ(panel->filterPanes(), page.scrolledPanes.data());
    EXPECT_EQ(panel->headerPanes(), page.fixedPanes.data());

    f.view()->selectDevelopTab();
    f.view()->selectLocalAdjustmentsTab();
    f.view()->selectPortraitTab();
    f.view()->selectSkyTab();
    EXPECT_FALSE(f.view()->isSkyTabActive());
    EXPECT_TRUE(f.host.switchedTo.isEmpty());

    EXPECT_EQ(f.view()->selectPanel(kHushline), 0);
    EXPECT_EQ(f.view()->currentPanel(), panel);
    EXPECT_EQ(f.host.switchedTo, QStringList{QString::fromStdString(kHushline)});
    f.view()->selectTabForPlugin(kDevelop);
    EXPECT_EQ(f.host.switchedTo.size(), 1);
    ZNLogCapture::stop();
}

// The registry: an unknown name is refused and the current panel stays; a
// missing panel is refused; the group lookup goes in name order.
TEST(PCViewRegistry, UnknownNamesAreRefusedAndGroupsGoInNameOrder)
{
    ZNLogCapture::start();
    ViewFixture f(false);
    StubPanel *develop = f.add(kDevelop, 0, QStringLiteral("Develop"), QStringLiteral("shared"));
    StubPanel *local = f.add(kLocal, 5, QStringLiteral("Local"), QStringLiteral("shared"));
    ASSERT_EQ(f.view()->selectPanel(kLocal), 0);
    EXPECT_EQ(f.view()->selectPanel("no such persona"), 1016);
    EXPECT_EQ(f.view()->currentPanel(), local);
    EXPECT_EQ(f.view()->registerPanel(nullptr), 1026);
    const QString log = ZNLogCapture::lines().join('\n');
    EXPECT_TRUE(log.contains(QStringLiteral("Event 1016")));
    EXPECT_TRUE(log.contains(QStringLiteral("Event 1026")));
    PCSubView *first = kDevelop < kLocal ? static_cast<PCSubView *>(develop) : local;
    EXPECT_EQ(f.view()->panelForGroup(QStringLiteral("shared")), first);
    EXPECT_EQ(f.view()->panelForGroup(QStringLiteral("other")), nullptr);
    ZNLogCapture::stop();
}

// Background jobs wait while a button is held and run only with a loaded
// document under an attached controller.
TEST(PCViewRegistry, DeferredJobsRunOnlyWithALoadedDocumentAndNoButtonHeld)
{
    struct Case
    {
        const char *name;
        bool attached;
        bool document;
        bool button;
        bool expected;
    };
    const Case cases[] = {
        {"nothing attached", false, false, false, false},
        {"no document", true, false, false, false},
        {"document without pixels", true, true, false, false},
        {"loaded document", true, true, false, true},
        {"loaded document, button held", true, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ViewFixture f(true);
        if (c.document)
            f.makeDocument(std::string(c.name).starts_with("loaded"));
        if (c.attached)
            f.attach();
        f.view()->setMouseButtonsSource([&] { return c.button ? Qt::LeftButton : Qt::NoButton; });
        EXPECT_EQ(f.view()->canRunDeferredJobs(), c.expected);
    }
}

// Stack changes reach the panel of the changed group; temporary nodes and
// changes without a node are skipped; a failing removal ends the message,
// and a cancelled one is passed on without a log line, the snapshot's
// auto-selection flag restored either way.
TEST(PCViewRouting, StackChangesReachThePanelOfTheirGroup)
{
    ZNRef<ZNCoreStackBundle> bundle(new ZNCoreStackBundle(QString::fromLatin1(PCModel::kBundleVignette)));
    ZNRef<ZNCoreStackBundle> temporary(new ZNCoreStackBundle(QString::fromLatin1(PCModel::kBundleVignette)));
    temporary->setTemporary(true);
    struct Case
    {
        const char *name;
        std::vector<std::tuple<int, ZNCoreStackBundle *, QString, int>> changes;
        int removeResult;
        QStringList calls;
        int result;
        bool logged;
    };
    const QString mine = QStringLiteral("G");
    const QString other = QStringLiteral("elsewhere");
    const std::vector<Case> cases = {
        {"insert, change, move",
         {{2, bundle.get(), mine, 3}, {3, bundle.get(), mine, 3}, {4, bundle.get(), mine, 1}},
         0,
         {"insert 3", "update", "move 1"},
         0,
         false},
        {"remove", {{1, bundle.get(), mine, 0}}, 0, {"remove"}, 0, false},
        {"other group and temporary or empty nodes",
         {{1, bundle.get(), other, 0}, {2, temporary.get(), mine, 0}, {3, nullptr, mine, 0}},
         0,
         {},
         0,
         false},
        {"failing removal stops", {{1, bundle.get(), mine, 0}, {2, bundle.get(), mine, 0}}, 1006, {"remove"}, 1006,
         true},
        {"cancelled removal", {{1, bundle.get(), mine, 0}, {2, bundle.get(), mine, 0}}, 1007, {"remove"}, 1007,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ZNLogCapture::start();
        ViewFixture f(true);
        StubPanel *panel = f.add(kHushline, PCView::kPersonaHushline, QString(), mine);
        panel->removeResult = c.removeResult;
        ASSERT_EQ(f.view()->selectPanel(kHushline), 0);
        panel->paneCtrlr()->setAutoSelectPane(true);
        ZNCoreStackChangeMsg msg(QString::fromLatin1(PCStackCtrlr::kApplySnapShotMsg));
        for (const auto &[kind, node, group, index] : c.changes)
            msg.addChange(kind, node, group, index);
        EXPECT_EQ(f.view()->stackModelDidChange(&msg), c.result);
        EXPECT_EQ(panel->calls, c.calls);
        EXPECT_TRUE(panel->paneCtrlr()->autoSelectPane());
        EXPECT_EQ(ZNLogCapture::lines().join('\n').contains(QStringLiteral("Event %1").arg(c.removeResult)),
                  c.logged);
        ZNLogCapture::stop();
    }
}

// The edit modes: the noise-reduction adjustment (3) zooms a smaller view
// to 100 % and splits it when the setting allows; buttons, panels, tabs and
// the navigator's lists follow the mode.
TEST(PCViewEditMode, AdjustmentModeZoomsToFullSizeAndSplitsTheView)
{
    struct Case
    {
        const char *name;
        int mode;
        double zoom;
        QVariant split;   // invalid: not stored (on by default)
        double zoomAfter;
        uint32_t displayMode;
        bool buttons;
        bool lists;
    };
    const Case cases[] = {
        {"adjust from fit, split by default", 3, 0.25, QVariant(), 1.0, PCView::kDisplaySplitH, true, false},
        {"adjust with split off", 3, 0.5, QVariant(false), 1.0, 0, true, false},
        {"adjust above full size", 3, 2.0, QVariant(true), 2.0, PCView::kDisplaySplitH, true, false},
        {"normal editing", 0, 0.5, QVariant(), 0.5, 0, true, true},
        {"a tool's mode", 1, 0.5, QVariant(), 0.5, 0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ViewFixture f(true);
        StubPanel *panel = f.add(kHushline, PCView::kPersonaHushline, QString());
        f.attach();
        if (c.split.isValid())
            f.settings.setValue(QString::fromLatin1(PCView::kSplitScreenKey), c.split);
        f.host.window.show();
        f.host.view->setImageSize(QSize(4000, 3000));
        f.host.controller->zoomToMag(c.zoom, false);
        ASSERT_DOUBLE_EQ(f.host.controller->screenMag(), c.zoom);
        int panAndZoom = 0;
        QObject::connect(f.controller->emitter(), &PCEmitter::selectPanAndZoomTool, [&] { ++panAndZoom; });
        f.view()->setEditMode(c.mode);
        EXPECT_DOUBLE_EQ(f.host.controller->screenMag(), c.zoomAfter);
        EXPECT_EQ(f.host.displayModeSet, c.displayMode);
        EXPECT_EQ(panAndZoom, c.mode == 3 ? 1 : 0);
        EXPECT_EQ(f.host.resetAll, c.buttons);
        EXPECT_EQ(f.host.finishButtons, c.buttons);
        EXPECT_EQ(f.host.navigator.history, c.lists);
        EXPECT_EQ(f.host.navigator.snapshots, c.lists);
        EXPECT_EQ(f.host.editingMode, c.mode);
        EXPECT_EQ(panel->mode, c.mode);
        f.host.window.hide();
    }
}

// A burst of pans is one region change that ends 500 ms after the last; a
// held button skips the slider and title but still ends the change.
TEST(PCViewCommands, RegionChangesSettleOnceAfterTheLastPan)
{
    ViewFixture f(true);
    f.add(kHushline, PCView::kPersonaHushline, QString());
    f.makeDocument();
    f.attach();
    ASSERT_NE(f.controller->stackCtrlr(), nullptr);
    auto owned = std::make_unique<ManualTimer>();
    ManualTimer *timer = owned.get();
    f.view()->setZoomSyncTimer(std::move(owned));
    bool button = false;
    f.view()->setMouseButtonsSource([&] { return button ? Qt::LeftButton : Qt::NoButton; });

    for (int t : {0, 100, 200}) {
        timer->advanceTo(t);
        f.view()->onROIChangedRI();
    }
    EXPECT_TRUE(f.controller->inDenoiseROIChange());
    EXPECT_TRUE(f.controller->stackCtrlr()->inDenoiseROIChange());
    timer->advanceTo(699);
    EXPECT_TRUE(f.controller->inDenoiseROIChange());
    timer->advanceTo(700);
    EXPECT_FALSE(f.controller->inDenoiseROIChange());
    EXPECT_FALSE(f.controller->stackCtrlr()->inDenoiseROIChange());
    EXPECT_EQ(f.host.titles, 1);
    EXPECT_EQ(timer->lastInterval, PCView::kZoomSyncDelay);

    button = true;
    f.view()->onROIChangedRI();
    timer->advanceTo(1200);
    EXPECT_FALSE(f.controller->stackCtrlr()->inDenoiseROIChange());
    EXPECT_EQ(f.host.titles, 1) << "no title while the button is held";
    EXPECT_TRUE(timer->isActive()) << "the sync waits another interval";
    button = false;
    timer->advanceTo(1700);
    EXPECT_EQ(f.host.titles, 2);
}

// The compare toggle goes to the split view only from the single view; a
// zoom stop maps to its magnification, an unknown stop to fit.
TEST(PCViewCommands, CompareToggleAndZoomStops)
{
    const std::pair<uint32_t, uint32_t> toggles[] = {
        {PCView::kDisplaySingle, PCView::kDisplaySplitH},   {PCView::kDisplaySplitH, PCView::kDisplaySingle},
        {PCView::kDisplaySideBySideH, PCView::kDisplaySingle}, {PCView::kDisplaySideBySideV, PCView::kDisplaySingle},
        {PCView::kDisplaySplitV, PCView::kDisplaySingle},
    };
    ViewFixture f(true);
    f.attach();
    for (const auto &[from, to] : toggles) {
        f.host.displayModeSet = from;
        f.view()->onTogglePreviewCompareMode();
        EXPECT_EQ(f.host.displayModeSet, to) << std::hex << from;
    }
    const std::pair<uint32_t, double> stops[] = {
        {PCView::kZoom100, 1.0}, {PCView::kZoomActual, 1.0}, {PCView::kZoom50, 0.5},
        {PCView::kZoom25, 0.25}, {PCView::kZoomFit, 0.0},    {0x7A393970, 0.0},
    };
    for (const auto &[stop, magnification] : stops)
        EXPECT_DOUBLE_EQ(PCView::magnificationForZoomStop(stop), magnification) << std::hex << stop;
}

// The clipping key: J alone shows the clipping while held; with a modifier
// or repeated it does nothing. Without a host the command logs 1003.
TEST(PCViewCommands, ClippingKeyIsPlainJOnly)
{
    ViewFixture f(true);
    f.attach();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_J, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_J, Qt::NoModifier);
    QKeyEvent shifted(QEvent::KeyPress, Qt::Key_J, Qt::ShiftModifier);
    QKeyEvent repeated(QEvent::KeyPress, Qt::Key_J, Qt::NoModifier, QString(), true);
    QKeyEvent other(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier);
    f.view()->onKeyPressedEvent(&shifted);
    f.view()->onKeyPressedEvent(&repeated);
    f.view()->onKeyPressedEvent(&other);
    EXPECT_TRUE(f.host.clipping.isEmpty());
    f.view()->onKeyPressedEvent(&press);
    f.view()->onKeyReleaseEvent(&release);
    EXPECT_EQ(f.host.clipping, (QList<bool>{true, false}));

    ZNLogCapture::start();
    f.view()->teardown(true);
    f.view()->onKeyPressedEvent(&press);
    f.view()->applySlot();
    EXPECT_EQ(f.host.clipping.size(), 2);
    EXPECT_TRUE(f.host.finished.isEmpty());
    EXPECT_TRUE(ZNLogCapture::lines().join('\n').contains(QStringLiteral("Event 1003")));
    ZNLogCapture::stop();
}

// The layers pane in the noise-reduction product nests in the right panel
// above the persona page, lists the document's layers, and gives the page
// back when it goes.
TEST(PCViewLayers, NestedPaneTakesThePersonaPageAndGivesItBack)
{
    ViewFixture f(true);
    f.add(kHushline, PCView::kPersonaHushline, QString());
    f.makeDocument();
    ZNCoreStackLayer *second = nullptr;
    ASSERT_EQ(f.doc->createLayer(QStringLiteral("Sky"), &second), 0);
    ASSERT_EQ(f.doc->insertLayer(second, 1), 0);
    second->Release();
    f.attach();
    QWidget *stack = f.view()->personaStack();
    QLayout *right = f.view()->rightContainer()->layout();
    ASSERT_GE(right->indexOf(stack), 0);

    f.view()->setLayersPaneVisible(true);
    PCViewLayersContainer *pane = f.view()->layers()->nestedPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(f.view()->layers()->nestLocation(), 1) << "no left placement in this product";
    EXPECT_GE(right->indexOf(pane), 0);
    EXPECT_LT(right->indexOf(stack), 0);
    EXPECT_TRUE(pane->isAncestorOf(stack));
    EXPECT_EQ(pane->layerNames(), (QStringList{QStringLiteral("Photo"), QStringLiteral("Sky")}));
    EXPECT_TRUE(f.settings.value(QString::fromLatin1(PCViewLayers::kVisibleKey)).toBool());

    f.view()->setLayersPaneVisible(false);
    EXPECT_EQ(f.view()->layers()->nestedPane(), nullptr);
    EXPECT_GE(right->indexOf(stack), 0);
    EXPECT_EQ(stack->parentWidget(), f.view()->rightContainer());
    EXPECT_FALSE(f.settings.value(QString::fromLatin1(PCViewLayers::kVisibleKey)).toBool());
}
