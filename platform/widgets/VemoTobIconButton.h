#pragma once

#include "platform/widgets/VemoToolButton.h"

// A small icon-only toggle of the footer bar (focus meter, focus peaking):
// checkable, no text, a compact face that the accent colour fills while it
// is on.
class VemoTobIconButton : public VemoToolButton
{
    Q_OBJECT
public:
    explicit VemoTobIconButton(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};
