// The details pane: its AI noise-reduction adjustment from start to its one
// history entry (or none), its binding across the details and the
// noise-reduction bundles, and what it lets the user touch when.

#include "edit/commands/PCStackCmdResetDetails.h"
#include "edit/commands/PCStackConfig.h"
#include "edit/controller/PCController.h"
#include "edit/develop/ZNCoreStackPaneDetails.h"
#include "edit/loading/ELStackDocBuilder.h"
#include "edit/tests/PCDenoiseServicesFixture.h"
#include "edit/tests/PCEditServicesFixture.h"
#include "edit/tests/PCStackCommandsFixture.h"
#include "edit/tests/ZNCoreStackPaneTestSupport.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/stack/ZNCoreStackGroup.h"
#include "platform/tyl/TYLUndoStack.h"

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtWidgets/QPushButton>

#include <functional>

namespace {

// A pane bound to the details bundle of a recording stack, with the editor
// and its history; the AI run either applied (denoise model 3, luminance
// 0.3) or never started.
struct DetailsHarness
{
    enum Start { kClassic, kAIApplied };

    explicit DetailsHarness(Start start = kAIApplied)
    {
        denoise = ctrlr->denoiseAIBundle();
        details = ctrlr->detailsBundle();
        setLuma(denoise, 0.3f);
        if (start == kAIApplied) {
            setModels(denoise, 3, 0);
            PCStackConfig run;
            EXPECT_EQ(ctrlr->configureDenoiseAI(&run, true, false), 0);
        } else {
            ctrlr->setNodeEnabled(denoise, false);
        }
        EXPECT_EQ(pane.bindBundle(setup(ctrlr.get(), details)), 0);
        ctrlr->clearRecords();
    }

    ZNCoreStackPaneSetup setup(ZNCoreStackCtrlr *stack, ZNCoreStackBundle *node)
    {
        ZNCoreStackPaneSetup s;
        s.node = node;
        s.stackCtrlr = stack;
        s.undoStack = &history;
        s.moduleCtrlr = &editor;
        return s;
    }

    void typeLuma(const char *text) { typeAndCommit(pane.lumaSlider()->lineEdit(), QString::fromLatin1(text)); }
    void pick(ZNCoreStackPaneDetails::Method method) { emit pane.methodCombo()->activated(int(method)); }
    QStringList historyTexts() const
    {
        QStringList texts;
        for (int i = 0; i < history.count(); ++i)
            texts.append(history.text(i));
        return texts;
    }
    // The editor's current stack is the pane's temporary one.
    bool temporaryInstalled() const
    {
        return editor.overrideUndoStack() && editor.activeUndoStack() == pane.undoStack()
               && pane.undoStack() != &history;
    }

