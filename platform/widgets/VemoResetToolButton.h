#pragma once

#include "platform/widgets/VemoToolButton.h"

// The small round-arrow button that resets a pane or a group to its
// defaults. Not checkable; tool tip "Reset" unless given another.
class VemoResetToolButton : public VemoToolButton
{
    Q_OBJECT
public:
    explicit VemoResetToolButton(QWidget *parent = nullptr);

    QSize sizeHint() const override;
};
