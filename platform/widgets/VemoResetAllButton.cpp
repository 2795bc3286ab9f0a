#include "platform/widgets/VemoResetAllButton.h"

#include "platform/widgets/VemoGlyphs.h"

VemoResetAllButton::VemoResetAllButton(QWidget *parent)
    : VemoButton(parent)
{
    setButtonStyle(StyleFlat);
    setIconSize(QSize(18, 18));
    setFocusPolicy(Qt::NoFocus);
}

void VemoResetAllButton::paintFallbackIcon(QPainter &painter, const QRectF &rect, const QColor &color)
{
    VemoDrawGlyph(painter, VemoGlyph::Reset, rect, color);
}
