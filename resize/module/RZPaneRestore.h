#pragma once

// The restore pane of the resize module. What the rest of the program needs
// of it: the style the restore filter takes when it is reset, one for the
// whole process ("Faithful" until set). Start-up sets it from the settings;
// the pane sets it when the user picks a style.

#include <QtCore/QString>

class RZPaneRestore
{
public:
    static QString defaultRestoreStyleName();
    static void setDefaultRestoreStyleName(const QString &name);
};
