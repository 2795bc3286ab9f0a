// One-shot tool runs: a pane takes up a view tool for one task and the tool
// in use before comes back; whoever ran a run learns from the emitter when
// something else ended it.

#include "edit/controller/PCController.h"
#include "edit/emitter/PCEmitter.h"
#include "edit/tools/PCToolController.h"
#include "platform/tyl/TYLHost.h"
#include "platform/tyl/TYLUndoStack.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(PCToolControllerOneShot, ARunEndsWithTheToolBeforeItAndOneNotice)
{
    struct Case {
        const char *name;
        std::function<void(PCToolController &)> steps;
        int current;
        bool running;
        int notices;
    };
    constexpr int kLevel = 28;
    constexpr int kMove = 29;
    constexpr int kPanAndZoom = PCToolController::kToolPanAndZoom;
    const Case cases[] = {
        {"a run under way", [](PCToolController &t) { t.beginOneShotTool(kLevel); }, kLevel, true, 0},
        {"ended by its owner",
         [](PCToolController &t) {
             t.beginOneShotTool(kLevel);
             t.endOneShotTool();
         },
         kPanAndZoom, false, 1},
        {"a second run ends the first",
         [](PCToolController &t) {
             t.beginOneShotTool(kLevel);
             t.beginOneShotTool(kMove);
         },
         kMove, true, 1},
        {"the second run ended",
         [](PCToolController &t) {
             t.beginOneShotTool(kLevel);
             t.beginOneShotTool(kMove);
             t.endOneShotTool();
         },
         kPanAndZoom, false, 2},
        {"another tool selected meanwhile",
         [](PCToolController &t) {
             t.beginOneShotTool(kLevel);
             t.switchToTool(kPanAndZoom);
             t.endOneShotTool();
         },
         kPanAndZoom, false, 1},
        {"an end without a run", [](PCToolController &t) { t.endOneShotTool(); }, kPanAndZoom, false, 0},
    };
    TYLUndoStack undo;
    TYLHost host;
    PCController editor(&undo);
    editor.initialize(&host, nullptr, nullptr, false);
    PCToolController *tools = editor.toolController();
    ASSERT_TRUE(tools);
    int notices = 0;
    QObject::connect(editor.emitter(), &PCEmitter::clearOneShotToolSession, [&notices] { ++notices; });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tools->endOneShotTool();
        tools->activateDefaultTool();
        notices = 0;
        c.steps(*tools);
        EXPECT_EQ(tools->currentToolID(), c.current);
        EXPECT_EQ(tools->oneShotToolActive(), c.running);
        EXPECT_EQ(notices, c.notices);
    }
}

} // namespace
