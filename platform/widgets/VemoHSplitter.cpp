#include "platform/widgets/VemoHSplitter.h"

#include <algorithm>

VemoHSplitter::VemoHSplitter(QWidget *parent)
    : ZNSplitter(Qt::Horizontal, parent)
{
    setChildrenCollapsible(false);
}

void VemoHSplitter::collapseWidget(QWidget *widget)
{
    const int index = indexOf(widget);
    if (index < 0 || widget->isHidden())
        return;
    mExpandedWidths.insert(widget, sizes().value(index));
    widget->hide();
}

void VemoHSplitter::expandWidget(QWidget *widget)
{
    const int index = indexOf(widget);
    if (index < 0 || !widget->isHidden())
        return;
    const int wanted = mExpandedWidths.take(widget);
    widget->show();
    if (wanted <= 0)
        return;
    // The panel takes its old width back from the widest other panel.
    QList<int> widths = sizes();
    int donor = -1;
    for (int i = 0; i < widths.size(); ++i)
        if (i != index && (donor < 0 || widths[i] > widths[donor]))
            donor = i;
    if (donor < 0)
        return;
    // The panel's handle shows again as well and takes its width from the
    // donor too; otherwise the splitter would shrink every panel a little.
    const int taken = std::max(0, std::min(wanted - widths[index], widths[donor] - handleWidth()));
    widths[index] += taken;
    widths[donor] -= taken + handleWidth();
    setSizes(widths);
}

bool VemoHSplitter::isWidgetCollapsed(QWidget *widget) const
{
    return indexOf(widget) >= 0 && widget->isHidden();
}
