#pragma once

#include "platform/widgets/VemoCheckBoxBase.h"

// A check box drawn in the theme: a rounded box that fills with the accent
// colour and shows a check mark (a dash when partly checked), followed by
// its text. The whole widget, text included, takes the click.
class VemoCheckBox : public VemoCheckBoxBase
{
    Q_OBJECT
public:
    explicit VemoCheckBox(QWidget *parent = nullptr);
    explicit VemoCheckBox(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
};
