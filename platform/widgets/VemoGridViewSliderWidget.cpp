#include "platform/widgets/VemoGridViewSliderWidget.h"

#include "platform/widgets/VemoGlyphs.h"

VemoGridViewSliderWidget::VemoGridViewSliderWidget(QWidget *parent)
    : VemoStepSliderWidget(VemoGlyph::SmallGrid, VemoGlyph::LargeGrid, parent)
{
    setToolTip(tr("Thumbnail size"));
}
