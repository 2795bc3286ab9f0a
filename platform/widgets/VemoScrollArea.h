#pragma once

#include <QtWidgets/QScrollArea>

// A frameless scroll area on the theme's pane colour whose widget follows
// the area's width.
class VemoScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit VemoScrollArea(QWidget *parent = nullptr);
};
