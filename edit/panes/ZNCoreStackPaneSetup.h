#pragma once

// What a pane is bound with: the bundle it shows and the editor objects it
// works through. Filled by whoever creates the pane (the pane controller).

#include <QtCore/QByteArray>
#include <QtCore/QString>

class IZNModuleCtrlr;
class TYLUndoStack;
class ZNCoreStackBundle;
class ZNCoreStackCtrlr;

struct ZNCoreStackPaneSetup {
    // The bundle; null in a rebind keeps the pane's bundle.
    ZNCoreStackBundle *node = nullptr;
    ZNCoreStackCtrlr *stackCtrlr = nullptr;
    TYLUndoStack *undoStack = nullptr;
    // The editor's controller; without one the stack controller is told of
    // changes and nothing is down-sampled.
    IZNModuleCtrlr *moduleCtrlr = nullptr;
    // Live changes also mark the whole stack dirty.
    bool liveUpdateMarksDirty = false;
    int weight = 0;
    QString categoryType;
    QString categoryName;
    QByteArray personalityID;
    bool moveable = false;
    bool optionsTabsAllowed = true;
};
