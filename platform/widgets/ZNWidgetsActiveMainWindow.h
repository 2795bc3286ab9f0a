#pragma once

// The main window that dialogs and message boxes should sit on: the window
// the active window belongs to when that is a main window (a dialog's
// owner counts), else a visible main window; null when there is none.

class QWidget;

QWidget *ZNWidgetsActiveMainWindow();
