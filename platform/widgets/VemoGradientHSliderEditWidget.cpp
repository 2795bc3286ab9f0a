#include "platform/widgets/VemoGradientHSliderEditWidget.h"

VemoGradientHSliderEditWidget::VemoGradientHSliderEditWidget(QWidget *parent)
    : VemoHSliderEditWidgetBase(parent)
{
}

void VemoGradientHSliderEditWidget::setGradientColors(const QJsonArray &colors)
{
    VemoHSliderEditWidgetBase::setGradientColors(colors);
}
