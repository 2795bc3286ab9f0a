#pragma once

// The host interface: what the modules and the module manager may ask of
// the main window. The main window implements it; modules never see the
// window's class. Host operations that return a widget return null while
// it does not exist.

class QAction;
class QMenu;
class QString;
class QToolButton;
class QWidget;

class TYLHost
{
public:
    virtual ~TYLHost() = default;

    // The main window, the parent of the modules' pages.
    virtual QWidget *mainWindow() = 0;

    // Registers the menu and appends it to the menu bar; returns its menu
    // action.
    virtual QAction *addMenu(QMenu *menu) = 0;
    virtual void removeMenu(QMenu *menu) = 0;

    // Adds a module's page to the module stack under its environment key
    // (a TYLPluginEnvironment). 0 on success.
    virtual int addEnvironmentPage(int environment, QWidget *page) = 0;

    // Inserts a button into the utility tool well of the area (0 top, 1 left
    // bottom, 2 right bottom, 3 left footer, 4 right footer) at the index;
    // an index past the end appends.
    virtual void insertUtilityToolButton(QToolButton *button, int area, int index) = 0;

    // Whether tool-well buttons show their text, and showing or hiding it.
    virtual bool showsToolButtonText() const = 0;
    virtual void setToolButtonTextShown(bool shown) = 0;

    // Enables or disables the Done, Cancel and Reset All buttons.
    virtual void setFinishButtonsEnabled(bool enabled) = 0;

    // Records the use of a feature for the product's usage statistics.
    virtual void trackFeature(const QString &feature) = 0;
};
