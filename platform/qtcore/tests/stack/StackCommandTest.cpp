// Undo commands of the stack model on the host's undo stack.

#include "StackTestSupport.h"

#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/PCStackSettings.h"
#include "platform/qtcore/services/ZNCoreStackCmd.h"
#include "platform/qtcore/services/ZNCoreStackLayer.h"
#include "platform/qtcore/services/stack/ZNCoreStackFactory.h"
#include "platform/qtcore/services/stack/ZNCoreStackItem.h"
#include "platform/tyl/TYLUndoStack.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ZNCoreStack;

namespace {

struct Fixture {
    ZNRef<PCStackCtrlr> stack{new PCStackCtrlr};
    TYLUndoStack undo;
    ZNCoreStackBundle *tone() const { return stack->developGroup()->bundleWithClassID(S(PCModel::kBundleColorTone)); }
    ZNCoreStackItem *toneItem() const { return tone()->stackItemWithClassID(S(PCModel::kItemColorTone)); }
    float exposure() const { return toneItem()->paramFloat(K("Exposure")); }
    ZNCoreStackBundle *addEffect(const char *classID)
    {
        ZNCoreStackBundle *bundle = nullptr;
        stack->createBundle(S(PCModel::kGroupEffects), S(classID), &bundle);
        stack->insertBundle(stack->effectsGroup(), bundle, -1);
        bundle->Release();
        return bundle;
    }
    QStringList effectClasses() const
    {
        QStringList ids;
        for (int i = 0; i < stack->effectsGroup()->numBundles(); ++i)
            ids << stack->effectsGroup()->bundleAtIndex(i)->classID();
        return ids;
    }
};

// A drag: the before-state, the writes, then a command that says they are in.
ZNCoreStackCmdBundleChange *draggedChange(Fixture &f, float to, bool useSkip)
{
    auto *cmd = new ZNCoreStackCmdBundleChange(f.stack.get(), f.stack->developGroup(), f.tone());
    cmd->loadOrigInfoFromBundle(f.tone());
    f.toneItem()->setParamFloat(K("Exposure"), to);
    cmd->loadInfoFromBundle(f.tone());
    if (useSkip)
        cmd->skip = true;
    else
        cmd->applied = true;
    cmd->setValueText(QStringLiteral("Exposure"), QString::number(to));
    return cmd;
}

} // namespace

TEST(StackCommands, BundleChangeFollowsOneRuleForAppliedAndSkip)
{
    for (bool useSkip : {false, true}) {
        Fixture f;
        f.undo.push(draggedChange(f, 1.5f, useSkip));
        EXPECT_EQ(f.exposure(), 1.5f) << useSkip;
        EXPECT_EQ(f.undo.text(0), QStringLiteral("Exposure: 1.5"));
        f.undo.undo();
        EXPECT_EQ(f.exposure(), 0.f);
        f.undo.redo();
        EXPECT_EQ(f.exposure(), 1.5f);
    }

    // A write between loadInfoFromBundle and the push belongs to the step.
    Fixture f;
    ZNCoreStackCmdBundleChange *cmd = draggedChange(f, 1.0f, false);
    f.toneItem()->setParamFloat(K("Exposure"), 2.0f);
    f.undo.push(cmd);
    EXPECT_EQ(f.exposure(), 2.0f);
    f.undo.undo();
    EXPECT_EQ(f.exposure(), 0.f);
    f.undo.redo();
    EXPECT_EQ(f.exposure(), 2.0f);

    // Without the flag the push applies the after-state itself.
    auto *plain = new ZNCoreStackCmdBundleChange(f.stack.get(), f.stack->developGroup(), f.tone());
    plain->loadOrigInfoFromBundle(f.tone());
    f.toneItem()->setParamFloat(K("Exposure"), -1.0f);
    plain->loadInfoFromBundle(f.tone());
    f.toneItem()->setParamFloat(K("Exposure"), 2.0f);   // as if the model moved on
    f.undo.push(plain);
    EXPECT_EQ(f.exposure(), -1.0f);
    f.undo.undo();
    EXPECT_EQ(f.exposure(), 2.0f);
}

