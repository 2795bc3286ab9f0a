#pragma once

#include <QtWidgets/QMainWindow>

// The application's main-window base: a QMainWindow that can switch to
// full screen and back to the state it had before (normal or maximised).
class VemoMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit VemoMainWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    virtual void toggleFullScreen();
    // Restores a minimised window and brings it in front of the others.
    void bringToFront();

private:
    Qt::WindowStates mStateBeforeFullScreen;
};
