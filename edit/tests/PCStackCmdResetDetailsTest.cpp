#include "edit/commands/PCStackCmdResetDetails.h"
#include "edit/tests/PCStackCommandsFixture.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/services/stack/ZNCoreStackGroup.h"

#include <QtGui/QUndoStack>

#include <gtest/gtest.h>

namespace {

// A noise-reduction bundle whose reset switches it off, as a reset that
// removes the effect does.
class SwitchingDenoiseBundle : public ZNCoreStackBundleDenoiseAI
{
public:
    int reset() override
    {
        const int result = ZNCoreStackBundleDenoiseAI::reset();
        setEnabled(false);
        return result;
    }
};

// A stack with details method 1 and a noise reduction on at luminance 0.7;
// switching: the noise reduction's reset turns it off.
struct ResetStack
{
    explicit ResetStack(bool switching)
    {
        if (switching) {
            ZNRef<ZNCoreStackBundle> bundle(new SwitchingDenoiseBundle);
            EXPECT_EQ(ctrlr->insertBundle(ctrlr->denoiseGroup(), bundle.get(), -1), 0);
        }
        denoise = ctrlr->denoiseAIBundle();
        details = ctrlr->detailsBundle();
        setModels(denoise, 3, 0);
        setLuma(denoise, 0.7f);
        ctrlr->setNodeEnabled(denoise, true);
        setDetailsMethod(details, 1);
        ctrlr->clearRecords();
    }
    PCStackCmdResetDetails *command(const QString &resetName = QString())
    {
        auto *cmd = new PCStackCmdResetDetails(ctrlr.get(), details, denoise);
        cmd->setResetName(resetName);
        return cmd;
    }

    ZNRef<RecordingStackCtrlr> ctrlr{new RecordingStackCtrlr};
    ZNCoreStackBundleDenoiseAI *denoise = nullptr;
    ZNCoreStackBundle *details = nullptr;
};

TEST(PCStackCmdResetDetails, RedoResetsBothAndRebuildsTheChromaOnlyWhenTheSwitchChanged)
{
    struct Case {
        const char *name;
        bool switching;
    } cases[] = {
        {"enabled state unchanged", false},
        {"switched off by the reset", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ResetStack stack(c.switching);
        const int rebuilt = stack.ctrlr->chromaRebuilds();
        QUndoStack history;
        history.push(stack.command(QString::fromLatin1(PCModel::kBundleDetails)));
        EXPECT_EQ(history.text(0), "Reset " + stack.details->displayName());
        EXPECT_FLOAT_EQ(lumaOf(stack.denoise), 0.5f);
        EXPECT_EQ(detailsMethodOf(stack.details), 0);
        EXPECT_EQ(stack.denoise->enabled(), !c.switching);
        if (c.switching) {
            ASSERT_EQ(stack.ctrlr->configures.size(), 1u);
            EXPECT_TRUE(stack.ctrlr->configures[0].chroma);
            EXPECT_TRUE(stack.ctrlr->configures[0].worker);
            EXPECT_EQ(stack.ctrlr->chromaRebuilds(), rebuilt + 1);
        } else {
            EXPECT_TRUE(stack.ctrlr->configures.empty());
            EXPECT_EQ(stack.ctrlr->chromaRebuilds(), rebuilt);
        }
    }
}

TEST(PCStackCmdResetDetails, UndoRestoresBothBundlesFromTheFirstRedosStates)
{
    for (bool switching : {false, true}) {
        SCOPED_TRACE(switching ? "switching" : "not switching");
        ResetStack stack(switching);
        auto *cmd = stack.command();
        QUndoStack history;
        history.push(cmd);
        const CFDictionaryRef savedDetails = cmd->detailsInfo();
        const CFDictionaryRef savedNoise = cmd->noiseReductionInfo();
        stack.ctrlr->clearRecords();

        history.undo();
        EXPECT_FLOAT_EQ(lumaOf(stack.denoise), 0.7f);
        EXPECT_EQ(detailsMethodOf(stack.details), 1);
        EXPECT_TRUE(stack.denoise->enabled());
        // Back on: reconfigured; the chroma only when it was on before the undo.
        ASSERT_EQ(stack.ctrlr->configures.size(), 1u);
        EXPECT_EQ(stack.ctrlr->configures[0].ops, switching ? 0 : 1);

        history.redo();
        history.undo();
        EXPECT_EQ(cmd->detailsInfo(), savedDetails);
        EXPECT_EQ(cmd->noiseReductionInfo(), savedNoise);
        EXPECT_FLOAT_EQ(lumaOf(stack.denoise), 0.7f);
        EXPECT_EQ(detailsMethodOf(stack.details), 1);
    }

    // A noise reduction that ends the undo switched off runs no configuration.
    ResetStack stack(false);
    stack.ctrlr->setNodeEnabled(stack.denoise, false);
    QUndoStack history;
    history.push(stack.command());
    stack.ctrlr->clearRecords();
    history.undo();
    EXPECT_FALSE(stack.denoise->enabled());
    EXPECT_TRUE(stack.ctrlr->configures.empty());
    EXPECT_EQ(stack.ctrlr->reloads.size(), 2u);
}

TEST(PCStackCmdResetDetails, FailuresAreLoggedAndStopTheReset)
{
    ZNLogCapture::start();

    // The chroma rebuild fails: the details bundle and the text stay.
    {
        ZNLogCapture::clear();
        ResetStack stack(true);
        stack.ctrlr->failConfigure = 1059;
        std::unique_ptr<PCStackCmdResetDetails> cmd(stack.command());
        cmd->redo();
        EXPECT_EQ(cmd->lastResult(), 1059);
        EXPECT_EQ(detailsMethodOf(stack.details), 1);
        EXPECT_TRUE(cmd->text().isEmpty());
        EXPECT_TRUE(ZNLogCapture::lines().join('\n').contains("Event 1059"));
    }

    // A reset name of another class leaves the details bundle alone.
    {
        ZNLogCapture::clear();
        ResetStack stack(false);
        std::unique_ptr<PCStackCmdResetDetails> cmd(stack.command(QStringLiteral("SomeOtherBundle")));
        cmd->redo();
        EXPECT_EQ(cmd->lastResult(), 1005);
        EXPECT_EQ(detailsMethodOf(stack.details), 1);
        EXPECT_TRUE(ZNLogCapture::lines().join('\n').contains("Event 1005"));
    }
    ZNLogCapture::stop();
}

} // namespace
