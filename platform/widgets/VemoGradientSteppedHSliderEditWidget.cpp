#include "platform/widgets/VemoGradientSteppedHSliderEditWidget.h"

VemoGradientSteppedHSliderEditWidget::VemoGradientSteppedHSliderEditWidget(QWidget *parent)
    : VemoSteppedHSliderEditWidgetBase(parent)
{
}

void VemoGradientSteppedHSliderEditWidget::setGradientColors(const QJsonArray &colors)
{
    VemoSteppedHSliderEditWidgetBase::setGradientColors(colors);
}
