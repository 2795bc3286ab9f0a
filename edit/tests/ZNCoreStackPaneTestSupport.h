#pragma once

// What the pane tests share: an editor controller that counts what a pane
// asks of it (renders and the down-sampled preview), snapshots of a bundle
// to compare states, and a noise-reduction pane with one control of each
// kind it uses.

#include "edit/panes/ZNCoreStackPane.h"
#include "platform/widgets/VemoCheckBox.h"
#include "platform/widgets/VemoComboBoxBase.h"
#include "platform/widgets/VemoGradientHSliderEditWidget.h"
#include "platform/widgets/VemoHSliderEditWidget.h"
#include "platform/widgets/VemoIntLineEditBase.h"
#include "platform/widgets/VemoLabel.h"
#include "platform/widgets/VemoLabeledComboWidget.h"
#include "platform/widgets/VemoSliderTrack.h"
#include "platform/widgets/VemoSteppedHSliderDoubleEditWidget.h"
#include "platform/widgets/VemoSubPane.h"

#include "platform/qtcore/services/stack/ZNCoreStackBundle.h"
#include "platform/qtcore/services/stack/ZNCoreStackRefs.h"
#include "platform/tyl/IZNModuleCtrlr.h"

#include "platform/qtcore/services/stack/ZNCoreStackKeys.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

#include <vector>

// Parameter keys by name.
using ZNCoreStack::key;

// ---------------------------------------------------------------------------
// A user's hand on the controls.

inline void sendMouse(QWidget *w, QEvent::Type type, const QPointF &local)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, local, w->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Presses the value handle where it stands, moves through the track
// positions and releases at the last one.
inline void drag(VemoSliderTrack *track, const std::vector<int> &positions)
{
    const auto at = [track](int position) { return QPointF(track->xForPosition(position), track->height() / 2); };
    sendMouse(track, QEvent::MouseButtonPress, at(track->position(VemoSliderValueHandle)));
    for (int p : positions)
        sendMouse(track, QEvent::MouseMove, at(p));
    sendMouse(track, QEvent::MouseButtonRelease, at(positions.back()));
}

inline void typeAndCommit(VemoIntLineEditBase *edit, const QString &text)
{
    edit->setText(text);
    edit->setModified(true);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit, &key);
}

class PaneTestModuleCtrlr : public IZNModuleCtrlr
{
public:
    int renders = 0;
    int downSampleDepth = 0;
    int downSampleStarts = 0;

    QUndoStack *activeUndoStack() const override { return nullptr; }
    float zoomScale() const override { return 1.0f; }
    void docChanged(int) override {}
    void bundleChanged(ZNCoreStackBundle *) override { ++renders; }
    void setPresetHoverGate(bool) override {}
    bool presetHoverGate() const override { return false; }
    void beginDownSampleMode() override
    {
        ++downSampleDepth;
        ++downSampleStarts;
    }
    void endDownSampleMode() override { --downSampleDepth; }
};

inline ZNCFRef<CFDictionaryRef> stateOf(const ZNCoreStackBundle *bundle)
{
    CFDictionaryRef info = nullptr;
    EXPECT_EQ(bundle->createInfo(info), 0);
    return ZNCFRef<CFDictionaryRef>(info);
}

inline bool sameState(const ZNCFRef<CFDictionaryRef> &a, const ZNCFRef<CFDictionaryRef> &b)
{
    return a.get() && b.get() && CFEqual(a.get(), b.get());
}

