#include "edit/commands/PCStackConfig.h"
#include "edit/commands/PCUndoCmdDenoiseAI.h"
#include "edit/controller/PCController.h"
#include "edit/tests/PCStackCommandsFixture.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/services/ZNCoreStackCmd.h"
#include "platform/qtcore/services/stack/ZNCoreStackGroup.h"
#include "platform/tyl/TYLUndoStack.h"

#include <QtGui/QUndoStack>

#include <gtest/gtest.h>

#include <memory>

namespace {

bool logHas(const QString &text)
{
    for (const QString &line : ZNLogCapture::lines()) {
        if (line.contains(text))
            return true;
    }
    return false;
}

// A stack with a denoise run switched on (denoise model 3, luminance 0.2) and
// its details bundle as the companion.
struct DenoiseStack
{
    DenoiseStack()
    {
        denoise = ctrlr->denoiseAIBundle();
        details = ctrlr->detailsBundle();
        setModels(denoise, 3, 0);
        setLuma(denoise, 0.2f);
        setDetailsMethod(details, 0);
        ctrlr->setNodeEnabled(denoise, true);
    }
    // The pane's command for an adjustment that sets luminance and method,
    // and switches the denoise as given; pushed with the skip flag.
    PCUndoCmdDenoiseAI *adjust(float luma, int method, bool enabled, bool withCompanion = true)
    {
        auto *cmd = new PCUndoCmdDenoiseAI(ctrlr.get(), ZNCoreStackGroupFromBundle(denoise), denoise,
                                           withCompanion ? details : nullptr);
        cmd->skip = true;
        EXPECT_EQ(cmd->loadOrigInfoFromBundles(denoise, withCompanion ? details : nullptr), 0);
        setLuma(denoise, luma);
        setDetailsMethod(details, method);
        ctrlr->setNodeEnabled(denoise, enabled);
        EXPECT_EQ(cmd->loadInfoFromBundles(denoise, withCompanion ? details : nullptr), 0);
        return cmd;
    }

