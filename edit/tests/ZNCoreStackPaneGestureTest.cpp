// The pane base on a real noise-reduction bundle, driven through its
// controls as a user drives them: every gesture leaves exactly one undo
// step whose undo and redo put the bundle back (or none, where a gesture
// only previews), live changes go through the down-sampled preview, and
// rebinding moves the controls to another bundle without a command.
//
// With HD_VIEW_SHOTS set to a folder, the bound pane is saved there
// (denoise-pane.png) for a person to look at.

#include "ZNCoreStackPaneTestSupport.h"

#include "platform/corefoundation/CFString.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackBundleDenoiseAI.h"
#include "platform/qtcore/services/stack/ZNCoreStackItem.h"
#include "platform/testing/WaitFor.h"
#include "platform/tyl/TYLUndoStack.h"

#include <QtCore/QDir>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>

#include <cstdlib>
#include <functional>

namespace {

std::vector<int> steps(int from, int count)
{
    std::vector<int> positions;
    for (int i = 1; i <= count; ++i)
        positions.push_back(from + i);
    return positions;
}

void doubleClick(QWidget *w)
{
    const QPointF centre(w->width() / 2, w->height() / 2);
    sendMouse(w, QEvent::MouseButtonPress, centre);
    sendMouse(w, QEvent::MouseButtonRelease, centre);
    sendMouse(w, QEvent::MouseButtonDblClick, centre);
    sendMouse(w, QEvent::MouseButtonRelease, centre);
}

// Holds the label down until its hold begins, runs during, and lets go.
void hold(VemoLabel *label, const std::function<void()> &during)
{
    label->setHoldDelay(1);
    const QPointF centre(label->width() / 2, label->height() / 2);
    sendMouse(label, QEvent::MouseButtonPress, centre);
    ASSERT_TRUE(hdWaitFor([label] { return label->isHolding(); }, 2000));
    during();
    sendMouse(label, QEvent::MouseButtonRelease, centre);
}

// Opens the list, moves over the items and closes it, with a pick of the
// last item or without.
void hoverCombo(VemoComboBoxBase *combo, const QList<int> &items, bool pick)
{
    combo->showPopup();
    for (int i : items)
        combo->view()->setCurrentIndex(combo->model()->index(i, 0));
    if (pick) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(combo->view(), &key);
    } else {
        combo->hidePopup();
    }
    QCoreApplication::processEvents();   // the list reports its close from the event loop
}

class PaneGestures : public ::testing::Test
{
public:
    void SetUp() override
    {
        bundle = stack->denoiseAIBundle();
        ASSERT_TRUE(bundle);
        stack->setNodeEnabled(bundle, true);
        ZNCoreStackPaneSetup setup;
        setup.node = bundle;
        setup.stackCtrlr = stack.get();
        setup.undoStack = &undo;
        setup.moduleCtrlr = &module;
        ASSERT_EQ(pane.bindBundle(setup), 0);
        QObject::connect(&pane, &ZNCoreStackPane::modelChanged, [this] { ++modelChanges; });
        pane.show();
        ASSERT_TRUE(pane.isEnabled());
    }

    ZNCoreStackItem *item() const { return bundle->denoiseItem(); }
    void setParam(const char *name, float value)
    {
        item()->setParamFloat(key(name), value);
        pane.updateControlsFromBundle();
    }

    ZNRef<PCStackCtrlr> stack{new PCStackCtrlr};
    ZNCoreStackBundleDenoiseAI *bundle = nullptr;
    TYLUndoStack undo;
    PaneTestModuleCtrlr module;
    DenoiseTestPane pane;
    int modelChanges = 0;
};

