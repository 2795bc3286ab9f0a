#pragma once

#include <QtWidgets/QMenuBar>

// The main window's menu bar, drawn in the window (never the desktop's
// global menu) in the theme's window colours.
class VemoMenuBar : public QMenuBar
{
    Q_OBJECT
public:
    explicit VemoMenuBar(QWidget *parent = nullptr);
};
