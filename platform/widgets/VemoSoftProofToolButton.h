#pragma once

#include "platform/widgets/VemoToolButton.h"

// Turns soft proofing of the preview on and off: a checkable "Soft Proof"
// button with a half-filled circle, highlighted while proofing is on. Its
// tool tip names the output profile being simulated.
class VemoSoftProofToolButton : public VemoToolButton
{
    Q_OBJECT
public:
    explicit VemoSoftProofToolButton(QWidget *parent = nullptr);

    void setProofProfileName(const QString &name);
    QString proofProfileName() const { return mProfileName; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QString mProfileName;
};
