#include "platform/widgets/VemoResetToolButton.h"

#include "platform/widgets/VemoGlyphs.h"

VemoResetToolButton::VemoResetToolButton(QWidget *parent)
    : VemoToolButton(parent)
{
    setObjectName(QStringLiteral("resetButton"));
    setCheckable(false);
    setIcon(VemoGlyphIcon(VemoGlyph::Reset));
    setIconSize(QSize(12, 12));
    setIconTintingFlags(TintAll);
    setBackgroundStyle(BackgroundNormal);
    setToolTip(tr("Reset"));
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(true);
}

QSize VemoResetToolButton::sizeHint() const
{
    return QSize(20, 20);
}
