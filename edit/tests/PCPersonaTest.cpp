// The editor's personas and their sub-views: what each persona tells the
// module manager, the order of the persona calls when the editor switches,
// the sub-view base's answers to bad requests, and the noise-reduction
// sub-view on a real stack (one Details pane, nothing else).
//
// With HD_VIEW_SHOTS set to a folder, the noise-reduction column is saved
// there (noise-reduction-persona.png) for a person to look at.

#include "edit/controller/PCController.h"
#include "edit/develop/ZNCoreStackPaneDetails.h"
#include "edit/loading/ELStackDocBuilder.h"
#include "edit/tests/PCEditServicesFixture.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "edit/panes/ZNCoreStackPaneCtrlr.h"
#include "edit/personas/HLSubView.h"
#include "edit/personas/PCPersonas.h"
#include "edit/view/PCView.h"
#include "edit/tests/ZNCoreStackPaneTestSupport.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/services/PCModel.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackBundleDenoiseAI.h"
#include "platform/qtcore/services/ZNCoreStackBundleChildDetails.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/stack/ZNCoreStackGroup.h"
#include "platform/qtcore/services/stack/ZNCoreStackRefs.h"
#include "platform/tyl/TYLPluginInfo.h"
#include "platform/tyl/TYLPluginPersonality.h"
#include "platform/tyl/TYLUndoStack.h"
#include "platform/widgets/VemoPane.h"
#include "platform/widgets/VemoPanes.h"

#include <QtCore/QDir>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

QString S(const char *text)
{
    return QString::fromLatin1(text);
}

// A module controller that hands out a stack controller of its own.
class StackModuleCtrlr : public PaneTestModuleCtrlr
{
public:
    ZNCoreStackCtrlr *stack = nullptr;
    ZNCoreStackCtrlr *currentStackCtrlr() const override { return stack; }
};

} // namespace

// What each persona of this edition's editor tells the module manager, and
// the order its buttons come out in.
TEST(PCPersona, PersonalityTable)
{
    struct Case
    {
        const char *id;
        QString button;
        bool switchTip;
        double order;
        int kind;
    };
    const Case cases[] = {
        {ZNNDService::kZNTYLPluginIDDevelop, S("Develop"), true, 0.0, 0},
        {ZNNDService::kZNTYLPluginIDHushline, S("Hushline AI"), true, 2.0, 6},
        {ZNNDService::kZNTYLPluginIDLocalAdjustments, S("Local"), false, 3.0, 5},
    };
    TYLPluginInfo info;
    std::vector<TYLPluginPersonality> personalities;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        ZNRef<PCPersona> persona(PCPersona::create(c.id));
        ASSERT_TRUE(persona);
        TYLPluginPersonality p;
        persona->describePersonality(&info, &p);
        EXPECT_EQ(p.pluginID, ZNNDService::kZNTYLPluginIDProcess);
        EXPECT_EQ(p.personalityID, c.id);
        EXPECT_EQ(p.displayName, persona->productName());
        EXPECT_EQ(p.buttonName, c.button);
        EXPECT_EQ(p.order, c.order);
        EXPECT_EQ(p.personaKind, c.kind);
        EXPECT_FALSE(p.keySequence.isEmpty());
        if (c.switchTip)
            EXPECT_EQ(p.buttonToolTip, S("Switch to %1 (%2)").arg(p.displayName, p.keySequence));
        else
            EXPECT_TRUE(p.buttonToolTip.isEmpty());
        personalities.push_back(p);
    }
    std::stable_sort(personalities.begin(), personalities.end(),
                     [](const auto &a, const auto &b) { return a.order < b.order; });
    std::vector<QString> buttons;
    for (const auto &p : personalities)
        buttons.push_back(p.buttonName);
    EXPECT_EQ(buttons, (std::vector<QString>{S("Develop"), S("Hushline AI"), S("Local")}));

    EXPECT_EQ(PCPersona::create("com.hushdesk.no-such-persona"), nullptr);
}

