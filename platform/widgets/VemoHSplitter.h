#pragma once

#include "platform/widgets/ZNSplitter.h"

#include <QtCore/QHash>

// The side-by-side splitter of the panels. A panel can be collapsed (hidden
// together with its handle) and expanded back to the width it had.
class VemoHSplitter : public ZNSplitter
{
    Q_OBJECT
public:
    explicit VemoHSplitter(QWidget *parent = nullptr);

    void collapseWidget(QWidget *widget);
    void expandWidget(QWidget *widget);
    bool isWidgetCollapsed(QWidget *widget) const;

private:
    QHash<const QWidget *, int> mExpandedWidths;
};
