#pragma once

// The pane of the transform group's bundle. Straightening, perspective and scale of the photo.
// For now it shows its header and binds to its bundle; its controls join
// it with their own descriptor.

#include "edit/panes/ZNCoreStackPane.h"

#include <QtWidgets/QVBoxLayout>

class ZNCoreStackPaneTransform : public ZNCoreStackPane
{
public:
    explicit ZNCoreStackPaneTransform(QWidget *parent = nullptr)
        : ZNCoreStackPane(parent)
    {
        setObjectName(QStringLiteral("ZNCoreStackPaneTransform"));
        new QVBoxLayout(this);
    }

    // A permanent bundle of the develop group: nothing to remove or blend.
    bool offersRemove() const override { return false; }
    bool offersBlendingOptions() const override { return false; }
};