TEST_F(PaneGestures, EachGestureLeavesOneUndoStepOrNoneWhereItOnlyPreviews)
{
    const struct {
        const char *name;
        std::function<void(PaneGestures &)> prepare;
        std::function<void(PaneGestures &)> gesture;
        int commands;
        int modelChanges;
        std::function<void(PaneGestures &)> after;   // checks of the state the gesture left
    } cases[] = {
        {"a drag of 50 steps", nullptr, [](PaneGestures &f) { drag(f.pane.luma->slider(), steps(50, 50)); }, 1, 1,
         [](PaneGestures &f) {
             EXPECT_FLOAT_EQ(f.item()->paramFloat(key("LumaAmount")), 1.0f);
             EXPECT_GE(f.module.renders, 50);
             EXPECT_EQ(f.module.downSampleStarts, 1);
         }},
        {"a drag of the stepped slider", nullptr,
         [](PaneGestures &f) { drag(f.pane.sharpen->slider(), steps(f.pane.sharpen->position(), 20)); }, 1, 1,
         [](PaneGestures &f) { EXPECT_FLOAT_EQ(f.item()->paramFloat(key("SharpenAmount")), 0.2f); }},
        {"a typed value", nullptr, [](PaneGestures &f) { typeAndCommit(f.pane.chroma->lineEdit(), "20"); }, 1, 1,
         [](PaneGestures &f) {
             EXPECT_FLOAT_EQ(f.item()->paramFloat(key("ChromaAmount")), 0.2f);
             EXPECT_EQ(f.module.downSampleStarts, 0) << "a typed value is no live change";
         }},
        {"a label double click", [](PaneGestures &f) { f.setParam("LumaAmount", 0.8f); },
         [](PaneGestures &f) { doubleClick(f.pane.luma->label()); }, 1, 1,
         [](PaneGestures &f) {
             EXPECT_FLOAT_EQ(f.item()->paramFloat(key("LumaAmount")), 0.5f);
             EXPECT_EQ(f.pane.luma->value(), 50);
         }},
        {"a label hold", [](PaneGestures &f) { f.setParam("SharpenAmount", 0.3f); },
         [](PaneGestures &f) {
             hold(f.pane.sharpen->label(), [&f] {
                 EXPECT_FLOAT_EQ(f.item()->paramFloat(key("SharpenAmount")), 0.0f) << "the default shows while held";
                 EXPECT_EQ(f.modelChanges, 1);
             });
         },
         0, 1,
         [](PaneGestures &f) {
             EXPECT_FLOAT_EQ(f.item()->paramFloat(key("SharpenAmount")), 0.3f);
             EXPECT_NEAR(f.pane.sharpen->value(), 30.0, 1e-4);
         }},
        {"a check box", nullptr, [](PaneGestures &f) { f.pane.deblur->click(); }, 1, 1,
         [](PaneGestures &f) { EXPECT_EQ(f.item()->paramInt(key("DeblurModelID")), 1); }},
        {"a check box that changes nothing",
         [](PaneGestures &f) { f.item()->setParamInt(key("DeblurModelID"), 1); },   // not shown yet
         [](PaneGestures &f) { f.pane.deblur->click(); }, 0, 1, nullptr},
        {"a sub-pane switch", nullptr, [](PaneGestures &f) { f.pane.modelPane->headerOnOffCheckBox()->click(); }, 1, 1,
         [](PaneGestures &f) { EXPECT_EQ(f.item()->paramInt(key("DenoiseModelID")), 1); }},
        {"combo items hovered, none picked", nullptr,
         [](PaneGestures &f) {
             VemoComboBoxBase *combo = f.pane.style->comboBox();
             combo->showPopup();
             combo->view()->setCurrentIndex(combo->model()->index(0, 0));
             EXPECT_EQ(f.item()->paramInt(key("Style")), 0) << "the hovered item shows live";
             combo->view()->setCurrentIndex(combo->model()->index(1, 0));
             combo->hidePopup();
             QCoreApplication::processEvents();
         },
         0, 0,
         [](PaneGestures &f) {
             EXPECT_EQ(f.item()->paramInt(key("Style")), 2);
             EXPECT_EQ(f.pane.style->currentIndex(), 2);
         }},
        {"combo items hovered, one picked", nullptr,
         [](PaneGestures &f) { hoverCombo(f.pane.style->comboBox(), {0, 1}, true); }, 1, 1,
         [](PaneGestures &f) { EXPECT_EQ(f.item()->paramInt(key("Style")), 1); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        undo.clear();
        bundle->reset();
        pane.updateControlsFromBundle();
        if (c.prepare)
            c.prepare(*this);
        module.renders = module.downSampleStarts = 0;
        modelChanges = 0;
        const int refreshes = pane.refreshes;
        const auto before = stateOf(bundle);

        c.gesture(*this);

        EXPECT_EQ(undo.count(), c.commands);
        EXPECT_EQ(modelChanges, c.modelChanges);
        EXPECT_FALSE(stack->inLiveUpdate());
        EXPECT_FALSE(pane.liveUpdateActive());
        EXPECT_EQ(module.downSampleDepth, 0);
        if (c.after)
            c.after(*this);
        if (std::string(c.name).find("drag") != std::string::npos)
            EXPECT_EQ(pane.refreshes, refreshes) << "no refresh during a drag";
        const auto after = stateOf(bundle);
        if (c.commands == 0) {
            EXPECT_TRUE(sameState(after, before));
            continue;
        }
        EXPECT_FALSE(sameState(after, before));
        undo.undo();
        EXPECT_TRUE(sameState(stateOf(bundle), before)) << "undo restores the state before the gesture";
        undo.redo();
        EXPECT_TRUE(sameState(stateOf(bundle), after)) << "redo restores the state after it";
        EXPECT_FALSE(undo.text(0).isEmpty());
    }
}

TEST_F(PaneGestures, OneStepResetsOneParameterWithItsUndoText)
{
    setParam("LumaAmount", 0.8f);
    setParam("ChromaAmount", 0.9f);
    doubleClick(pane.luma->label());
    ASSERT_EQ(undo.count(), 1);
    EXPECT_EQ(undo.text(0), QStringLiteral("Luminance: 50"));
    EXPECT_FLOAT_EQ(item()->paramFloat(key("ChromaAmount")), 0.9f);
    pane.deblur->click();
    ASSERT_EQ(undo.count(), 2);
    EXPECT_EQ(undo.text(1), QStringLiteral("Deblur: On"));
}

TEST_F(PaneGestures, RebindingMovesEveryControlToTheOtherBundleWithoutACommand)
{
    ZNRef<PCStackCtrlr> other(new PCStackCtrlr);
    ZNCoreStackBundleDenoiseAI *second = other->denoiseAIBundle();
    other->setNodeEnabled(second, true);
    ZNCoreStackItem *values = second->denoiseItem();
    values->setParamFloat(key("LumaAmount"), 0.25f);
    values->setParamFloat(key("ChromaAmount"), 0.125f);
    values->setParamFloat(key("SharpenAmount"), 0.75f);
    values->setParamInt(key("DeblurModelID"), 3);
    values->setParamInt(key("DenoiseModelID"), 4);
    values->setParamInt(key("Style"), 0);

    // A rebind without a bundle keeps the pane's bundle.
    ZNCoreStackPaneSetup keep;
    keep.stackCtrlr = stack.get();
    ASSERT_EQ(pane.rebindBundle(keep), 0);
    EXPECT_EQ(pane.bundle(), bundle);

    ZNCoreStackPaneSetup setup;
    setup.node = second;
    setup.stackCtrlr = other.get();
    ASSERT_EQ(pane.rebindBundle(setup), 0);
    ASSERT_EQ(pane.updateControlsFromBundle(), 0);
    EXPECT_EQ(pane.bundle(), second);
    EXPECT_EQ(pane.stackCtrlr(), other.get());
    EXPECT_EQ(pane.undoStack(), &undo) << "a rebind keeps the undo stack";
    for (const auto &entry : pane.items())
        EXPECT_EQ(entry.second->stackItem(), values) << entry.first->objectName().toStdString();
    EXPECT_EQ(pane.luma->value(), 25);
    EXPECT_EQ(pane.chroma->value(), 13);
    EXPECT_NEAR(pane.sharpen->value(), 75.0, 1e-4);
    EXPECT_TRUE(pane.deblur->isChecked());
    EXPECT_TRUE(pane.modelPane->headerOnOffChecked());
    EXPECT_EQ(pane.style->currentIndex(), 0);
    EXPECT_EQ(undo.count(), 0);
    EXPECT_EQ(modelChanges, 0);
    EXPECT_FLOAT_EQ(item()->paramFloat(key("LumaAmount")), 0.5f) << "the first bundle is left alone";

    // Gestures now edit the second bundle.
    pane.deblur->click();
    EXPECT_EQ(values->paramInt(key("DeblurModelID")), 0);
    EXPECT_EQ(undo.count(), 1);
}

TEST_F(PaneGestures, UnbindingEndsALiveChangeAndKeepsTheRecords)
{
    sendMouse(pane.luma->slider(), QEvent::MouseButtonPress,
              QPointF(pane.luma->slider()->xForPosition(50), pane.luma->slider()->height() / 2));
    sendMouse(pane.luma->slider(), QEvent::MouseMove,
              QPointF(pane.luma->slider()->xForPosition(60), pane.luma->slider()->height() / 2));
    ASSERT_TRUE(pane.liveUpdateActive());
    pane.unbindBundle();
    EXPECT_FALSE(pane.liveUpdateActive());
    EXPECT_FALSE(stack->inLiveUpdate());
    EXPECT_EQ(module.downSampleDepth, 0);
    EXPECT_FALSE(pane.bundle());
    EXPECT_EQ(pane.items().size(), 6u);
}

TEST_F(PaneGestures, ABoundPaneShowsItsBundlesValues)
{
    ZNCoreStackItem *values = item();
    values->setParamFloat(key("LumaAmount"), 0.3f);
    values->setParamFloat(key("ChromaAmount"), 0.7f);
    values->setParamFloat(key("SharpenAmount"), 0.25f);
    values->setParamInt(key("DeblurModelID"), 1);
    values->setParamInt(key("Style"), 1);
    ASSERT_EQ(pane.updateControlsFromBundle(), 0);
    EXPECT_EQ(pane.luma->value(), 30);
    EXPECT_EQ(pane.luma->lineEdit()->text(), QStringLiteral("30"));
    EXPECT_EQ(pane.chroma->value(), 70);
    EXPECT_NEAR(pane.sharpen->value(), 25.0, 1e-4);
    EXPECT_TRUE(pane.deblur->isChecked());
    EXPECT_FALSE(pane.modelPane->headerOnOffChecked());
    EXPECT_EQ(pane.style->currentText(), QStringLiteral("Medium"));
    EXPECT_EQ(undo.count(), 0);
    EXPECT_EQ(modelChanges, 0) << "a refresh is no edit";

    // A disabled bundle disables the pane and its switch shows it.
    stack->setNodeEnabled(bundle, false);
    pane.updateControlsFromBundle();
    EXPECT_FALSE(pane.isEnabled());
    stack->setNodeEnabled(bundle, true);
    pane.updateControlsFromBundle();
    EXPECT_TRUE(pane.isEnabled());

    const char *dir = std::getenv("HD_VIEW_SHOTS");
    if (dir && *dir) {
        QCoreApplication::processEvents();
        pane.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("denoise-pane.png")));
    }
}

} // namespace
