// The pane controller of a persona, driven as a persona drives it: the
// persona forwards the stack's notifications, so panes come and go with the
// bundles of its group, and requests become undo steps whose undo brings
// both back. The filter classes are a test group's own, registered with the
// stack model like any group's.
//
// With HD_VIEW_SHOTS set to a folder, the persona's panes on a denoise
// bundle are saved there (pane-controller.png) for a person to look at.

#include "ZNCoreStackPaneTestSupport.h"

#include "edit/controller/PCController.h"
#include "edit/panes/ZNCoreStackPaneCtrlr.h"
#include "platform/core/IZNPreferences.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNPreferenceKeys.h"
#include "platform/corefoundation/CFString.h"
#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackBundleChildDetails.h"
#include "platform/qtcore/services/ZNCoreStackBundleDenoiseAI.h"
#include "platform/qtcore/services/stack/ZNCoreStackFactory.h"
#include "platform/qtcore/services/stack/ZNCoreStackGroup.h"
#include "platform/qtcore/services/stack/ZNCoreStackItem.h"
#include "platform/qtcore/services/stack/ZNCoreStackListener.h"
#include "platform/tyl/TYLHost.h"
#include "platform/tyl/TYLUndoStack.h"
#include "platform/widgets/VemoPane.h"
#include "platform/widgets/VemoPanes.h"

#include <QtCore/QDir>
#include <QtWidgets/QVBoxLayout>

#include <cstdlib>
#include <functional>
#include <mutex>

namespace {

constexpr char kGroup[] = "HDPaneCtrlrTestGroup";
constexpr char kOtherGroup[] = "HDPaneCtrlrOtherGroup";

QString S(const char *text)
{
    return QString::fromLatin1(text);
}

// The test group's classes: weights for the order, one class without
// panes, a placeholder class, a single-instance class, a class known to the
// stack that the persona does not register, a permanent one, and the AI
// noise reduction with blending options.
void registerTestClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        PCModel::registerClasses();
        ZNRef<ZNCoreStackBundleInfoMgr> mgr(new ZNCoreStackBundleInfoMgr(S(kGroup)));
        const auto add = [&mgr](const char *id, const char *name, int weight,
                                const std::function<void(ZNCoreStackBundleInfo &)> &more = nullptr) {
            ZNRef<ZNCoreStackBundleInfo> info(new ZNCoreStackBundleInfo(S(id)));
            info->name = S(name);
            info->weight = weight;
            if (more)
                more(*info);
            mgr->addInfo(info.get());
        };
        add("TestA", "Filter A", 10);
        add("TestB", "Filter B", 20);
        add("TestC", "Filter C", 20);
        add("TestD", "Filter D", 30);
        add("TestE", "Filter E", 20, [](ZNCoreStackBundleInfo &i) { i.headerNameEditable = true; });
        add("TestNoPane", "No Pane", -1);
        add("TestPlaceholder", "Empty", 0, [](ZNCoreStackBundleInfo &i) { i.placeholderClass = true; });
        add("TestSingle", "Single", 40, [](ZNCoreStackBundleInfo &i) { i.singleInstance = true; });
        add("TestUnregistered", "Unregistered", 50);
        add("TestPermanent", "Permanent", 5, [](ZNCoreStackBundleInfo &i) { i.permanent = true; });
        add(PCModel::kBundleDenoiseAI, ZNCoreStackBundleDenoiseAI::kDenoiseMarketingName, 10,
            [](ZNCoreStackBundleInfo &i) {
                i.itemClassIDs = {S(PCModel::kItemDenoiseAI), S(PCModel::kItemBlendingOptions)};
            });
        ZNCoreStackFactory::registerBundleInfoMgr(mgr.get());

        ZNRef<ZNCoreStackBundleInfoMgr> other(new ZNCoreStackBundleInfoMgr(S(kOtherGroup)));
        ZNRef<ZNCoreStackBundleInfo> info(new ZNCoreStackBundleInfo(S("TestOther")));
        info->name = S("Other");
        other->addInfo(info.get());
        ZNCoreStackFactory::registerBundleInfoMgr(other.get());
    });
}

// A pane that counts the live panes (so a pane that leaves without its
// release shows) and can refuse its binding.
class CountingPane : public ZNCoreStackPane
{
public:
    static inline int live = 0;

    explicit CountingPane(int bindResult = 0) : mBindResult(bindResult)
    {
        ++live;
        resize(300, 40);
    }
    ~CountingPane() override { --live; }

    int bindBundle(const ZNCoreStackPaneSetup &setup) override
    {
        const int result = ZNCoreStackPane::bindBundle(setup);
        return result ? result : mBindResult;
    }
    int rebindBundle(const ZNCoreStackPaneSetup &setup) override
    {
        ++rebinds;
        return ZNCoreStackPane::rebindBundle(setup);
    }

    int rebinds = 0;

private:
    int mBindResult;
};

class FakePreferences : public IZNPreferences
{
public:
    // -1: the key is not served.
    int developPanesFirstShow = -1;

