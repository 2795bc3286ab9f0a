#pragma once

// The Export button an editing module puts into the host's tool well: a
// tool button with the export glyph drawn over its caption, and a menu
// arrow when a module gives it a menu of export choices.

#include "platform/widgets/VemoToolButton.h"

class VemoExportToolButton : public VemoToolButton
{
    Q_OBJECT
public:
    explicit VemoExportToolButton(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
