#pragma once

// The pane of the develop group's lens-correction bundle. Distortion, chromatic aberration and vignetting of the lens.
// For now it shows its header and binds to its bundle; its controls join
// it with their own descriptor.

#include "edit/panes/ZNCoreStackPane.h"

#include <QtWidgets/QVBoxLayout>

class ZNCoreStackPaneLensCorrection : public ZNCoreStackPane
{
public:
    explicit ZNCoreStackPaneLensCorrection(QWidget *parent = nullptr)
        : ZNCoreStackPane(parent)
    {
        setObjectName(QStringLiteral("ZNCoreStackPaneLensCorrection"));
        new QVBoxLayout(this);
    }

    // A permanent bundle of the develop group: nothing to remove or blend.
    bool offersRemove() const override { return false; }
    bool offersBlendingOptions() const override { return false; }
};
