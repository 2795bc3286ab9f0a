#pragma once

// The blending options block of a filter pane. The pane base makes one when
// it builds its options tabs and shows it as the collapsed "Opacity"
// sub-pane at the top of its adjustments; its one row is the opacity
// slider, bound to the bundle's blending opacity through the descriptor
// element below, which the pane base appends to every pane's own
// descriptor for a bundle with blending options.
//
// Blending and masking themselves are edited in the pane's Blending and
// Masking tabs.

#include "platform/widgets/VemoWidget.h"

class QFormLayout;
class VemoHSliderEditWidget;

class ZNCoreStackOptionsWidget : public VemoWidget
{
    Q_OBJECT
public:
    // The control-binding descriptor of the opacity row.
    static constexpr const char *kOpacityDescriptor = R"([{
        "widget": "blendingOptionsOpacitySlider",
        "label": "blendingOptionsOpacityLabel",
        "stack_item": "blending_options",
        "key": "BlendingOptionsOpacity",
        "item_type": "sliderFloat",
        "range": "Automatic"
    }])";
    static constexpr const char *kOpacitySliderName = "blendingOptionsOpacitySlider";

    explicit ZNCoreStackOptionsWidget(QWidget *parent = nullptr);
    ~ZNCoreStackOptionsWidget() override;

    VemoHSliderEditWidget *opacitySlider() const { return mOpacitySlider; }
    // Shows or hides the opacity section.
    void setOpacityVisible(bool visible);

private:
    void retranslateUi();

    QWidget *mOpacitySection = nullptr;
    VemoHSliderEditWidget *mOpacitySlider = nullptr;
};
