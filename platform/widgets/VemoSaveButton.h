#pragma once

#include "platform/widgets/VemoButton.h"

// The button that finishes a module and keeps its work: the one primary
// (accent-coloured) button of the footer bar, labelled "Save".
class VemoSaveButton : public VemoButton
{
    Q_OBJECT
public:
    explicit VemoSaveButton(QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;
};
