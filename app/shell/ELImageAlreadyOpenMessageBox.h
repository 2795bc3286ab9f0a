#pragma once

// Asked when a photo is to be opened while another one is open: add the
// selected photo as new layers of the open one, or make a new photo. The
// buttons, in order: "Add" (the default), "Cancel" (Escape), "New".

#include "platform/widgets/VemoMessageBox.h"

class QPushButton;

class ELImageAlreadyOpenMessageBox : public VemoMessageBox
{
    Q_OBJECT
public:
    explicit ELImageAlreadyOpenMessageBox(QWidget *parent = nullptr);

    bool addClicked() const;
    bool newClicked() const;

private:
    QPushButton *mAddButton = nullptr;
    QPushButton *mCancelButton = nullptr;
    QPushButton *mNewButton = nullptr;
};