// A persona that records the controller's calls, with a sub-view that
// records its tips calls.
namespace {

class RecordingPersona : public PCPersona
{
public:
    explicit RecordingPersona(const char *id, std::vector<std::string> *log) : mLog(log) { mPersonaID = id; }
    PCSubView *createSubView() override { return nullptr; }
    void describePersonality(TYLPluginInfo *, TYLPluginPersonality *) override {}
    QString productName() const override { return S("Test"); }
    CFStringRef productID() const override { return nullptr; }
    void resetSettings() override {}
    int applyEditionFlag() override { return note("flag"); }
    int activate() override
    {
        PCPersona::activate();
        return note("activate");
    }
    int deactivate() override
    {
        PCPersona::deactivate();
        return note("deactivate");
    }

private:
    int note(const char *what)
    {
        mLog->push_back(mPersonaID + ":" + what);
        return 0;
    }
    std::vector<std::string> *mLog;
};

} // namespace

TEST(PCPersona, SwitchOrderWithAndWithoutForce)
{
    TYLUndoStack history;
    PCController editor(&history);
    std::vector<std::string> log;
    for (const char *id : {"a.develop", "b.hushline"}) {
        ZNRef<PCPersona> persona(new RecordingPersona(id, &log));
        editor.addPersona(persona.get());
    }
    struct Step
    {
        const char *id;
        bool force;
        std::vector<std::string> calls;
    };
    const Step steps[] = {
        {"b.hushline", false, {"b.hushline:flag", "b.hushline:activate"}},
        {"b.hushline", false, {}},
        {"b.hushline", true, {"b.hushline:flag", "b.hushline:activate"}},
        {"a.develop", false, {"b.hushline:deactivate", "a.develop:flag", "a.develop:activate"}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(std::string(step.id) + (step.force ? " forced" : ""));
        log.clear();
        EXPECT_EQ(editor.switchPersonality(step.id, step.force), 0);
        EXPECT_EQ(log, step.calls);
        EXPECT_EQ(editor.personaID(), step.id);
    }
}

// The base's answers to requests it cannot carry out.
TEST(PCSubView, BadRequests)
{
    ZNLogCapture::start();
    HLSubView view;
    EXPECT_EQ(view.applyBundle(nullptr, 0, true), 1026);
    EXPECT_EQ(view.removePaneForNode(nullptr), 1026);
    ZNRef<PCStackCtrlr> stack(new PCStackCtrlr);
    EXPECT_EQ(view.moveBundlePane(stack->detailsBundle(), 0), 0) << "before attach there is no container";
    EXPECT_EQ(view.moveBundlePane(nullptr, 0), 1026);
    ZNLogCapture::stop();
}

TEST(HLSubView, HandlesGroups)
{
    HLSubView noise;
    DPSubView develop;
    const struct
    {
        const char *group;
        bool noiseReduction;
        bool develop;
    } cases[] = {
        {PCModel::kGroupDevelop, true, true},
        {PCModel::kGroupDenoiseAI, true, true},
        {PCModel::kGroupTransform, false, true},
        {PCModel::kGroupEffects, false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(noise.isGroup(S(c.group)), c.noiseReduction) << c.group;
        EXPECT_EQ(develop.isGroup(S(c.group)), c.develop) << c.group;
    }
    EXPECT_TRUE(noise.isDevelop());
    EXPECT_TRUE(noise.isNoiseReduction());
    EXPECT_FALSE(develop.isNoiseReduction());
    EXPECT_EQ(noise.panelIndex(), 6);
    EXPECT_EQ(develop.panelIndex(), 0);
}

// The noise-reduction column on a real photo's stack: one Details pane, no
// header, fixed panes; a second showControls only refreshes; in the
// adjustment mode only the Details pane stays usable.
TEST(HLSubView, ShowsOnlyTheDetailsPane)
{
    PCEditServices services;
    ELStackDocBuilder builder;
    auto *location = new ZNPhotoLocation(ZNQtPath(QStringLiteral(HD_SAMPLES_DIR "/olympus_pen_e-p3_iso1600.jpg")));
    ASSERT_EQ(builder.loadDoc(location, nullptr, 1), 0);
    location->release();
    PCStackDocCtrlr *made = nullptr;
    ASSERT_EQ(builder.createDocCtrlr(&made), 0);
    ZNRef<PCStackDocCtrlr> doc(made);
    ZNLogCapture::start();
    QWidget window;
    window.resize(360, 640);
    auto *layout = new QVBoxLayout(&window);
    auto *header = new VemoPanes(&window);
    auto *filters = new VemoPanes(&window);
    layout->addWidget(header);
    layout->addWidget(filters, 1);

    StackModuleCtrlr controller;
    HLSubView view;
    ASSERT_EQ(view.attach(header, filters, &controller), 0);
    // Without the editor's stack controller nothing is bound, and the next
    // call tries again.
    EXPECT_EQ(view.showControls(true), 0);
    EXPECT_EQ(view.paneCtrlr()->paneCount(), 0);
    EXPECT_FALSE(view.populated());

    PCStackCtrlr *stack = doc->targetStackCtrlr();
    ASSERT_TRUE(stack);
    controller.stack = stack;
    ASSERT_EQ(view.reattach(), 0);
    ASSERT_EQ(view.showControls(true), 0);
    ASSERT_EQ(view.showPanes(), 0);
    window.show();
    ASSERT_EQ(view.paneCtrlr()->paneCount(), 1);
    auto *details = qobject_cast<ZNCoreStackPaneDetails *>(view.paneCtrlr()->paneAt(0));
    ASSERT_TRUE(details);
    EXPECT_EQ(details->bundle(), static_cast<ZNCoreStackBundle *>(stack->detailsBundle()));
    EXPECT_EQ(filters->paneCount(), 1);
    EXPECT_FALSE(filters->panesMoveable());
    EXPECT_FALSE(header->isVisible());
    EXPECT_EQ(view.controlsWidget(), nullptr);

    ASSERT_EQ(view.showControls(true), 0);
    EXPECT_EQ(view.paneCtrlr()->paneCount(), 1) << "a second call only refreshes";
    EXPECT_EQ(filters->paneCount(), 1);

    // The noise-reduction bundle arriving in its group is shown by the
    // Details pane: no pane of its own, nothing logged.
    ZNLogCapture::clear();
    EXPECT_EQ(view.applyBundle(stack->denoiseAIBundle(), -1, true), 0);
    EXPECT_EQ(view.paneCtrlr()->paneCount(), 1);
    EXPECT_TRUE(ZNLogCapture::lines().filter(S("Event")).isEmpty()) << ZNLogCapture::lines().join(S("\n")).toStdString();

    view.applyEditorMode(3);
    EXPECT_TRUE(filters->paneAt(0)->isEnabled()) << "the adjustment mode keeps Details usable";
    EXPECT_FALSE(header->isEnabled());
    view.applyEditorMode(1);
    EXPECT_FALSE(filters->paneAt(0)->isEnabled());
    view.applyEditorMode(0);
    EXPECT_TRUE(filters->paneAt(0)->isEnabled());
    EXPECT_TRUE(header->isEnabled());

    if (const char *dir = std::getenv("HD_VIEW_SHOTS")) {
        QCoreApplication::processEvents();
        window.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(S("noise-reduction-persona.png")));
    }
    view.hidePanes();
    view.clear();
    ZNLogCapture::stop();
}

// A new document under the view: the Details pane leaves the last
// document's bundle for the new one's, and stays the only pane.
TEST(PCView, DocumentChangeRebindsTheSubViews)
{
    PCModel::registerClasses();
    ZNLogCapture::start();
    ZNRef<PCStackCtrlr> first(new PCStackCtrlr);
    ZNRef<PCStackCtrlr> second(new PCStackCtrlr);
    StackModuleCtrlr controller;
    controller.stack = first.get();
    PCView view(ZNNDService::kZNTYLPluginIDProcess);
    {
        ZNRef<PCPersona> persona(PCPersona::create(ZNNDService::kZNTYLPluginIDHushline));
        PCSubView *subView = persona->createSubView();
        view.addSubView(subView);
        subView->Release();
    }
    PCSubView *subView = view.panelNamed(ZNNDService::kZNTYLPluginIDHushline);
    ASSERT_TRUE(subView);
    ASSERT_EQ(view.attachSubViews(&controller), 0);
    ASSERT_EQ(view.createPanels(), 0);
    ASSERT_EQ(view.showPanels(nullptr), 0);
    ASSERT_EQ(subView->paneCtrlr()->paneCount(), 1);
    EXPECT_EQ(subView->paneCtrlr()->paneAt(0)->bundle(), static_cast<ZNCoreStackBundle *>(first->detailsBundle()));

    controller.stack = second.get();
    ASSERT_EQ(view.attachSubViews(&controller), 0);
    ASSERT_EQ(view.docModelDidChange(), 0);
    ASSERT_EQ(subView->paneCtrlr()->paneCount(), 1);
    EXPECT_EQ(subView->paneCtrlr()->paneAt(0)->bundle(), static_cast<ZNCoreStackBundle *>(second->detailsBundle()));
    EXPECT_EQ(view.filterPanes(subView->panelIndex())->paneCount(), 1);
    view.shutdown(true);
    ZNLogCapture::stop();
}

// The develop column: the develop and transform groups' visible bundles,
// each in its own fixed pane, tone and colour opened first; in the
// adjustment mode only Details stays usable there too.
TEST(DPSubView, ShowsTheDevelopPanes)
{
    PCModel::registerClasses();
    ZNLogCapture::start();
    VemoPanes header;
    VemoPanes filters;
    ZNRef<PCStackCtrlr> stack(new PCStackCtrlr);
    StackModuleCtrlr controller;
    controller.stack = stack.get();
    DPSubView view;
    ASSERT_EQ(view.attach(&header, &filters, &controller), 0);
    ASSERT_EQ(view.showControls(true), 0);
    ASSERT_EQ(view.showPanes(), 0);
    QStringList classes;
    for (int i = 0; i < view.paneCtrlr()->paneCount(); ++i)
        classes.append(view.paneCtrlr()->paneAt(i)->classID());
    EXPECT_TRUE(classes.contains(S(PCModel::kBundleColorTone))) << classes.join(u',').toStdString();
    EXPECT_TRUE(classes.contains(S(PCModel::kBundleDetails))) << classes.join(u',').toStdString();
    EXPECT_EQ(classes.removeDuplicates(), 0);
    EXPECT_EQ(filters.paneCount(), view.paneCtrlr()->paneCount());
    EXPECT_FALSE(filters.panesMoveable());
    EXPECT_EQ(view.paneCtrlr()->preferredPaneClassID(), S(PCModel::kBundleColorTone));
    EXPECT_EQ(view.tips()->tips().size(), 6u);

    ASSERT_EQ(view.showControls(true), 0);
    EXPECT_EQ(view.paneCtrlr()->paneCount(), classes.size()) << "a second call only refreshes";

    view.applyEditorMode(3);
    int enabled = 0;
    for (int i = 0; i < filters.paneCount(); ++i)
        enabled += filters.paneAt(i)->isEnabled() ? 1 : 0;
    EXPECT_EQ(enabled, 1);
    view.hidePanes();
    view.clear();
    ZNLogCapture::stop();
}

// A develop group that lost its Details bundle: 1005 when no Details pane
// was made yet, 1026 when one waits to be bound again; either way nothing
// counts as bound, so the next call tries again.
TEST(HLSubView, MissingDetailsBundleFails)
{
    PCModel::registerClasses();
    ZNLogCapture::start();
    const struct
    {
        const char *what;
        bool boundBefore;
        int result;
    } cases[] = {
        {"no Details pane yet", false, 1005},
        {"a Details pane to bind again", true, 1026},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        VemoPanes header;
        VemoPanes filters;
        ZNRef<PCStackCtrlr> stack(new PCStackCtrlr);
        StackModuleCtrlr controller;
        controller.stack = stack.get();
        HLSubView view;
        ASSERT_EQ(view.attach(&header, &filters, &controller), 0);
        if (c.boundBefore) {
            ASSERT_EQ(view.showControls(false), 0);
            ASSERT_EQ(view.paneCtrlr()->paneCount(), 1);
        }
        ZNCoreStackGroup *develop = stack->developGroup();
        develop->removeBundle(stack->detailsBundle());
        ASSERT_FALSE(develop->nodeWithClassID(S(PCModel::kBundleDetails)));
        EXPECT_EQ(view.reload(true), c.result);
        EXPECT_FALSE(view.populated());
        view.hidePanes();
        view.clear();
    }
    ZNLogCapture::stop();
}
