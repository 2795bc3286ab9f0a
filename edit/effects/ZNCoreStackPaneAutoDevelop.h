#pragma once

// The pane of the develop group's auto-develop bundle. The automatic develop settings of the photo.
// For now it shows its header and binds to its bundle; its controls join
// it with their own descriptor.

#include "edit/panes/ZNCoreStackPane.h"

#include <QtWidgets/QVBoxLayout>

class ZNCoreStackPaneAutoDevelop : public ZNCoreStackPane
{
public:
    explicit ZNCoreStackPaneAutoDevelop(QWidget *parent = nullptr)
        : ZNCoreStackPane(parent)
    {
        setObjectName(QStringLiteral("ZNCoreStackPaneAutoDevelop"));
        new QVBoxLayout(this);
    }

    // A permanent bundle of the develop group: nothing to remove or blend.
    bool offersRemove() const override { return false; }
    bool offersBlendingOptions() const override { return false; }
};
