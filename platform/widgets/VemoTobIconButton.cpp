#include "platform/widgets/VemoTobIconButton.h"

#include <algorithm>

VemoTobIconButton::VemoTobIconButton(QWidget *parent)
    : VemoToolButton(parent)
{
    setCheckable(true);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(16, 16));
    setIconTintingFlags(TintAll);
}

QSize VemoTobIconButton::sizeHint() const
{
    return QSize(std::max(26, iconSize().width() + 10), std::max(22, iconSize().height() + 6));
}

QSize VemoTobIconButton::minimumSizeHint() const
{
    return sizeHint();
}
