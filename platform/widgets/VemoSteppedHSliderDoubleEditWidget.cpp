#include "platform/widgets/VemoSteppedHSliderDoubleEditWidget.h"

VemoSteppedHSliderDoubleEditWidget::VemoSteppedHSliderDoubleEditWidget(QWidget *parent)
    : VemoSteppedHSliderDoubleEditWidgetBase(parent)
{
}
