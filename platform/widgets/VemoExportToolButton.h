#pragma once

// The Export button an editing module puts into the host's tool well: a
// themed tool button whose icon is the export glyph (a tray with an arrow
// leaving it), drawn so that it needs no image file. The tool well decides
// whether its caption shows, as for every other button there.

#include "platform/widgets/VemoToolButton.h"

class VemoExportToolButton : public VemoToolButton
{
    Q_OBJECT
public:
    explicit VemoExportToolButton(QWidget *parent = nullptr);
};
