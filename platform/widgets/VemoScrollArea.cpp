#include "platform/widgets/VemoScrollArea.h"

#include "platform/widgets/VemoStyleTheme.h"

VemoScrollArea::VemoScrollArea(QWidget *parent)
    : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, VemoStyleTheme::instance().paneBackgroundColor());
    setPalette(pal);
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    viewport()->setAutoFillBackground(false);
}
