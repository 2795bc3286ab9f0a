#pragma once

#include "platform/widgets/IZNSliderWidget.h"
#include "platform/widgets/VemoHSliderEditWidgetBase.h"

// The slider-and-number widget over whole numbers with a coloured track;
// with setSliderHandles it also serves as a range (lower, upper) or levels
// (lower, value, upper) control.
class VemoGradientHSliderEditWidget : public VemoHSliderEditWidgetBase, public IZNSliderWidget
{
    Q_OBJECT
public:
    explicit VemoGradientHSliderEditWidget(QWidget *parent = nullptr);

    void setGradientColors(const QJsonArray &colors) override;
    using VemoHSliderEditWidgetBase::setGradientColors;
};
