#include "platform/widgets/VemoSteppedHSliderEditWidget.h"

VemoSteppedHSliderEditWidget::VemoSteppedHSliderEditWidget(QWidget *parent)
    : VemoSteppedHSliderEditWidgetBase(parent)
{
}
