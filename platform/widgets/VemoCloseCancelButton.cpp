#include "platform/widgets/VemoCloseCancelButton.h"

#include <QtCore/QEvent>

VemoCloseCancelButton::VemoCloseCancelButton(QWidget *parent)
    : VemoButton(parent)
{
    setMinimumWidth(72);
    retranslate();
}

void VemoCloseCancelButton::setCancelMode(bool cancel)
{
    mCancel = cancel;
    retranslate();
}

void VemoCloseCancelButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    VemoButton::changeEvent(event);
}

void VemoCloseCancelButton::retranslate()
{
    setText(mCancel ? tr("Cancel") : tr("Close"));
}
