#pragma once

// The pane of the develop group's tone-and-colour bundle. Tone and colour of the photo: exposure, contrast, white balance and saturation.
// For now it shows its header and binds to its bundle; its controls join
// it with their own descriptor.

#include "edit/panes/ZNCoreStackPane.h"

#include <QtWidgets/QVBoxLayout>

class ZNCoreStackPaneColorTone : public ZNCoreStackPane
{
public:
    explicit ZNCoreStackPaneColorTone(QWidget *parent = nullptr)
        : ZNCoreStackPane(parent)
    {
        setObjectName(QStringLiteral("ZNCoreStackPaneColorTone"));
        new QVBoxLayout(this);
    }

    // A permanent bundle of the develop group: nothing to remove or blend.
    bool offersRemove() const override { return false; }
    bool offersBlendingOptions() const override { return false; }
};
