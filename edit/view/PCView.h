#pragma once

// The editor's view: its panels (the persona's panes and the layers panel)
// and which persona's sub-view they show. Personas' panes come with their
// own sub-views; until then the panels are empty containers.

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <string>

class PCController;
class QWidget;
class TYLHost;

class PCView : public QObject
{
    Q_OBJECT
public:
    explicit PCView(const std::string &pluginID, QObject *parent = nullptr);
    ~PCView() override;

    void setController(PCController *controller) { mController = controller; }
    const std::string &pluginID() const { return mPluginID; }

    int activate(const std::string &personaID);
    int createPanels();
    int showPanels(TYLHost *host);
    void hidePanels(TYLHost *host);
    void deactivate() { mActive = false; }
    // What the last deactivation came to; 0.
    int deactivationResult() const { return 0; }
    int switchToPersona(const std::string &personaID);
    // Every panel re-reads the document; stops at the first failure.
    int reloadPanels(bool migrated);
    // Removes its panels for good.
    void shutdown(bool final);
    void setEditorMode(int mode) { mEditorMode = mode; }
    void setSoloMode(bool solo) { mSoloMode = solo; }

    bool isActive() const { return mActive; }
    bool panelsShown() const { return mPanelsShown; }
    const std::string &personaID() const { return mPersonaID; }
    int editorMode() const { return mEditorMode; }
    QWidget *panelContainer() const { return mContainer; }

private:
    std::string mPluginID;
    PCController *mController = nullptr;
    QPointer<QWidget> mContainer;
    std::string mPersonaID;
    int mEditorMode = 0;
    bool mSoloMode = false;
    bool mActive = false;
    bool mPanelsShown = false;
};
