#pragma once

// Where dialogs of the widget library keep their geometry and the states of
// their splitters between runs. The application's settings store implements
// it.

#include <QtCore/QObject>

class QWidget;

class IZNDialogSettings
{
public:
    virtual ~IZNDialogSettings() = default;

    // Puts back the geometry and splitter states saved for the dialog's
    // class; what was never saved is left as it is.
    virtual void restoreDialogState(QWidget *dialog) = 0;
    // Saves the dialog's geometry and the state of every splitter in it.
    virtual void saveDialogState(QWidget *dialog) = 0;
};

Q_DECLARE_INTERFACE(IZNDialogSettings, "com.corvel.IZNDialogSettings")
