// One slider drag through a filter pane: 1,000 moves of a slider bound by
// descriptor to the noise-reduction bundle's luminance amount, the render
// stubbed (the editor controller's bundleChanged only notes the call).
// Each move is timed from the slider's valueChanging to the pane's
// bundleChanged, and set against the plainest form of the same work in the
// same run: a QSlider whose valueChanged calls the parameter setter and the
// same stub, and whose release pushes one command on a QUndoStack. The
// pane must not refresh its controls during the drag.

#include "bench/BenchSupport.h"
#include "bench/PairReporter.h"

#include "edit/panes/ZNCoreStackPane.h"
#include "platform/corefoundation/CFString.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackBundleDenoiseAI.h"
#include "platform/qtcore/services/stack/ZNCoreStackItem.h"
#include "platform/tyl/IZNModuleCtrlr.h"
#include "platform/tyl/TYLUndoStack.h"
#include "platform/widgets/VemoHSliderEditWidget.h"
#include "platform/widgets/VemoLabel.h"

#include <QtGui/QUndoCommand>
#include <QtWidgets/QApplication>
#include <QtWidgets/QSlider>
#include <QtWidgets/QVBoxLayout>

namespace {

constexpr int kMoves = 1000;

// The render stub: counts, and tells how long the move took.
class StubEditor : public IZNModuleCtrlr
{
public:
    bench::Clock::time_point moveStart;
    double moveSeconds = 0;
    int renders = 0;

    QUndoStack *activeUndoStack() const override { return nullptr; }
    float zoomScale() const override { return 1.0f; }
    void docChanged(int) override {}
    void bundleChanged(ZNCoreStackBundle *) override
    {
        ++renders;
        moveSeconds += bench::seconds(moveStart);
    }
    void setPresetHoverGate(bool) override {}
    bool presetHoverGate() const override { return false; }
    void beginDownSampleMode() override {}
    void endDownSampleMode() override {}
};

class LumaPane : public ZNCoreStackPane
{
public:
    LumaPane()
    {
        auto *layout = new QVBoxLayout(this);
        slider = new VemoHSliderEditWidget(this);
        slider->setObjectName(QStringLiteral("lumaSlider"));
        slider->setLabelText(QStringLiteral("Luminance"));
        slider->setLabelObjectName(QStringLiteral("lumaLabel"));
        layout->addWidget(slider);
    }
    int bindBundle(const ZNCoreStackPaneSetup &setup) override
    {
        int result = ZNCoreStackPane::bindBundle(setup);
        if (!result)
            result = loadControlDescriptorsJson(bundle(), R"([{"widget": "lumaSlider", "label": "lumaLabel",
                "label_press_hold_enabled": false, "stack_item": "ZNCoreFilterDenoiseAI", "key": "LumaAmount",
                "item_type": "sliderFloat", "range": "Automatic"}])");
        return result ? result : updateControlsFromBundle();
    }
    int updateControlsFromBundle() override
    {
        ++refreshes;
        return ZNCoreStackPane::updateControlsFromBundle();
    }
    VemoHSliderEditWidget *slider;
    int refreshes = 0;
};

// The positions of a drag: up and down the slider's range.
int positionAt(int move)
{
    const int phase = move % 200;
    return phase < 100 ? phase + 1 : 199 - phase;
}

class Ours
{
public:
    Ours()
    {
        mStack->setNodeEnabled(mStack->denoiseAIBundle(), true);
        ZNCoreStackPaneSetup setup;
        setup.node = mStack->denoiseAIBundle();
        setup.stackCtrlr = mStack.get();
        setup.undoStack = &mUndo;
        setup.moduleCtrlr = &mEditor;
        mBound = mPane.bindBundle(setup) == 0;
    }
    // Seconds of the drag's moves; negative when the pane broke its rules
    // (a refresh during the drag, not one undo step, a move not rendered).
    double drag()
    {
        if (!mBound)
            return -1;
        const int refreshes = mPane.refreshes;
        const int undoSteps = mUndo.count();
        mEditor.moveSeconds = 0;
        mEditor.renders = 0;
        for (int move = 0; move < kMoves; ++move) {
            mEditor.moveStart = bench::Clock::now();
            emit mPane.slider->valueChanging(positionAt(move));
        }
        const double moves = mEditor.moveSeconds;
        emit mPane.slider->valueChanged(positionAt(kMoves - 1));
        const bool kept = mPane.refreshes == refreshes && mUndo.count() == undoSteps + 1 && mEditor.renders == kMoves + 1;
        return kept ? moves : -1;
    }

private:
    ZNRef<PCStackCtrlr> mStack{new PCStackCtrlr};
    TYLUndoStack mUndo;
    StubEditor mEditor;
    LumaPane mPane;
    bool mBound = false;
};

// The plain form: a QSlider, the setter, the stub, one command per drag.
class Plain
{
public:
    Plain()
    {
        mBundle = mStack->denoiseAIBundle();
        mItem = mBundle->denoiseItem();
        mKey = ZNCFRef<CFStringRef>(CFStringCreateWithCString(nullptr, "LumaAmount", kCFStringEncodingUTF8));
        mSlider.setRange(0, 100);
        QObject::connect(&mSlider, &QSlider::valueChanged, [this](int value) {
            if (mItem->setParamFloat(mKey.get(), float(value) / 100.0f))
                mEditor.bundleChanged(mBundle);
        });
    }
    double drag()
    {
        mEditor.moveSeconds = 0;
        const float before = mItem->paramFloat(mKey.get());
        for (int move = 0; move < kMoves; ++move) {
            mEditor.moveStart = bench::Clock::now();
            emit mSlider.valueChanged(positionAt(move));
        }
        const double moves = mEditor.moveSeconds;
        auto *command = new QUndoCommand(QStringLiteral("Luminance"));
        command->setText(QStringLiteral("Luminance: %1 -> %2").arg(before).arg(mItem->paramFloat(mKey.get())));
        mUndo.push(command);
        return moves;
    }

private:
    ZNRef<PCStackCtrlr> mStack{new PCStackCtrlr};
    ZNCoreStackBundleDenoiseAI *mBundle = nullptr;
    ZNCoreStackItem *mItem = nullptr;
    ZNCFRef<CFStringRef> mKey;
    QSlider mSlider;
    QUndoStack mUndo;
    StubEditor mEditor;
};

void BM_DragMovePaired(benchmark::State &state)
{
    Ours ours;
    Plain plain;
    ours.drag();   // first-use costs out of the way on both sides
    plain.drag();
    bench::pairWithTool(state, [&] { return ours.drag(); }, [&] { return plain.drag(); });
    // Milliseconds per 1,000 moves are microseconds per move.
    state.counters["us_per_move"] = state.counters["ours_ms"];
}
BENCHMARK(BM_DragMovePaired)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(40);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PairReporter reporter;
    if (!runPairedBenchmarks(&argc, argv, reporter))
        return 1;
    std::printf("\n%d moves per drag; times are the sums over a drag's moves, each from valueChanging to "
                "bundleChanged (render stubbed); "
                "the plain side is QSlider::valueChanged -> setParamFloat -> the same stub, one QUndoStack push per drag.",
                kMoves);
    printPairTargets(reporter, {{"BM_DragMovePaired", "1,000 drag moves", 2.0}});
    benchmark::Shutdown();
    return 0;
}
