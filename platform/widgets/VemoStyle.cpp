#include "platform/widgets/VemoStyle.h"

#include "platform/widgets/VemoStyleTheme.h"

#include <QtWidgets/QStyleFactory>

VemoStyle::VemoStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
    setObjectName(QStringLiteral("vemo"));
}

VemoStyle::~VemoStyle() = default;

QPalette VemoStyle::standardPalette() const
{
    return VemoStyleTheme::instance().palette();
}

void VemoStyle::polish(QPalette &palette)
{
    palette = VemoStyleTheme::instance().palette();
}
