#include "app/shell/ELImageAlreadyOpenMessageBox.h"

#include "app/shell/ELHostConfig.h"

#include <QtWidgets/QPushButton>

ELImageAlreadyOpenMessageBox::ELImageAlreadyOpenMessageBox(QWidget *parent)
    : VemoMessageBox(ELHostConfig::sharedInstance()->title(),
                     tr("An photo is already open. Do you want to add your selected photo as new layers, or do you "
                        "want to create a new photo?"),
                     NoButton, parent)
{
    mAddButton = addButton(tr("Add"), AcceptRole);
    mCancelButton = addButton(tr("Cancel"), RejectRole);
    mNewButton = addButton(tr("New"), ActionRole);
    setDefaultButton(mAddButton);
    setEscapeButton(mCancelButton);
}

bool ELImageAlreadyOpenMessageBox::addClicked() const
{
    return clickedButton() == mAddButton;
}

bool ELImageAlreadyOpenMessageBox::newClicked() const
{
    return clickedButton() == mNewButton;
}
