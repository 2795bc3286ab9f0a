#pragma once

#include "platform/widgets/IZNSliderWidget.h"
#include "platform/widgets/VemoSteppedHSliderEditWidgetBase.h"

// The stepped slider-and-number widget over whole numbers with a coloured
// track.
class VemoGradientSteppedHSliderEditWidget : public VemoSteppedHSliderEditWidgetBase, public IZNSliderWidget
{
    Q_OBJECT
public:
    explicit VemoGradientSteppedHSliderEditWidget(QWidget *parent = nullptr);

    void setGradientColors(const QJsonArray &colors) override;
    using VemoSteppedHSliderEditWidgetBase::setGradientColors;
};
