#pragma once

// How the active module's editing run finishes: whether Done and Cancel go
// back to a module of this program (finish mode 1) or to a host application
// (2), the module they go back to, and the texts and tool tips of the Done
// and Cancel buttons and menu entries. The module manager computes it on
// every activation.

#include <QtCore/QString>

#include <string>

struct ELPluginFinishTexts
{
    int finishMode = 1;
    std::string returnPluginID;
    QString doneText;
    QString doneMenuText;
    QString cancelText;
    QString cancelMenuText;
    QString doneToolTip;
    QString cancelToolTip;
};
