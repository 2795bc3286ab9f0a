#pragma once

#include "platform/widgets/VemoStepSliderWidget.h"

// The thumbnail-size slider of a grid of photos: small thumbnails at the
// low end (a fine grid symbol), large ones at the high end (a coarse grid).
class VemoGridViewSliderWidget : public VemoStepSliderWidget
{
    Q_OBJECT
public:
    explicit VemoGridViewSliderWidget(QWidget *parent = nullptr);
};
