#pragma once

// The drop-down menu of the "More" button. It opens beside the button, its
// top level with the button's top, instead of below it.

#include <QtWidgets/QMenu>

class ELOverflowMenu : public QMenu
{
    Q_OBJECT
public:
    explicit ELOverflowMenu(QWidget *button);

protected:
    bool event(QEvent *event) override;
};