    int setBoolValue(const QString &, bool) override { return 1025; }
    int setExploreKeyValue(const QString &, const ZNExploreKey &) override { return 1025; }
    int setStringValue(const QString &, const QString &) override { return 1025; }
    int setIntValue(const QString &, uint32_t) override { return 1025; }
    int intValue(const QString &, int &value) override { return value = -1, 1025; }
    int stringValue(const QString &, QString &value) override { return value.clear(), 1025; }
    int exploreKeyValue(const QString &, ZNExploreKey &) override { return 1025; }
    int boolValue(const QString &key, bool &value) override
    {
        if (key != QLatin1String(ZNPreferenceKeys::kDevelopPanesFirstShow) || developPanesFirstShow < 0)
            return 1025;
        value = developPanesFirstShow != 0;
        return 0;
    }
    void beginChanges() override {}
    void endChanges() override {}
};

class PrefsHost : public TYLHost
{
public:
    FakePreferences prefs;
    IZNPreferences *settingsWrapper() override { return &prefs; }
};

// A persona's sub-view as far as the pane controller sees it: its
// container in a window, its group, and the model's notifications of that
// group forwarded as the controller expects them.
class TestPersona : public ZNCoreStackListener
{
public:
    TestPersona(ZNCoreStackCtrlr *stack, TYLUndoStack *undo) : stack(stack)
    {
        window.resize(360, 700);
        auto *layout = new QVBoxLayout(&window);
        container = new VemoPanes(&window);
        container->setObjectName(QStringLiteral("testPersonaPanes"));
        layout->addWidget(container);
        layout->addStretch(1);
        ctrlr->setStackCtrlr(stack);
        ctrlr->setUndoStack(undo);
        ctrlr->setGroupClassID(S(kGroup));
        ctrlr->setPaneContainer(container);
        ctrlr->setPersonalityID("com.hushdesk.test");
        stack->addListener(this);
    }
    ~TestPersona() override
    {
        stack->removeListener(this);
        ctrlr->removeAllPanes();
        ctrlr->purgePanes();
        ctrlr->Release();
    }

    void registerClasses(const QStringList &classIDs, bool moveable = false, bool selectable = true)
    {
        for (const QString &id : classIDs) {
            const auto make = [this] { return new CountingPane(bindResult); };
            ASSERT_TRUE(ctrlr->registerPaneInfo(id, make, moveable, selectable)) << id.toStdString();
        }
    }

    void stackModelDidChange(ZNCoreStackCtrlr *, const ZNCoreStackChangeMsg &message) override
    {
        if (!forwarding)
            return;
        for (const ZNCoreStackChange &change : message.changes()) {
            if (change.groupID != QLatin1String(kGroup) || change.node->kind() != ZNCoreStackNode::kKindBundle)
                continue;
            auto *bundle = static_cast<ZNCoreStackBundle *>(change.node.get());
            switch (change.kind) {
            case ZNCoreStackChange::kInserted:
                results.append(ctrlr->insertPane(bundle, change.index, true));
                break;
            case ZNCoreStackChange::kRemoved:
                results.append(ctrlr->removePaneForNode(bundle));
                break;
            case ZNCoreStackChange::kMoved:
                // The model tells where the bundle ended; the panes count
                // gaps before the move.
                if (ctrlr->panesMoveable())
                    results.append(ctrlr->movePane(bundle, change.index > change.fromIndex ? change.index + 1
                                                                                          : change.index));
                break;
            default:
                ctrlr->updatePanesFor(bundle);
                break;
            }
        }
    }
    void targetDidChange(ZNCoreStackCtrlr *, ZNCoreStackBundle *target) override
    {
        ctrlr->updateTargetPresentation(target);
    }

    // The listed panes by their bundles' names, and the container's panes
    // by their header names: the two orders must agree.
    QStringList listed() const
    {
        QStringList names;
        for (int i = 0; i < ctrlr->paneCount(); ++i)
            names << (ctrlr->paneAt(i)->bundle() ? ctrlr->paneAt(i)->bundle()->displayName() : QStringLiteral("-"));
        return names;
    }
    QStringList shown() const
    {
        QStringList names;
        for (int i = 0; i < container->paneCount(); ++i)
            names << container->paneTitle(i);
        return names;
    }

    ZNCoreStackCtrlr *stack;
    QWidget window;
    VemoPanes *container = nullptr;
    ZNCoreStackPaneCtrlr *ctrlr = new ZNCoreStackPaneCtrlr;
    bool forwarding = true;
    int bindResult = 0;
    QList<int> results;
};

class PaneCtrlr : public ::testing::Test
{
public:
    static void SetUpTestSuite() { registerTestClasses(); }

    void SetUp() override
    {
        CountingPane::live = 0;
        group = stack->ensureGroup(S(kGroup));
        ASSERT_TRUE(group);
        persona.registerClasses({"TestA", "TestB", "TestC", "TestD", "TestE", "TestNoPane", "TestPlaceholder",
                                 "TestSingle", "TestPermanent"});
    }
    void TearDown() override
    {
        ZNCoreStackCtrlr::setLogUITargeting(false);
        ZNLogCapture::stop();
        ZNLogCapture::clear();
    }

