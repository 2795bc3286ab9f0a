#include "platform/widgets/VemoHSliderEditWidget.h"

#include "platform/widgets/VemoLabel.h"

#include <algorithm>

VemoHSliderEditWidget::VemoHSliderEditWidget(QWidget *parent)
    : VemoHSliderEditWidgetBase(parent)
{
}

void VemoHSliderEditWidget::alignLabelsAndSliders(const QList<VemoHSliderEditWidgetBase *> &sliders)
{
    int width = 0;
    for (VemoHSliderEditWidgetBase *slider : sliders) {
        if (slider && slider->label()->isVisibleTo(slider))
            width = std::max(width, slider->label()->sizeHint().width());
    }
    for (VemoHSliderEditWidgetBase *slider : sliders) {
        if (slider)
            slider->label()->setMinimumWidth(width);
    }
}