TEST(StackCommands, MaskIsRestoredWithTheBundle)
{
    Fixture f;
    ZNCoreStackBundle *effect = f.addEffect(PCModel::kBundleVignette);
    auto *cmd = new ZNCoreStackCmdBundleChange(f.stack.get(), f.stack->effectsGroup(), effect);
    cmd->loadOrigInfoFromBundle(effect);
    cmd->loadOrigMaskFromBundle(effect);
    effect->makeMask();
    cmd->loadInfoFromBundle(effect);
    cmd->loadMaskFromBundle(effect);
    cmd->applied = true;
    f.undo.push(cmd);
    EXPECT_TRUE(effect->maskGroup());
    f.undo.undo();
    EXPECT_FALSE(effect->maskGroup());
    f.undo.redo();
    EXPECT_TRUE(effect->maskGroup());
}

TEST(StackCommands, StructuralCommandsUndoAndRedo)
{
    struct Case {
        const char *what;
        std::function<QUndoCommand *(Fixture &)> make;
        std::function<void(Fixture &)> afterPush;
        std::function<void(Fixture &)> afterUndo;
    };
    const Case cases[] = {
        {"reset",
         [](Fixture &f) {
             f.toneItem()->setParamFloat(K("Exposure"), 3.f);
             return new ZNCoreStackCmdBundleReset(f.stack.get(), f.stack->developGroup(), f.tone());
         },
         [](Fixture &f) { EXPECT_EQ(f.exposure(), 0.f); },
         [](Fixture &f) { EXPECT_EQ(f.exposure(), 3.f); }},
        {"delete",
         [](Fixture &f) {
             f.addEffect(PCModel::kBundleVignette);
             ZNCoreStackBundle *bw = f.addEffect(PCModel::kBundleBlackAndWhite);
             f.addEffect(PCModel::kBundlePortrait);
             f.stack->setTargetBundle(bw);
             return new ZNCoreStackCmdBundleDelete(f.stack.get(), f.stack->effectsGroup(), bw);
         },
         [](Fixture &f) {
             EXPECT_EQ(f.effectClasses(), QStringList({S(PCModel::kBundleVignette), S(PCModel::kBundlePortrait)}));
             EXPECT_EQ(f.stack->targetBundle(), nullptr);
         },
         [](Fixture &f) {
             EXPECT_EQ(f.effectClasses(), QStringList({S(PCModel::kBundleVignette), S(PCModel::kBundleBlackAndWhite),
                                                       S(PCModel::kBundlePortrait)}));
             EXPECT_EQ(f.stack->targetBundle(), f.stack->effectsGroup()->bundleAtIndex(1));
         }},
        {"insert",
         [](Fixture &f) {
             ZNCoreStackBundle *first = f.addEffect(PCModel::kBundleVignette);
             f.addEffect(PCModel::kBundlePortrait);
             f.stack->setTargetBundle(first);
             auto *cmd = new ZNCoreStackCmdBundleInsert(f.stack.get(), f.stack->effectsGroup());
             cmd->setClassID(S(PCModel::kBundleBlackAndWhite));
             cmd->setInsertIndex(1);
             cmd->setBundleInfo(f.stack->bundleInfoWithClassID(S(PCModel::kGroupEffects), S(PCModel::kBundleBlackAndWhite)));
             cmd->setTargetOnInsert(true);
             return cmd;
         },
         [](Fixture &f) {
             EXPECT_EQ(f.effectClasses(), QStringList({S(PCModel::kBundleVignette), S(PCModel::kBundleBlackAndWhite),
                                                       S(PCModel::kBundlePortrait)}));
             EXPECT_EQ(f.stack->targetBundle(), f.stack->effectsGroup()->bundleAtIndex(1));
         },
         [](Fixture &f) {
             EXPECT_EQ(f.effectClasses(), QStringList({S(PCModel::kBundleVignette), S(PCModel::kBundlePortrait)}));
             EXPECT_EQ(f.stack->targetBundle(), f.stack->effectsGroup()->bundleAtIndex(0));
         }},
        {"move",
         [](Fixture &f) {
             f.addEffect(PCModel::kBundleVignette);
             f.addEffect(PCModel::kBundleBlackAndWhite);
             f.addEffect(PCModel::kBundlePortrait);
             return new ZNCoreStackCmdBundleMove(f.stack.get(), f.stack->effectsGroup(), 0, 2);
         },
         [](Fixture &f) {
             EXPECT_EQ(f.effectClasses(), QStringList({S(PCModel::kBundleBlackAndWhite), S(PCModel::kBundlePortrait),
                                                       S(PCModel::kBundleVignette)}));
         },
         [](Fixture &f) {
             EXPECT_EQ(f.effectClasses(), QStringList({S(PCModel::kBundleVignette), S(PCModel::kBundleBlackAndWhite),
                                                       S(PCModel::kBundlePortrait)}));
         }},
        {"parts off",
         [](Fixture &f) {
             auto *cmd = new ZNCoreStackUndoCmdSetEnabled;
             cmd->setup(f.stack.get(), PCStackSettings::kPartDevelop | PCStackSettings::kPartEffects, false);
             return cmd;
         },
         [](Fixture &f) {
             EXPECT_FALSE(f.stack->developGroup()->enabled());
             EXPECT_FALSE(f.stack->effectsGroup()->enabled());
             EXPECT_FALSE(f.tone()->parentGroupEnabled());
         },
         [](Fixture &f) {
             EXPECT_TRUE(f.stack->partEnabled(PCStackSettings::kPartDevelop | PCStackSettings::kPartEffects));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.undo.push(c.make(f));
        ASSERT_EQ(f.undo.count(), 1);
        c.afterPush(f);
        f.undo.undo();
        c.afterUndo(f);
        f.undo.redo();
        c.afterPush(f);
    }
}

TEST(StackCommands, RefusedDeletesLeaveNoUndoStep)
{
    Fixture f;
    f.undo.push(new ZNCoreStackCmdBundleDelete(f.stack.get(), f.stack->developGroup(), f.tone()));
    EXPECT_EQ(f.undo.count(), 0);
    EXPECT_TRUE(f.tone());
    auto *insert = new ZNCoreStackCmdBundleInsert(f.stack.get(), f.stack->effectsGroup());
    insert->setClassID(QStringLiteral("ZNCoreStackBundleNoSuchFilter"));
    f.undo.push(insert);
    EXPECT_EQ(f.undo.count(), 0);
    EXPECT_EQ(f.stack->effectsGroup()->numBundles(), 0);
}

TEST(StackCommands, LayerCommandsUndoAndRedo)
{
    ZNRef<PCStackDocCtrlr> doc(new PCStackDocCtrlr);
    TYLUndoStack undo;
    auto names = [&] {
        QStringList out;
        for (int i = 0; i < doc->numLayers(); ++i)
            out << doc->layerAtIndex(i)->name();
        return out;
    };
    undo.push(new ZNCoreStackUndoCmdLayerInsert(doc.get(), nullptr, -1, QStringLiteral("A")));
    undo.push(new ZNCoreStackUndoCmdLayerInsert(doc.get(), nullptr, 0, QStringLiteral("B")));
    EXPECT_EQ(names(), QStringList({QStringLiteral("B"), QStringLiteral("A")}));
    undo.push(new ZNCoreStackUndoCmdLayerMove(doc.get(), 0, 1));
    EXPECT_EQ(names(), QStringList({QStringLiteral("A"), QStringLiteral("B")}));
    undo.push(new ZNCoreStackUndoCmdLayerDelete(doc.get(), 0));
    EXPECT_EQ(names(), QStringList({QStringLiteral("B")}));
    undo.undo();
    EXPECT_EQ(names(), QStringList({QStringLiteral("A"), QStringLiteral("B")}));
    undo.undo();
    EXPECT_EQ(names(), QStringList({QStringLiteral("B"), QStringLiteral("A")}));
    undo.undo();
    EXPECT_EQ(names(), QStringList({QStringLiteral("A")}));
    undo.redo();
    undo.redo();
    undo.redo();
    EXPECT_EQ(names(), QStringList({QStringLiteral("B")}));
    EXPECT_TRUE(dynamic_cast<PCStackCtrlr *>(doc->layerAtIndex(0)->stackCtrlr()));
}
