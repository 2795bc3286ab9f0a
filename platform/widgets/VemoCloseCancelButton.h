#pragma once

#include "platform/widgets/VemoButton.h"

// The button that leaves a module: it reads "Cancel" while there is work
// that leaving would throw away, and "Close" when there is none.
class VemoCloseCancelButton : public VemoButton
{
    Q_OBJECT
public:
    explicit VemoCloseCancelButton(QWidget *parent = nullptr);

    void setCancelMode(bool cancel);
    bool cancelMode() const { return mCancel; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    bool mCancel = true;
};