    // A new bundle of the class put into the group (the persona hears of
    // it); the group holds the reference.
    ZNCoreStackBundle *add(const char *classID, int index = -1, bool target = false)
    {
        ZNCoreStackBundle *bundle = nullptr;
        EXPECT_EQ(ZNCoreStackFactory::createBundle(S(kGroup), S(classID), &bundle), 0) << classID;
        if (!bundle)
            return nullptr;
        EXPECT_EQ(stack->insertBundle(group, bundle, index, target), 0);
        bundle->Release();
        return bundle;
    }
    QStringList groupOrder() const
    {
        QStringList names;
        for (int i = 0; i < group->numBundles(); ++i)
            names << group->bundleAtIndex(i)->displayName();
        return names;
    }
    bool logHas(const QString &text) const { return ZNLogCapture::lines().join(QLatin1Char('\n')).contains(text); }

    ZNRef<PCStackCtrlr> stack{new PCStackCtrlr};
    ZNCoreStackGroup *group = nullptr;
    TYLUndoStack undo;
    TestPersona persona{stack.get(), &undo};
};

// ---------------------------------------------------------------------------
// Registry

TEST_F(PaneCtrlr, RegistryTakesTheClassesInformationAndKeepsTheFirstEntry)
{
    ZNCoreStackPaneInfo *single = persona.ctrlr->paneInfoWithClassID("TestSingle");
    ASSERT_TRUE(single);
    EXPECT_EQ(single->name, "Single");
    EXPECT_EQ(single->classID, "TestSingle");
    EXPECT_TRUE(single->singleInstance);
    EXPECT_TRUE(single->selectable);
    EXPECT_FALSE(single->moveable);
    EXPECT_TRUE(single->listedInPicker);
    EXPECT_EQ(single->paneCount, 0);

    EXPECT_EQ(persona.ctrlr->registerPaneInfo("TestSingle", [] { return new CountingPane; }, true, false), single);
    EXPECT_FALSE(single->moveable) << "the first registration stays in force";
    EXPECT_FALSE(persona.ctrlr->registerPaneInfo("NoSuchClass", [] { return new CountingPane; }, false, false));
    EXPECT_FALSE(persona.ctrlr->paneInfoWithClassID("NoSuchClass"));

    // One live pane at a time for a single-instance class.
    ZNCoreStackBundle *bundle = add("TestSingle");
    EXPECT_EQ(single->paneCount, 1);
    EXPECT_FALSE(single->canCreatePane());
    stack->removeBundle(group, bundle);
    EXPECT_EQ(single->paneCount, 0);
    EXPECT_TRUE(single->canCreatePane());
}

// ---------------------------------------------------------------------------
// Creating panes

TEST_F(PaneCtrlr, PanesLandByWeightOrByTheirPlaceInTheGroup)
{
    struct Case {
        const char *name;
        bool sortByWeight;
        int insertAt;   // the new bundle's index in the group (-1 appends)
        QStringList listed;
    };
    const Case cases[] = {
        // Weights 10, 20, 20, 30 and a new 20: before both panes of 20 (as
        // Filter C went before Filter B).
        {"by weight", true, -1, {"Filter A", "Filter E", "Filter C", "Filter B", "Filter D"}},
        {"by weight, the group's place ignored", true, 0, {"Filter A", "Filter E", "Filter C", "Filter B", "Filter D"}},
        {"in stack order", false, 3, {"Filter A", "Filter B", "Filter C", "Filter E", "Filter D"}},
        {"in stack order, appended", false, -1, {"Filter A", "Filter B", "Filter C", "Filter D", "Filter E"}},
    };
    persona.forwarding = false;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        while (group->numBundles())
            stack->removeBundle(group, group->bundleAtIndex(0));
        TestPersona p(stack.get(), &undo);
        p.ctrlr->setSortByWeight(c.sortByWeight);
        p.registerClasses({"TestA", "TestB", "TestC", "TestD", "TestE"});
        for (const char *id : {"TestA", "TestB", "TestC", "TestD"})
            add(id);
        add("TestE", c.insertAt);
        EXPECT_EQ(p.results, QList<int>({0, 0, 0, 0, 0}));
        EXPECT_EQ(p.listed(), c.listed);
        EXPECT_EQ(p.shown(), c.listed);
    }
}