    ZNRef<RecordingStackCtrlr> ctrlr{new RecordingStackCtrlr};
    ZNCoreStackBundleDenoiseAI *denoise = nullptr;
    ZNCoreStackBundle *details = nullptr;
};

TEST(PCUndoCmdDenoiseAI, TextFollowsTheSwitchAndTheModels)
{
    struct Case {
        const char *name;
        int denoiseID, deblurID;
        bool before, after, companion;
        QString text;   // empty: the companion's name
    } cases[] = {
        {"both models", 3, 5, true, true, true, "Adjust Hushline AI & Hushline Deblur"},
        {"deblur only", 0, 5, true, true, true, "Adjust Hushline Deblur"},
        {"denoise only", 3, 0, true, true, true, "Adjust Hushline AI"},
        {"on to off", 3, 0, true, false, true, "Remove Hushline AI"},
        {"off to on", 3, 0, false, true, true, "Hushline AI"},
        {"off to on, deblur only", 0, 5, false, true, false, "Hushline Deblur"},
        {"off to off with companion", 3, 0, false, false, true, QString()},
        {"off to off without companion keeps the text", 3, 0, false, false, false, "earlier text"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DenoiseStack stack;
        setModels(stack.denoise, c.denoiseID, c.deblurID);
        stack.ctrlr->setNodeEnabled(stack.denoise, c.before);
        PCUndoCmdDenoiseAI *cmd = stack.adjust(0.6f, 1, c.after, c.companion);
        EXPECT_EQ(cmd->enabledAtStart(), c.before);
        cmd->setText(QStringLiteral("earlier text"));
        stack.ctrlr->clearRecords();
        QUndoStack history;
        history.push(cmd);
        EXPECT_EQ(cmd->text(), c.text.isNull() ? stack.details->displayName() : c.text);
        // The push only sets the text: the pane has made the change already.
        EXPECT_TRUE(stack.ctrlr->reloads.empty());
        EXPECT_TRUE(stack.ctrlr->configures.empty());
        EXPECT_FALSE(cmd->skip);
        EXPECT_FLOAT_EQ(lumaOf(stack.denoise), 0.6f);
    }
}

TEST(PCUndoCmdDenoiseAI, UndoAndRedoReloadBothBundlesAndReconfigure)
{
    DenoiseStack stack;
    StackChangeCounter listener(stack.ctrlr.get());
    QUndoStack history;
    PCUndoCmdDenoiseAI *cmd = stack.adjust(0.6f, 1, true);
    history.push(cmd);
    stack.ctrlr->clearRecords();

    history.undo();
    ASSERT_EQ(stack.ctrlr->reloads.size(), 2u);
    EXPECT_EQ(stack.ctrlr->reloads[0].bundle, stack.denoise);
    EXPECT_TRUE(sameInfo(stack.ctrlr->reloads[0].info.get(), cmd->origInfo()));
    EXPECT_EQ(stack.ctrlr->reloads[1].bundle, stack.details);
    EXPECT_TRUE(sameInfo(stack.ctrlr->reloads[1].info.get(), cmd->companionOrigInfo()));
    // The denoise was on before the undo: the chroma is rebuilt.
    ASSERT_EQ(stack.ctrlr->configures.size(), 1u);
    EXPECT_EQ(stack.ctrlr->configures[0].ops, 1);
    EXPECT_TRUE(stack.ctrlr->configures[0].chroma);
    EXPECT_EQ(stack.ctrlr->configures[0].scale, 1.0);
    EXPECT_EQ(listener.changes, 1);
    EXPECT_FLOAT_EQ(lumaOf(stack.denoise), 0.2f);
    EXPECT_EQ(detailsMethodOf(stack.details), 0);

    stack.ctrlr->clearRecords();
    history.redo();
    ASSERT_EQ(stack.ctrlr->reloads.size(), 2u);
    EXPECT_TRUE(sameInfo(stack.ctrlr->reloads[0].info.get(), cmd->info()));
    EXPECT_TRUE(sameInfo(stack.ctrlr->reloads[1].info.get(), cmd->companionInfo()));
    ASSERT_EQ(stack.ctrlr->configures.size(), 1u);
    EXPECT_TRUE(stack.ctrlr->configures[0].chroma);
    EXPECT_FLOAT_EQ(lumaOf(stack.denoise), 0.6f);
    EXPECT_EQ(detailsMethodOf(stack.details), 1);
    EXPECT_EQ(cmd->text(), "Adjust Hushline AI");
}

// Undo rebuilds the chroma only when the denoise was on before the undo or
// retouching lies on the noise-reduced pixels; it reconfigures either way.
TEST(PCUndoCmdDenoiseAI, UndoRebuildsTheChromaOnlyWhenItMatters)
{
    struct Case {
        const char *name;
        bool after;
        bool retouched;
        bool chroma;
    } cases[] = {
        {"on before the undo", true, false, true},
        {"off before the undo, no retouching", false, false, false},
        {"off before the undo, retouched", false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DenoiseStack stack;
        if (c.retouched) {
            ZNCoreStackBundle *retouch = nullptr;
            ASSERT_EQ(stack.ctrlr->createBundle(QString::fromLatin1(PCModel::kGroupRetouch),
                                                QString::fromLatin1(PCModel::kBundleRetouch), &retouch),
                      0);
            ASSERT_EQ(stack.ctrlr->insertBundle(stack.ctrlr->retouchGroup(true), retouch, -1), 0);
            retouch->Release();
        }
        QUndoStack history;
        history.push(stack.adjust(0.6f, 1, c.after));
        stack.ctrlr->clearRecords();
        history.undo();
        ASSERT_EQ(stack.ctrlr->configures.size(), 1u);
        EXPECT_EQ(stack.ctrlr->configures[0].ops, c.chroma ? 1 : 0);
        EXPECT_TRUE(stack.denoise->enabled());
    }
}

TEST(PCUndoCmdDenoiseAI, FailuresAreLoggedAndLeaveTheModelAsThePixelsShowIt)
{
    ZNLogCapture::start();

    // A failed reconfiguration on redo: the settings go back to what the
    // pixels show and the step leaves the history.
    for (int failure : {1059, 1007}) {
        SCOPED_TRACE(failure);
        ZNLogCapture::clear();
        DenoiseStack stack;
        QUndoStack history;
        history.push(stack.adjust(0.6f, 1, true));
        history.undo();
        stack.ctrlr->failConfigure = failure;
        history.redo();
        EXPECT_FLOAT_EQ(lumaOf(stack.denoise), 0.2f);
        EXPECT_EQ(detailsMethodOf(stack.details), 0);
        EXPECT_EQ(history.count(), 0);
        EXPECT_EQ(history.index(), 0);
        EXPECT_EQ(logHas(QStringLiteral("Event %1").arg(failure)), failure != 1007);
        EXPECT_FALSE(logHas(QStringLiteral("1007")));
    }

    // A failed reconfiguration on undo: the adjustment stays in the settings
    // as in the pixels, the companion is not touched and nobody is told.
    {
        ZNLogCapture::clear();
        DenoiseStack stack;
        StackChangeCounter listener(stack.ctrlr.get());
        QUndoStack history;
        history.push(stack.adjust(0.6f, 1, true));
        stack.ctrlr->failConfigure = 1059;
        history.undo();
        EXPECT_FLOAT_EQ(lumaOf(stack.denoise), 0.6f);
        EXPECT_EQ(detailsMethodOf(stack.details), 1);
        EXPECT_EQ(listener.changes, 0);
        EXPECT_TRUE(logHas(QStringLiteral("Event 1059")));
    }

    // The companion's reload fails on undo: logged, listeners not told.
    {
        ZNLogCapture::clear();
        DenoiseStack stack;
        StackChangeCounter listener(stack.ctrlr.get());
        QUndoStack history;
        history.push(stack.adjust(0.6f, 1, true));
        stack.ctrlr->failReloadOf = stack.details;
        history.undo();
        EXPECT_FLOAT_EQ(lumaOf(stack.denoise), 0.2f);
        EXPECT_EQ(listener.changes, 0);
        EXPECT_TRUE(logHas(QStringLiteral("Event 1005")));
    }

    // Missing pieces: 1026, nothing changes, the text stays.
    {
        DenoiseStack stack;
        ZNRef<ZNCoreStackCtrlr> plain(new ZNCoreStackCtrlr);
        struct Case {
            const char *name;
            std::function<PCUndoCmdDenoiseAI *()> make;
        } cases[] = {
            {"controller of another class",
             [&] { return new PCUndoCmdDenoiseAI(plain.get(), nullptr, stack.denoise, stack.details); }},
            {"no bundle", [&] { return new PCUndoCmdDenoiseAI(stack.ctrlr.get(), nullptr, nullptr, stack.details); }},
            {"no new settings",
             [&] {
                 auto *cmd = new PCUndoCmdDenoiseAI(stack.ctrlr.get(), nullptr, stack.denoise, stack.details);
                 cmd->loadOrigInfoFromBundles(stack.denoise, stack.details);
                 return cmd;
             }},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            ZNLogCapture::clear();
            stack.ctrlr->clearRecords();
            std::unique_ptr<PCUndoCmdDenoiseAI> cmd(c.make());
            cmd->setText(QStringLiteral("unchanged"));
            cmd->redo();
            EXPECT_EQ(cmd->text(), "unchanged");
            EXPECT_EQ(cmd->lastResult(), 1026);
            EXPECT_TRUE(logHas(QStringLiteral("Event 1026")));
            EXPECT_TRUE(stack.ctrlr->reloads.empty());
            EXPECT_TRUE(stack.ctrlr->configures.empty());
        }
    }
    ZNLogCapture::stop();
}

// The pane's whole protocol on a real stack: a denoise run applied, an
// adjustment on a temporary undo stack of the editor, then the command
// pushed with its skip flag onto the editor's history.
TEST(PCUndoCmdDenoiseAI, ScriptedAdjustmentLeavesOneHistoryEntry)
{
    TYLUndoStack history;
    PCController editor(&history);
    ZNRef<PCStackCtrlr> ctrlr(new PCStackCtrlr);
    ZNCoreStackBundleDenoiseAI *denoise = ctrlr->denoiseAIBundle();
    ZNCoreStackBundle *details = ctrlr->detailsBundle();
    ZNCoreStackGroup *group = ZNCoreStackGroupFromBundle(denoise);
    StackChangeCounter listener(ctrlr.get());
    setModels(denoise, 3, 0);
    setLuma(denoise, 0.3f);
    {
        PCStackConfig run;
        ASSERT_EQ(ctrlr->configureDenoiseAI(&run, true, false), 0);
    }

    // Start: a temporary stack becomes the editor's current one.
    auto temporary = std::make_unique<QUndoStack>();
    editor.setOverrideUndoStack(temporary.get());
    auto *cmd = new PCUndoCmdDenoiseAI(ctrlr.get(), group, denoise, details);
    cmd->skip = true;
    ASSERT_EQ(cmd->loadOrigInfoFromBundles(denoise, details), 0);

    // The pane's own changes go onto the temporary stack; the run is redone.
    auto *change = new ZNCoreStackCmdBundleChange(ctrlr.get(), group, denoise);
    change->loadOrigInfoFromBundle(denoise);
    setLuma(denoise, 0.8f);
    change->loadInfoFromBundle(denoise);
    change->applied = true;
    editor.activeUndoStack()->push(change);
    {
        PCStackConfig run;
        ASSERT_EQ(ctrlr->configureDenoiseAI(&run, true, true), 0);
    }
    EXPECT_EQ(temporary->count(), 1);

    // Accepted: the temporary stack goes, the command is pushed.
    editor.setOverrideUndoStack(nullptr);
    temporary.reset();
    ASSERT_EQ(cmd->loadInfoFromBundles(denoise, details), 0);
    ASSERT_EQ(editor.activeUndoStack(), &history);
    const int rebuilt = ctrlr->chromaRebuilds();
    editor.activeUndoStack()->push(cmd);
    EXPECT_EQ(history.count(), 1);
    EXPECT_EQ(history.text(0), "Adjust Hushline AI");
    EXPECT_EQ(ctrlr->chromaRebuilds(), rebuilt);

    const int changesBefore = listener.changes;
    history.undo();
    EXPECT_FLOAT_EQ(lumaOf(denoise), 0.3f);
    EXPECT_EQ(ctrlr->chromaRebuilds(), rebuilt + 1);
    EXPECT_EQ(listener.changes, changesBefore + 1);
    history.redo();
    EXPECT_FLOAT_EQ(lumaOf(denoise), 0.8f);
    EXPECT_EQ(ctrlr->chromaRebuilds(), rebuilt + 2);
    EXPECT_EQ(history.count(), 1);
    EXPECT_EQ(history.undoText(), "Adjust Hushline AI");
}

} // namespace