    TYLUndoStack history;
    PCController editor{&history};
    ZNRef<RecordingStackCtrlr> ctrlr{new RecordingStackCtrlr};
    ZNCoreStackBundleDenoiseAI *denoise = nullptr;
    ZNCoreStackBundle *details = nullptr;
    ZNCoreStackPaneDetails pane;
};

using Method = ZNCoreStackPaneDetails::Method;

TEST(ZNCoreStackPaneDetails, AdjustmentProtocol)
{
    using Act = std::function<void(DetailsHarness &)>;
    const Act adjust = [](DetailsHarness &h) { h.pane.adjustButton()->click(); };
    const Act luma80 = [](DetailsHarness &h) { h.typeLuma("80"); };
    const Act apply = [](DetailsHarness &h) { h.pane.applyButton()->click(); };
    const Act cancel = [](DetailsHarness &h) { h.pane.cancelButton()->click(); };
    const Act classic = [](DetailsHarness &h) { h.pick(ZNCoreStackPaneDetails::kMethodClassic); };
    const Act ai = [](DetailsHarness &h) { h.pick(ZNCoreStackPaneDetails::kMethodAI); };
    // Leaving the module stops the run's adjusting; the next refresh sees it.
    const Act stackStops = [](DetailsHarness &h) {
        h.ctrlr->cancelDenoiseAI();
        h.pane.updateControlsFromBundle();
    };
    const Act stackAdjusts = [](DetailsHarness &h) {
        PCStackConfig run;
        ASSERT_EQ(h.ctrlr->configureDenoiseAI(&run, true, true), 0);
        h.pane.updateControlsFromBundle();
    };
    const Act unbind = [](DetailsHarness &h) { h.pane.unbindBundle(); };

    struct Case {
        const char *name;
        DetailsHarness::Start start;
        std::vector<Act> acts;
        QStringList history;
        bool open;        // an adjustment is still open
        bool stackAdjusting;
        int runs;         // denoise runs configured
        int reloads;      // bundles put back
        float luma;
        bool denoiseOn;
    } cases[] = {
        {"adjust", DetailsHarness::kAIApplied, {adjust}, {}, true, true, 1, 0, 0.3f, true},
        {"adjust, amount, apply", DetailsHarness::kAIApplied, {adjust, luma80, apply}, {"Adjust Hushline AI"}, false,
         false, 3, 0, 0.8f, true},
        {"adjust, amount, cancel", DetailsHarness::kAIApplied, {adjust, luma80, cancel}, {}, false, false, 3, 2, 0.3f,
         true},
        {"classic picked on an applied run", DetailsHarness::kAIApplied, {classic}, {"Remove Hushline AI"}, false,
         false, 1, 0, 0.3f, false},
        {"classic picked while adjusting", DetailsHarness::kAIApplied, {adjust, luma80, classic},
         {"Remove Hushline AI"}, false, false, 3, 0, 0.8f, false},
        {"AI picked, amount, apply", DetailsHarness::kClassic, {ai, luma80, apply}, {"Hushline AI"}, false, false, 3,
         0, 0.8f, true},
        {"refresh no longer adjusting", DetailsHarness::kAIApplied, {adjust, luma80, stackStops},
         {"Adjust Hushline AI"}, false, false, 2, 0, 0.8f, true},
        {"refresh finds a run adjusting", DetailsHarness::kAIApplied, {stackAdjusts}, {}, true, true, 1, 0, 0.3f,
         true},
        {"unbinding while adjusting", DetailsHarness::kAIApplied, {adjust, luma80, unbind}, {"Adjust Hushline AI"},
         false, true, 2, 0, 0.8f, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DetailsHarness h(c.start);
        const int runsBefore = h.ctrlr->chromaRebuilds();
        for (const Act &act : c.acts)
            act(h);
        EXPECT_EQ(h.historyTexts(), c.history);
        EXPECT_EQ(h.pane.adjusting(), c.open);
        EXPECT_EQ(h.temporaryInstalled(), c.open);
        EXPECT_EQ(h.editor.editorMode(), c.open ? 3 : 0);
        EXPECT_EQ(h.pane.applyButton()->isVisibleTo(&h.pane), c.open);
        EXPECT_EQ(h.pane.cancelButton()->isVisibleTo(&h.pane), c.open);
        EXPECT_EQ(h.ctrlr->denoiseAIAdjusting(), c.stackAdjusting);
        EXPECT_EQ(h.ctrlr->chromaRebuilds() - runsBefore, c.runs);
        EXPECT_EQ(int(h.ctrlr->reloads.size()), c.reloads);
        EXPECT_FLOAT_EQ(lumaOf(h.denoise), c.luma);
        EXPECT_EQ(h.denoise->enabled(), c.denoiseOn);
        // The one entry is the whole adjustment: undone, both bundles are
        // as before it.
        if (!c.history.isEmpty()) {
            h.history.undo();
            EXPECT_FLOAT_EQ(lumaOf(h.denoise), 0.3f);
            EXPECT_EQ(h.denoise->enabled(), c.start == DetailsHarness::kAIApplied);
        }
    }
}

TEST(ZNCoreStackPaneDetails, EditsOfAnAdjustmentStayOnTheTemporaryStack)
{
    DetailsHarness h;
    h.pane.adjustButton()->click();
    ASSERT_TRUE(h.temporaryInstalled());
    h.typeLuma("80");
    h.typeLuma("60");
    EXPECT_EQ(h.pane.undoStack()->count(), 2);
    EXPECT_EQ(h.history.count(), 0);
    // Undo within the adjustment takes back the last amount only.
    h.editor.activeUndoStack()->undo();
    EXPECT_FLOAT_EQ(lumaOf(h.denoise), 0.8f);
    h.pane.applyButton()->click();
    EXPECT_EQ(h.editor.activeUndoStack(), &h.history);
    EXPECT_EQ(h.historyTexts(), QStringList{"Adjust Hushline AI"});
}

// A pane that goes while adjusting leaves no temporary stack behind.
TEST(ZNCoreStackPaneDetails, DestroyedWhileAdjustingEndsTheAdjustmentAccepted)
{
    DetailsHarness h;
    auto pane = std::make_unique<ZNCoreStackPaneDetails>();
    ASSERT_EQ(pane->bindBundle(h.setup(h.ctrlr.get(), h.details)), 0);
    pane->adjustButton()->click();
    typeAndCommit(pane->lumaSlider()->lineEdit(), QStringLiteral("80"));
    ASSERT_NE(h.editor.overrideUndoStack(), nullptr);
    pane.reset();
    EXPECT_EQ(h.editor.overrideUndoStack(), nullptr);
    EXPECT_EQ(h.editor.editorMode(), 0);
    EXPECT_EQ(h.historyTexts(), QStringList{"Adjust Hushline AI"});
}

TEST(ZNCoreStackPaneDetails, ANewRunStartsAtTheDefaultStyleAndKeepsTheMethodInTheDetails)
{
    const int savedStyle = ZNCoreStackBundleDenoiseAI::getDefaultStyle();
    ZNCoreStackBundleDenoiseAI::setDefaultStyle(0);
    {
        DetailsHarness h(DetailsHarness::kClassic);
        h.denoise->denoiseItem()->setParamInt(stackKey(ZNCoreStackBundleDenoiseAI::kStyle), 2);
        h.pick(ZNCoreStackPaneDetails::kMethodAIDeblur);
        EXPECT_EQ(h.denoise->denoiseItem()->paramInt(stackKey(ZNCoreStackBundleDenoiseAI::kStyle)), 0);
        EXPECT_EQ(h.pane.styleCombo()->currentIndex(), 0);
        EXPECT_NE(h.denoise->denoiseID(), 0);
        EXPECT_NE(h.denoise->deblurID(), 0);
        EXPECT_EQ(detailsMethodOf(h.details), ZNCoreStackPaneDetails::kDetailsMethodAI);
        EXPECT_EQ(h.pane.methodCombo()->currentText(), "Hushline AI & Hushline Deblur");
        h.pane.applyButton()->click();
        EXPECT_EQ(h.historyTexts(), QStringList{"Hushline AI & Hushline Deblur"});

        // Classic is kept in the details bundle, so undo brings the pick back.
        h.pick(ZNCoreStackPaneDetails::kMethodClassic);
        EXPECT_EQ(detailsMethodOf(h.details), ZNCoreStackPaneDetails::kDetailsMethodClassic);
        h.history.undo();
        EXPECT_EQ(detailsMethodOf(h.details), ZNCoreStackPaneDetails::kDetailsMethodAI);
        h.pane.updateControlsFromBundle();
        EXPECT_EQ(h.pane.currentMethod(), ZNCoreStackPaneDetails::kMethodAIDeblur);
    }
    ZNCoreStackBundleDenoiseAI::setDefaultStyle(savedStyle);
}

TEST(ZNCoreStackPaneDetails, ControlsOpenByMethodAndAdjustment)
{
    struct Case {
        const char *name;
        DetailsHarness::Start start;
        std::function<void(DetailsHarness &)> act;
        bool amounts, deblur, adjustShown;
    } cases[] = {
        {"classic", DetailsHarness::kClassic, [](DetailsHarness &) {}, false, false, false},
        {"AI applied", DetailsHarness::kAIApplied, [](DetailsHarness &) {}, false, false, true},
        {"AI adjusting", DetailsHarness::kAIApplied, [](DetailsHarness &h) { h.pane.adjustButton()->click(); }, true,
         false, false},
        {"AI with deblur adjusting", DetailsHarness::kClassic,
         [](DetailsHarness &h) { h.pick(ZNCoreStackPaneDetails::kMethodAIDeblur); }, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DetailsHarness h(c.start);
        c.act(h);
        EXPECT_TRUE(h.pane.methodCombo()->isEnabled());
        EXPECT_EQ(h.pane.lumaSlider()->isEnabled(), c.amounts);
        EXPECT_EQ(h.pane.styleCombo()->isEnabled(), c.amounts);
        EXPECT_EQ(h.pane.deblurSlider()->isEnabled(), c.deblur);
        EXPECT_EQ(h.pane.adjustButton()->isVisibleTo(&h.pane), c.adjustShown);
        // A closed adjustment takes no amount: nothing changes, nothing is
        // recorded.
        if (!c.amounts) {
            h.typeLuma("90");
            EXPECT_FLOAT_EQ(lumaOf(h.denoise), 0.3f);
            EXPECT_EQ(h.history.count(), 0);
        }
    }
}

TEST(ZNCoreStackPaneDetails, BindsAmountsToTheNoiseReductionBundle)
{
    DetailsHarness h;
    EXPECT_EQ(h.pane.bundle(), h.details);
    ZNCoreStackPaneItemDesc *luma = h.pane.findItemDescByObjectName(QStringLiteral("aiDenoiseLumaSlider"));
    ASSERT_NE(luma, nullptr);
    EXPECT_EQ(luma->stackItem(), h.denoise->denoiseItem());
    EXPECT_TRUE(CFEqual(luma->key(), stackKey("LumaAmount")));
    ASSERT_NE(luma->label, nullptr);
    EXPECT_EQ(luma->label->objectName(), "aiDenoiseLumaLabel");
    EXPECT_EQ(h.pane.lumaSlider()->minimum(), 0);
    EXPECT_EQ(h.pane.lumaSlider()->maximum(), 100);
    EXPECT_EQ(h.pane.lumaSlider()->value(), 30);
    for (const char *name : {"aiDenoiseChromaSlider", "aiDenoiseDeblurSlider", "aiDenoiseSharpenSlider",
                             "aiDenoiseStyleCombo"}) {
        SCOPED_TRACE(name);
        ZNCoreStackPaneItemDesc *record = h.pane.findItemDescByObjectName(QString::fromLatin1(name));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->stackItem(), h.denoise->denoiseItem());
    }

    EXPECT_TRUE(h.pane.isAffectedBy(h.details));
    EXPECT_TRUE(h.pane.isAffectedBy(h.denoise));
    EXPECT_FALSE(h.pane.isAffectedBy(h.ctrlr->lensCorrectionBundle()));
    EXPECT_FALSE(h.pane.isAffectedBy(nullptr));
}

// Showing the pane adds nothing to a photo's settings; the first run makes
// the noise-reduction bundle and the controls move onto it.
TEST(ZNCoreStackPaneDetails, TheNoiseReductionBundleIsMadeByTheFirstRunOnly)
{
    TYLUndoStack history;
    PCController editor(&history);
    ZNRef<PCStackCtrlr> ctrlr(new PCStackCtrlr);
    ZNCoreStackPaneDetails pane;
    ZNCoreStackPaneSetup setup;
    setup.node = ctrlr->detailsBundle();
    setup.stackCtrlr = ctrlr.get();
    setup.undoStack = &history;
    setup.moduleCtrlr = &editor;
    const QString denoiseGroup = QString::fromLatin1(PCModel::kGroupDenoiseAI);
    ASSERT_EQ(pane.bindBundle(setup), 0);
    EXPECT_EQ(ctrlr->groupWithClassID(denoiseGroup), nullptr);
    EXPECT_EQ(pane.currentMethod(), ZNCoreStackPaneDetails::kMethodClassic);
    EXPECT_EQ(pane.lumaSlider()->value(), 50);

    emit pane.methodCombo()->activated(ZNCoreStackPaneDetails::kMethodAI);
    ASSERT_NE(ctrlr->groupWithClassID(denoiseGroup), nullptr);
    ZNCoreStackBundleDenoiseAI *denoise = ctrlr->denoiseAIBundle();
    EXPECT_EQ(pane.findItemDescByObjectName(QStringLiteral("aiDenoiseLumaSlider"))->stackItem(),
              denoise->denoiseItem());
    typeAndCommit(pane.lumaSlider()->lineEdit(), QStringLiteral("70"));
    EXPECT_FLOAT_EQ(lumaOf(denoise), 0.7f);
    pane.applyButton()->click();
    EXPECT_EQ(history.count(), 1);
    EXPECT_EQ(history.text(0), "Hushline AI");
}

TEST(ZNCoreStackPaneDetails, ADocumentSwitchEndsTheAdjustmentAndFollowsTheNewStack)
{
    DetailsHarness h;
    h.pane.adjustButton()->click();
    h.typeLuma("80");

    ZNRef<RecordingStackCtrlr> other(new RecordingStackCtrlr);
    setLuma(other->denoiseAIBundle(), 0.6f);
    ASSERT_EQ(h.pane.rebindBundle(h.setup(other.get(), other->detailsBundle())), 0);
    EXPECT_EQ(h.historyTexts(), QStringList{"Adjust Hushline AI"});
    EXPECT_FALSE(h.pane.adjusting());
    EXPECT_EQ(h.editor.activeUndoStack(), &h.history);
    EXPECT_EQ(h.pane.findItemDescByObjectName(QStringLiteral("aiDenoiseLumaSlider"))->stackItem(),
              other->denoiseAIBundle()->denoiseItem());
    EXPECT_EQ(h.pane.lumaSlider()->value(), 60);
    EXPECT_TRUE(h.pane.isAffectedBy(other->denoiseAIBundle()));
    EXPECT_FALSE(h.pane.isAffectedBy(h.denoise));
}

TEST(ZNCoreStackPaneDetails, BindingWithoutTheEditorsStackBindsNothing)
{
    ZNLogCapture::start();
    ZNRef<PCStackCtrlr> ctrlr(new PCStackCtrlr);
    ZNCoreStackPaneDetails pane;
    ZNCoreStackPaneSetup setup;
    setup.node = ctrlr->detailsBundle();
    EXPECT_EQ(pane.bindBundle(setup), 1026);
    EXPECT_EQ(pane.bundle(), nullptr);
    EXPECT_TRUE(pane.items().empty());
    bool logged = false;
    for (const QString &line : ZNLogCapture::lines())
        logged = logged || line.contains(QStringLiteral("1026"));
    EXPECT_TRUE(logged);
    ZNLogCapture::stop();
}

TEST(ZNCoreStackPaneDetails, ResetIsItsOwnEntryAfterTheAdjustment)
{
    DetailsHarness h;
    h.pane.adjustButton()->click();
    h.typeLuma("80");
    h.pane.onResetClicked();
    ASSERT_EQ(h.history.count(), 2);
    EXPECT_EQ(h.history.text(0), "Adjust Hushline AI");
    const auto *reset = dynamic_cast<const PCStackCmdResetDetails *>(h.history.command(1));
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->resetName(), QString::fromLatin1(PCModel::kBundleDetails));
    EXPECT_FALSE(h.pane.adjusting());
    EXPECT_EQ(h.pane.currentMethod(), ZNCoreStackPaneDetails::kMethodClassic);
}

// A real photo's stack in an offscreen pane: the pane as the user sees it
// (saved where HD_DETAILS_PANE_SCREENSHOT says, for a look), one history
// entry for an applied adjustment and none for a cancelled one.
TEST(ZNCoreStackPaneDetails, OnARealPhotosStack)
{
    PCEditServices services;
    PCDenoiseServices denoise;
    ASSERT_TRUE(denoise.started());
    ELStackDocBuilder builder;
    auto *location = new ZNPhotoLocation(ZNQtPath(QStringLiteral(HD_SAMPLES_DIR "/olympus_pen_e-p3_iso1600.jpg")));
    ASSERT_EQ(builder.loadDoc(location, nullptr, 1), 0);
    location->release();
    PCStackDocCtrlr *made = nullptr;
    ASSERT_EQ(builder.createDocCtrlr(&made), 0);
    ZNRef<PCStackDocCtrlr> doc(made);
    PCStackCtrlr *stack = doc->targetStackCtrlr();
    ASSERT_NE(stack, nullptr);

    TYLUndoStack history;
    PCController editor(&history);
    ZNCoreStackPaneDetails pane;
    ZNCoreStackPaneSetup setup;
    setup.node = stack->detailsBundle();
    setup.stackCtrlr = stack;
    setup.undoStack = &history;
    setup.moduleCtrlr = &editor;
    ASSERT_EQ(pane.bindBundle(setup), 0);
    pane.resize(320, pane.sizeHint().height());
    pane.show();
    QApplication::processEvents();

    emit pane.methodCombo()->activated(ZNCoreStackPaneDetails::kMethodAI);
    ASSERT_TRUE(pane.adjusting());
    typeAndCommit(pane.lumaSlider()->lineEdit(), QStringLiteral("75"));
    QApplication::processEvents();
    if (const QByteArray path = qgetenv("HD_DETAILS_PANE_SCREENSHOT"); !path.isEmpty())
        EXPECT_TRUE(pane.grab().save(QString::fromLocal8Bit(path)));
    EXPECT_TRUE(pane.lumaSlider()->isVisible());
    EXPECT_TRUE(pane.applyButton()->isVisible());
    pane.applyButton()->click();
    ZNCoreStackBundleDenoiseAI *bundle = stack->denoiseAIBundle();
    EXPECT_EQ(history.count(), 1);
    EXPECT_EQ(history.text(0), "Hushline AI");
    EXPECT_FLOAT_EQ(lumaOf(bundle), 0.75f);

    const ZNCFRef<CFDictionaryRef> before = stateOf(bundle);
    const ZNCFRef<CFDictionaryRef> detailsBefore = stateOf(stack->detailsBundle());
    pane.adjustButton()->click();
    typeAndCommit(pane.lumaSlider()->lineEdit(), QStringLiteral("20"));
    emit pane.styleCombo()->activated(0);
    pane.cancelButton()->click();
    EXPECT_EQ(history.count(), 1);
    EXPECT_TRUE(sameState(stateOf(bundle), before));
    EXPECT_TRUE(sameState(stateOf(stack->detailsBundle()), detailsBefore));
    EXPECT_EQ(pane.lumaSlider()->value(), 75);
    EXPECT_EQ(editor.editorMode(), 0);
}

} // namespace
