#pragma once

// The local-adjustments persona's sub-view: the adjustment group's panes
// come with the local-adjustment work; until then it shows an empty
// column under the "Local" tab.

#include "edit/personas/PCSubView.h"

#include <QtCore/QObject>

class LASubView : public QObject, public PCSubView
{
    Q_OBJECT
public:
    LASubView();

    bool isLocalAdjustments() const override { return true; }
};
