#pragma once

#include "platform/widgets/VemoSteppedHSliderDoubleEditWidgetBase.h"

// The plain stepped slider-and-number widget over decimal values.
class VemoSteppedHSliderDoubleEditWidget : public VemoSteppedHSliderDoubleEditWidgetBase
{
    Q_OBJECT
public:
    explicit VemoSteppedHSliderDoubleEditWidget(QWidget *parent = nullptr);
};