TEST_F(PaneCtrlr, BadInsertionsListNothingAndLeaveNothingBehind)
{
    struct Case {
        const char *name;
        std::function<void(TestPersona &)> prepare;
        std::function<int(PaneCtrlr &, TestPersona &)> insert;
        int result;
        const char *logged;   // the message logged, if any
    };
    const auto insertNew = [](const char *classID) {
        return [classID](PaneCtrlr &f, TestPersona &p) {
            f.add(classID);
            return p.results.isEmpty() ? -1 : p.results.last();
        };
    };
    const Case cases[] = {
        {"no bundle", nullptr, [](PaneCtrlr &, TestPersona &p) { return p.ctrlr->insertPane(nullptr, -1, true); },
         1005, "Event 1005"},
        {"a class without panes", nullptr, insertNew("TestNoPane"), 0, nullptr},
        {"a class the persona did not register", nullptr, insertNew("TestUnregistered"), 1016,
         "paneInfo is NULL for group 'HDPaneCtrlrTestGroup' and bundle 'TestUnregistered'"},
        {"a class of another group", nullptr,
         [](PaneCtrlr &, TestPersona &p) {
             ZNCoreStackBundle *other = nullptr;
             EXPECT_EQ(ZNCoreStackFactory::createBundle(S(kOtherGroup), "TestOther", &other), 0);
             const int result = p.ctrlr->insertPane(other, -1, true);
             other->Release();
             return result;
         },
         1016, "bundleInfo is NULL for group 'HDPaneCtrlrTestGroup' and bundle 'TestOther'"},
        {"after the registry was purged", [](TestPersona &p) { p.ctrlr->purgePanes(); }, insertNew("TestA"), 1016,
         "paneInfo is NULL for group 'HDPaneCtrlrTestGroup' and bundle 'TestA'"},
        {"a pane that refuses its binding", [](TestPersona &p) { p.bindResult = 1016; }, insertNew("TestA"), 1016,
         "Event 1016"},
        {"a factory without a pane",
         [](TestPersona &p) {
             p.ctrlr->paneInfoWithClassID("TestA")->paneFactory = []() -> ZNCoreStackPane * { return nullptr; };
         },
         insertNew("TestA"), 1002, "Event 1002"},
    };
    persona.forwarding = false;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ZNLogCapture::start();
        ZNLogCapture::clear();
        TestPersona p(stack.get(), &undo);
        p.registerClasses({"TestA"});
        if (c.prepare)
            c.prepare(p);
        EXPECT_EQ(c.insert(*this, p), c.result);
        EXPECT_EQ(p.ctrlr->paneCount(), 0);
        EXPECT_EQ(p.container->paneCount(), 0);
        EXPECT_EQ(CountingPane::live, 0) << "a pane that is not listed is released";
        if (ZNCoreStackPaneInfo *entry = p.ctrlr->paneInfoWithClassID("TestA"))
            EXPECT_EQ(entry->paneCount, 0);
        if (c.logged)
            EXPECT_TRUE(logHas(S(c.logged)));
        ZNLogCapture::stop();
    }
}

TEST_F(PaneCtrlr, AnUnnamedBundleTakesItsClassNameBeforeItsPaneIsBound)
{
    ZNRef<ZNCoreStackBundle> bundle(new ZNCoreStackBundle(S("TestE")));
    ASSERT_TRUE(bundle->bundleName().isEmpty());
    bundle->setOptionalBundleName(QStringLiteral("Mine"));
    ASSERT_EQ(stack->insertBundle(group, bundle.get(), -1), 0);
    EXPECT_EQ(bundle->bundleName(), "Filter E");
    ZNCoreStackPane *pane = persona.ctrlr->paneAt(0);
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->bundle(), bundle.get());
    // An editable header name shows the user's name.
    EXPECT_TRUE(pane->isHeaderNameEditable());
    EXPECT_EQ(pane->headerName(), "Mine");
}

// ---------------------------------------------------------------------------
// Moving and removing panes

TEST_F(PaneCtrlr, MovingAPaneCountsGapsBeforeTheMove)
{
    struct Case {
        const char *pane;
        int index;
        QStringList order;
    };
    const Case cases[] = {
        {"Filter A", 2, {"Filter B", "Filter A", "Filter C", "Filter D"}},
        {"Filter D", 1, {"Filter A", "Filter D", "Filter B", "Filter C"}},
        {"Filter B", 9, {"Filter A", "Filter C", "Filter D", "Filter B"}},
        {"Filter B", -1, {"Filter A", "Filter C", "Filter D", "Filter B"}},
        {"Filter C", 2, {"Filter A", "Filter B", "Filter C", "Filter D"}},
    };
    persona.forwarding = false;
    std::vector<ZNCoreStackBundle *> bundles;
    for (const char *id : {"TestA", "TestB", "TestC", "TestD"})
        bundles.push_back(add(id));
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.pane) + " to " + std::to_string(c.index));
        TestPersona p(stack.get(), &undo);
        p.registerClasses({"TestA", "TestB", "TestC", "TestD"});
        for (ZNCoreStackBundle *bundle : bundles)
            ASSERT_EQ(p.ctrlr->insertPane(bundle, -1, true), 0);
        ZNCoreStackBundle *moved = bundles[size_t(p.listed().indexOf(S(c.pane)))];
        EXPECT_EQ(p.ctrlr->movePane(moved, c.index), 0);
        EXPECT_EQ(p.listed(), c.order);
        EXPECT_EQ(p.shown(), c.order);
    }

    ZNLogCapture::start();
    EXPECT_EQ(persona.ctrlr->movePane(nullptr, 0), 1005);
    EXPECT_EQ(persona.ctrlr->movePane(bundles[0], 0), 1016) << "no pane shows it";
    EXPECT_TRUE(logHas("Event 1016"));
}