// ---------------------------------------------------------------------------
// A noise-reduction pane as a deriving pane builds one: its form of
// ready-made controls, bound through its descriptor.
class DenoiseTestPane : public ZNCoreStackPane
{
public:
    static constexpr const char *kDescriptor = R"([
        {"widget": "lumaSlider", "label": "lumaLabel", "label_press_hold_enabled": false,
         "stack_item": "ZNCoreFilterDenoiseAI", "key": "LumaAmount", "item_type": "sliderFloat", "range": "Automatic"},
        {"widget": "chromaSlider", "label": "chromaLabel", "stack_item": "ZNCoreFilterDenoiseAI",
         "key": "ChromaAmount", "item_type": "sliderFloat", "range": "Automatic",
         "gradient_colors": [[0, 0, 0], [255, 255, 255]]},
        {"widget": "sharpenSlider", "label": "sharpenLabel", "stack_item": "ZNCoreFilterDenoiseAI",
         "key": "SharpenAmount", "item_type": "sliderSteppedDouble", "range": "Automatic", "step_size": 1},
        {"widget": "deblurCheck", "stack_item": "ZNCoreFilterDenoiseAI", "key": "DeblurModelID",
         "item_type": "checkbox"},
        {"widget": "modelPane", "stack_item": "ZNCoreFilterDenoiseAI", "key": "DenoiseModelID",
         "item_type": "subPaneCheckbox"},
        {"widget": "styleCombo", "stack_item": "ZNCoreFilterDenoiseAI", "key": "Style", "item_type": "combo"}
    ])";

    explicit DenoiseTestPane(bool loadDescriptor = true) : mLoadDescriptor(loadDescriptor)
    {
        setObjectName(QStringLiteral("denoiseTestPane"));
        auto *layout = new QVBoxLayout(this);
        luma = new VemoHSliderEditWidget(this);
        luma->setObjectName(QStringLiteral("lumaSlider"));
        luma->setLabelText(QStringLiteral("Luminance"));
        luma->setLabelObjectName(QStringLiteral("lumaLabel"));
        chroma = new VemoGradientHSliderEditWidget(this);
        chroma->setObjectName(QStringLiteral("chromaSlider"));
        chroma->setLabelText(QStringLiteral("Color"));
        chroma->setLabelObjectName(QStringLiteral("chromaLabel"));
        sharpen = new VemoSteppedHSliderDoubleEditWidget(this);
        sharpen->setObjectName(QStringLiteral("sharpenSlider"));
        sharpen->setLabelText(QStringLiteral("Sharpen"));
        sharpen->setLabelObjectName(QStringLiteral("sharpenLabel"));
        deblur = new VemoCheckBox(QStringLiteral("Deblur:"), this);
        deblur->setObjectName(QStringLiteral("deblurCheck"));
        modelPane = new VemoSubPane(QStringLiteral("AI Model"), this);
        modelPane->setObjectName(QStringLiteral("modelPane"));
        modelPane->setHeaderOnOffVisible(true);
        style = new VemoLabeledComboWidget(QStringLiteral("Style"), this);
        style->setObjectName(QStringLiteral("styleCombo"));
        style->addItems({QStringLiteral("Low"), QStringLiteral("Medium"), QStringLiteral("High")});
        plainCombo = new VemoComboBoxBase(this);
        plainCombo->setObjectName(QStringLiteral("plainCombo"));
        plainCombo->setWindowTitle(QStringLiteral("Plain:"));
        for (QWidget *w : std::initializer_list<QWidget *>{luma, chroma, sharpen, deblur, modelPane, style, plainCombo})
            layout->addWidget(w);
        resize(640, 360);
    }

    int bindBundle(const ZNCoreStackPaneSetup &setup) override
    {
        int result = ZNCoreStackPane::bindBundle(setup);
        if (!result && mLoadDescriptor)
            result = loadControlDescriptorsJson(bundle(), kDescriptor);
        if (!result && mLoadDescriptor) {
            if (ZNCoreStackPaneItemDesc *record = findItemDescByObjectName(QStringLiteral("styleCombo")))
                record->labelOverride = tr("Style");
            result = updateControlsFromBundle();
        }
        return result;
    }
    int updateControlsFromBundle() override
    {
        ++refreshes;
        return ZNCoreStackPane::updateControlsFromBundle();
    }

    VemoHSliderEditWidget *luma;
    VemoGradientHSliderEditWidget *chroma;
    VemoSteppedHSliderDoubleEditWidget *sharpen;
    VemoCheckBox *deblur;
    VemoSubPane *modelPane;
    VemoLabeledComboWidget *style;
    VemoComboBoxBase *plainCombo;
    int refreshes = 0;

private:
    bool mLoadDescriptor;
};
