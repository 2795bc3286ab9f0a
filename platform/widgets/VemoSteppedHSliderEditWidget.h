#pragma once

#include "platform/widgets/VemoSteppedHSliderEditWidgetBase.h"

// The plain stepped slider-and-number widget over whole numbers.
class VemoSteppedHSliderEditWidget : public VemoSteppedHSliderEditWidgetBase
{
    Q_OBJECT
public:
    explicit VemoSteppedHSliderEditWidget(QWidget *parent = nullptr);
};
