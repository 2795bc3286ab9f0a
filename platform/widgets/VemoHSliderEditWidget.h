#pragma once

#include "platform/widgets/VemoHSliderEditWidgetBase.h"

// The plain slider-and-number widget over whole numbers.
class VemoHSliderEditWidget : public VemoHSliderEditWidgetBase
{
    Q_OBJECT
public:
    explicit VemoHSliderEditWidget(QWidget *parent = nullptr);

    // Gives the labels of the sliders one width (the widest label's), so
    // their tracks line up in a column.
    static void alignLabelsAndSliders(const QList<VemoHSliderEditWidgetBase *> &sliders);
};