TEST_F(PaneCtrlr, RemovalSelectsAndExpandsTheNeighbourWhileTheContainerShows)
{
    struct Case {
        const char *name;
        int count;
        int removed;
        bool visible;
        const char *selected;   // null: nothing selected
    };
    const Case cases[] = {
        {"the last of three", 3, 2, true, "Filter B"},
        {"the middle one", 3, 1, true, "Filter C"},
        {"the first one", 3, 0, true, "Filter B"},
        {"the only one", 1, 0, true, nullptr},
        {"with the container hidden", 3, 1, false, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        while (group->numBundles())
            stack->removeBundle(group, group->bundleAtIndex(0));
        ASSERT_EQ(CountingPane::live, 0);
        const char *ids[] = {"TestA", "TestB", "TestC"};
        std::vector<ZNCoreStackBundle *> bundles;
        for (int i = 0; i < c.count; ++i)
            bundles.push_back(add(ids[i]));
        persona.window.setVisible(c.visible);
        for (int i = 0; i < persona.container->paneCount(); ++i)
            persona.container->paneAt(i)->setExpanded(false);
        persona.container->clearSelection();
        int selections = 0;
        const auto counter =
            QObject::connect(persona.container, &VemoPanes::selectedPaneChanged, [&] { ++selections; });

        ASSERT_EQ(stack->removeBundle(group, bundles[size_t(c.removed)]), 0);
        EXPECT_EQ(persona.ctrlr->paneCount(), c.count - 1);
        EXPECT_EQ(CountingPane::live, c.count - 1) << "the removed pane is released";
        ZNCoreStackPane *selected = persona.ctrlr->selectedPane();
        if (c.selected) {
            ASSERT_TRUE(selected);
            EXPECT_EQ(selected->bundle()->displayName(), c.selected);
            EXPECT_TRUE(selected->pane()->isExpanded());
        } else {
            EXPECT_FALSE(selected);
        }
        EXPECT_EQ(selections, 0) << "a selection made for the model is not announced";
        EXPECT_FALSE(persona.container->signalsBlocked());
        QObject::disconnect(counter);
        EXPECT_EQ(persona.ctrlr->removePaneForNode(bundles[size_t(c.removed)]), 0) << "no pane left to remove";
    }
    EXPECT_EQ(persona.ctrlr->removePaneForNode(nullptr), 1005);
}

TEST_F(PaneCtrlr, DraggingAPaneIsOneUndoableMove)
{
    PrefsHost host;
    PCController editor(&undo);
    editor.initialize(&host, nullptr, nullptr, false);
    TestPersona p(stack.get(), &undo);
    persona.forwarding = false;
    p.container->setPanesMoveable(true);
    p.registerClasses({"TestA", "TestB", "TestC", "TestD"}, true);
    p.ctrlr->rebindAllPanes(&editor);
    for (const char *id : {"TestA", "TestB", "TestC", "TestD"})
        add(id);
    const QStringList start{"Filter A", "Filter B", "Filter C", "Filter D"};
    ASSERT_EQ(p.listed(), start);

    // Filter A dropped in the gap before Filter D.
    emit p.container->paneAt(0)->paneMoved(0, 3);
    const QStringList moved{"Filter B", "Filter C", "Filter A", "Filter D"};
    EXPECT_EQ(undo.count(), 1);
    EXPECT_EQ(groupOrder(), moved);
    EXPECT_EQ(p.listed(), moved);
    EXPECT_EQ(p.shown(), moved);
    undo.undo();
    EXPECT_EQ(groupOrder(), start);
    EXPECT_EQ(p.listed(), start);
    EXPECT_EQ(p.shown(), start);

    // Past the end; and a drop where it started is no step.
    emit p.container->paneAt(1)->paneMoved(1, 4);
    EXPECT_EQ(p.listed(), QStringList({"Filter A", "Filter C", "Filter D", "Filter B"}));
    emit p.container->paneAt(2)->paneMoved(2, 3);
    EXPECT_EQ(undo.count(), 1) << "undone steps went with the new one, and a drop in place adds none";
}

// ---------------------------------------------------------------------------
// Rebinding, purging, showing

TEST_F(PaneCtrlr, RebindingMovesAPaneWithoutACommand)
{
    ZNCoreStackBundle *first = add("TestA");
    ZNCoreStackBundle *second = add("TestA");
    auto *pane = static_cast<CountingPane *>(persona.ctrlr->paneAt(0));
    ASSERT_TRUE(pane);
    ASSERT_EQ(pane->bundle(), first);

    ZNLogCapture::start();
    EXPECT_EQ(persona.ctrlr->rebindPane(pane, second), 0);
    EXPECT_EQ(pane->bundle(), second);
    EXPECT_EQ(undo.count(), 0);
    EXPECT_EQ(persona.ctrlr->rebindPane(nullptr, second), 1026);
    EXPECT_EQ(persona.ctrlr->rebindPane(pane, nullptr), 1026);
    ZNRef<ZNCoreStackBundle> unregistered(new ZNCoreStackBundle(S("TestUnregistered")));
    EXPECT_EQ(persona.ctrlr->rebindPane(pane, unregistered.get()), 1016);
    EXPECT_EQ(pane->bundle(), second) << "a refused rebind keeps the binding";

    // Every pane to its own bundle again.
    const int before = pane->rebinds;
    EXPECT_EQ(persona.ctrlr->rebindPanes(), 0);
    EXPECT_EQ(pane->rebinds, before + 1);
    EXPECT_EQ(static_cast<CountingPane *>(persona.ctrlr->paneAt(1))->bundle(), second);
}

TEST_F(PaneCtrlr, PurgeKeepsThePanesOfPermanentBundlesUnboundAndEmptiesTheRegistry)
{
    ZNCoreStackBundle *permanent = add("TestPermanent");
    add("TestA");
    add("TestB");
    ASSERT_TRUE(permanent->permanent());
    ASSERT_EQ(persona.ctrlr->paneCount(), 3);

    persona.ctrlr->removeAllPanes();
    EXPECT_EQ(persona.ctrlr->paneCount(), 3) << "the list stays";
    EXPECT_EQ(persona.shown(), QStringList({"Permanent"}));

    persona.ctrlr->purgePanes();
    ASSERT_EQ(persona.ctrlr->paneCount(), 1);
    EXPECT_EQ(persona.ctrlr->paneAt(0)->bundle(), nullptr);
    EXPECT_EQ(CountingPane::live, 1);
    EXPECT_TRUE(persona.ctrlr->paneInfos().empty());
    EXPECT_EQ(persona.ctrlr->paneAt(-1), nullptr);
    EXPECT_EQ(persona.ctrlr->paneAt(persona.ctrlr->paneCount()), nullptr);
}

TEST_F(PaneCtrlr, ShowingPanesCollapsesNewOnesByTheSettingAndOpensThePreferred)
{
    struct Case {
        const char *name;
        int stored;   // -1: the store does not serve the key
        const char *preferred;
        bool autoSelect;
        const char *opened;
        bool othersCollapsed;
    };
    const Case cases[] = {
        {"first show", 1, "", false, "Filter A", true},
        {"not the first show", 0, "", false, "Filter A", false},
        {"the store's default", -1, "", false, "Filter A", true},
        {"a preferred class, selected", 1, "TestC", true, "Filter C", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PrefsHost host;
        host.prefs.developPanesFirstShow = c.stored;
        PCController editor(&undo);
        editor.initialize(&host, nullptr, nullptr, false);
        TestPersona p(stack.get(), &undo);
        persona.forwarding = false;
        p.forwarding = false;
        p.ctrlr->rebindAllPanes(&editor);
        p.ctrlr->setPreferredPaneClassID(S(c.preferred));
        p.ctrlr->setAutoSelectPane(c.autoSelect);
        p.registerClasses({"TestA", "TestB", "TestC"});
        while (group->numBundles())
            stack->removeBundle(group, group->bundleAtIndex(0));
        for (const char *id : {"TestA", "TestB", "TestC"})
            ASSERT_EQ(p.ctrlr->insertPane(add(id), -1, false), 0);
        ASSERT_EQ(p.container->paneCount(), 0) << "listed, waiting for the persona to show";

        p.ctrlr->showPanes();
        ASSERT_EQ(p.shown(), QStringList({"Filter A", "Filter B", "Filter C"}));
        for (int i = 0; i < 3; ++i) {
            VemoPane *shown = p.container->paneAt(i);
            const bool opened = shown->headerName() == S(c.opened);
            EXPECT_EQ(shown->isExpanded(), opened || !c.othersCollapsed) << shown->headerName().toStdString();
            EXPECT_EQ(p.container->selectedPane() == shown, opened && c.autoSelect);
        }
        // Shown panes stay as they are.
        p.ctrlr->showPanes();
        EXPECT_EQ(p.container->paneCount(), 3);
    }
}

// ---------------------------------------------------------------------------
// Filter targeting

TEST_F(PaneCtrlr, AnAddedFilterLandsByTheTargetingRules)
{
    struct Case {
        const char *name;
        bool sortByWeight;
        std::function<void(PaneCtrlr &)> prepare;   // on A, B, C, D in the group
        const char *classID;
        int pushed;
        QStringList group;       // the group afterwards
        const char *target;      // the target afterwards (null: none)
        const char *logged;      // the targeting line (null: none)
        QStringList panes;       // the persona's panes, when not in the group's order
    };
    const auto targetAt = [](int index) {
        return [index](PaneCtrlr &f) { f.stack->setTargetBundle(f.group->bundleAtIndex(index)); };
    };
    const Case cases[] = {
        {"the target in the group", false, targetAt(2), "TestE", 1,
         {"Filter A", "Filter B", "Filter E", "Filter C", "Filter D"}, "Filter E",
         "Filter targeting: insert request bundle=TestE group=HDPaneCtrlrTestGroup previousTarget=TestC "
         "previousTargetGroup=HDPaneCtrlrTestGroup targetIsInInsertGroup=1 sortByWeight=0 create=1 targetOnInsert=1"},
        {"no target", false, nullptr, "TestE", 1, {"Filter E", "Filter A", "Filter B", "Filter C", "Filter D"},
         "Filter E",
         "Filter targeting: insert request bundle=TestE group=HDPaneCtrlrTestGroup previousTarget=None "
         "previousTargetGroup=None targetIsInInsertGroup=0 sortByWeight=0 create=1 targetOnInsert=1"},
        {"a target in another group", false,
         [](PaneCtrlr &f) { f.stack->setTargetBundle(f.stack->detailsBundle()); }, "TestE", 1,
         {"Filter E", "Filter A", "Filter B", "Filter C", "Filter D"}, "Filter E",
         "Filter targeting: insert request bundle=TestE group=HDPaneCtrlrTestGroup "
         "previousTarget=ZNCoreStackBundleChildDetails previousTargetGroup=ZNCoreStackGroupDevelop "
         "targetIsInInsertGroup=0 sortByWeight=0 create=1 targetOnInsert=1"},
        {"sorted by weight", true, targetAt(2), "TestE", 1,
         {"Filter E", "Filter A", "Filter B", "Filter C", "Filter D"}, "Filter C",
         "Filter targeting: insert request bundle=TestE group=HDPaneCtrlrTestGroup previousTarget=TestC "
         "previousTargetGroup=HDPaneCtrlrTestGroup targetIsInInsertGroup=1 sortByWeight=1 create=1 targetOnInsert=0",
         // Each new pane goes before the panes of its weight.
         {"Filter A", "Filter E", "Filter C", "Filter B", "Filter D"}},
        {"a placeholder target is replaced", false,
         [](PaneCtrlr &f) {
             f.add("TestPlaceholder", 1, true)->setPlaceholder(true);
         },
         "TestE", 2, {"Filter A", "Filter E", "Filter B", "Filter C", "Filter D"}, "Filter E", "create=1"},
        {"a placeholder on a placeholder", false,
         [](PaneCtrlr &f) { f.add("TestPlaceholder", 1, true)->setPlaceholder(true); }, "TestPlaceholder", 0,
         {"Filter A", "Empty", "Filter B", "Filter C", "Filter D"}, "Empty", nullptr},
        {"a second single-instance filter", false,
         [](PaneCtrlr &f) {
             f.add("TestSingle");
             f.add("TestPlaceholder", 1, true)->setPlaceholder(true);
         },
         "TestSingle", 1, {"Filter A", "Filter B", "Filter C", "Filter D", "Single"}, nullptr, nullptr},
        {"no class", false, nullptr, "", 0, {"Filter A", "Filter B", "Filter C", "Filter D"}, nullptr, nullptr},
        {"an unregistered class", false, nullptr, "TestUnregistered", 0,
         {"Filter A", "Filter B", "Filter C", "Filter D"}, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        while (group->numBundles())
            stack->removeBundle(group, group->bundleAtIndex(0));
        stack->setTargetBundle(nullptr);
        persona.ctrlr->setSortByWeight(c.sortByWeight);
        for (const char *id : {"TestA", "TestB", "TestC", "TestD"})
            add(id);
        if (c.prepare)
            c.prepare(*this);
        undo.clear();
        ZNCoreStackCtrlr::setLogUITargeting(true);
        ZNLogCapture::start();
        ZNLogCapture::clear();

        const bool known = *c.classID && QLatin1String(c.classID) != QLatin1String("TestUnregistered");
        EXPECT_EQ(persona.ctrlr->insertBundleWithClassID(S(c.classID), nullptr, nullptr), known ? 0 : 1005);
        EXPECT_EQ(undo.count(), c.pushed);
        EXPECT_EQ(groupOrder(), c.group);
        EXPECT_EQ(persona.listed(), c.panes.isEmpty() ? c.group : c.panes) << "the panes follow the group";
        if (c.target)
            EXPECT_EQ(stack->targetBundle() ? stack->targetBundle()->displayName() : QString(), S(c.target));
        if (c.logged)
            EXPECT_TRUE(logHas(S(c.logged))) << ZNLogCapture::lines().join('\n').toStdString();
        else
            EXPECT_FALSE(logHas("Filter targeting:"));
        ZNLogCapture::stop();
        ZNCoreStackCtrlr::setLogUITargeting(false);
    }
    // The switch off: no line.
    ZNLogCapture::start();
    ZNLogCapture::clear();
    EXPECT_EQ(persona.ctrlr->insertBundleWithClassID("TestA", nullptr, nullptr), 0);
    EXPECT_FALSE(logHas("Filter targeting:"));
}

TEST_F(PaneCtrlr, TheTargetsPaneIsPresentedAsTheTarget)
{
    ZNCoreStackBundle *a = add("TestA");
    ZNCoreStackBundle *b = add("TestB");
    stack->setTargetBundle(b);
    EXPECT_EQ(persona.ctrlr->paneAt(0)->targetPresentation(), 0);
    EXPECT_EQ(persona.ctrlr->paneAt(1)->targetPresentation(), 1);
    stack->setTargetBundle(a);
    EXPECT_EQ(persona.ctrlr->paneAt(0)->targetPresentation(), 1);
    EXPECT_EQ(persona.ctrlr->paneAt(1)->targetPresentation(), 0);
    persona.ctrlr->updateTargetPresentation(nullptr);
    EXPECT_EQ(persona.ctrlr->paneAt(0)->targetPresentation(), 0);

    EXPECT_TRUE(persona.ctrlr->selectPaneForNode(b));
    EXPECT_EQ(persona.ctrlr->selectedPane(), persona.ctrlr->paneAt(1));
    persona.ctrlr->setSelectedPaneForNode(b, false);
    EXPECT_EQ(persona.ctrlr->selectedPane(), nullptr);
    EXPECT_FALSE(persona.ctrlr->selectPaneForNode(nullptr));
    int position = -1;
    EXPECT_TRUE(persona.ctrlr->findPaneForBundle(b, position));
    EXPECT_EQ(position, 1);
    EXPECT_FALSE(persona.ctrlr->findPaneForBundle(stack->detailsBundle(), position));
    EXPECT_EQ(position, 2);
    EXPECT_EQ(persona.ctrlr->paneWithClassID("TestB"), persona.ctrlr->paneAt(1));
    EXPECT_EQ(persona.ctrlr->filterPaneWithID(persona.ctrlr->paneAt(1)->paneID()), persona.ctrlr->paneAt(1));
}

// ---------------------------------------------------------------------------
// The whole road on a real noise-reduction bundle

TEST_F(PaneCtrlr, ADenoisePaneComesAndGoesWithItsBundleInOneUndoStepEach)
{
    registerTestClasses();
    TestPersona p(stack.get(), &undo);
    persona.forwarding = false;
    p.ctrlr->setSortByWeight(true);
    const auto makeDenoisePane = [] { return new DenoiseTestPane; };
    ASSERT_TRUE(p.ctrlr->registerPaneInfo(S(PCModel::kBundleDenoiseAI), makeDenoisePane, false, true));
    p.registerClasses({"TestD"});
    add("TestD");

    ASSERT_EQ(p.ctrlr->insertBundleWithClassID(S(PCModel::kBundleDenoiseAI), nullptr, nullptr), 0);
    ASSERT_EQ(undo.count(), 1);
    auto *bundle = dynamic_cast<ZNCoreStackBundleDenoiseAI *>(group->bundleWithClassID(S(PCModel::kBundleDenoiseAI)));
    ASSERT_TRUE(bundle) << "a real noise-reduction bundle";
    auto *pane = dynamic_cast<DenoiseTestPane *>(p.ctrlr->paneAt(0));
    ASSERT_TRUE(pane) << "lighter than the other filter, so first";
    EXPECT_EQ(pane->bundle(), bundle);
    EXPECT_GE(pane->items().size(), 6u) << "bound through its descriptor";
    EXPECT_EQ(pane->personalityID(), "com.hushdesk.test");
    EXPECT_EQ(pane->weight(), 10);
    EXPECT_EQ(p.shown(), QStringList({"Hushline AI", "Filter D"}));

    bundle->denoiseItem()->setParamFloat(CFSTR("LumaAmount"), 0.7f);
    p.ctrlr->updatePanesFor(bundle);
    EXPECT_EQ(pane->luma->value(), 70);
    p.window.show();
    if (const char *dir = std::getenv("HD_VIEW_SHOTS")) {
        QDir().mkpath(QString::fromLocal8Bit(dir));
        p.window.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("pane-controller.png")));
    }

    // Removal: one undo step; its undo brings back the bundle, its state
    // and its pane.
    const ZNCFRef<CFDictionaryRef> before = stateOf(bundle);
    const ZNRef<ZNCoreStackBundle> held = ZNRef<ZNCoreStackBundle>::retain(bundle);
    ASSERT_EQ(p.ctrlr->deleteBundle(bundle), 0);
    EXPECT_EQ(undo.count(), 2);
    EXPECT_EQ(group->indexOfNode(bundle), -1);
    EXPECT_EQ(p.listed(), QStringList({"Filter D"}));
    EXPECT_EQ(p.shown(), QStringList({"Filter D"}));
    undo.undo();
    EXPECT_EQ(group->indexOfNode(bundle), 0);
    EXPECT_TRUE(sameState(stateOf(bundle), before));
    EXPECT_EQ(p.listed(), QStringList({"Hushline AI", "Filter D"}));
    EXPECT_EQ(p.shown(), QStringList({"Hushline AI", "Filter D"}));
    auto *back = dynamic_cast<DenoiseTestPane *>(p.ctrlr->paneAt(0));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->bundle(), bundle);
    EXPECT_EQ(back->luma->value(), 70);
    undo.redo();
    EXPECT_EQ(p.listed(), QStringList({"Filter D"}));
}

} // namespace
