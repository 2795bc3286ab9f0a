#include "platform/widgets/VemoSaveButton.h"

#include <QtCore/QEvent>

VemoSaveButton::VemoSaveButton(QWidget *parent)
    : VemoButton(parent)
{
    setButtonStyle(StylePrimary);
    setMinimumWidth(72);
    setText(tr("Save"));
}

void VemoSaveButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        setText(tr("Save"));
    VemoButton::changeEvent(event);
}
