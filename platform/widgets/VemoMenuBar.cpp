#include "platform/widgets/VemoMenuBar.h"

#include "platform/widgets/VemoStyleTheme.h"

VemoMenuBar::VemoMenuBar(QWidget *parent)
    : QMenuBar(parent)
{
    setObjectName(QStringLiteral("VemoMenuBar"));
    setNativeMenuBar(false);
    const VemoStyleTheme &theme = VemoStyleTheme::instance();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, theme.windowBackgroundColor());
    pal.setColor(QPalette::Button, theme.windowBackgroundColor());
    pal.setColor(QPalette::WindowText, theme.windowTextColor());
    pal.setColor(QPalette::ButtonText, theme.windowTextColor());
    pal.setColor(QPalette::Highlight, theme.accentColor());
    pal.setColor(QPalette::HighlightedText, theme.highlightedTextColor());
    setPalette(pal);
    setAutoFillBackground(true);
}
