#pragma once

// The editor's view: the right panel's column of the persona on show. Each
// persona's sub-view gets a pair of pane containers (its controls widget
// above, its filter panes below) on a page of its own, kept by the
// sub-view's panel index; switching persona turns to that page. The view
// holds one reference on every sub-view, filed by persona id, and forwards
// to them the module's requests in persona-id order.

#include "platform/tyl/IZNModuleView.h"

#include <QtCore/QPointer>
#include <QtCore/QString>

#include <map>
#include <string>

class IZNModuleCtrlr;
class PCController;
class PCSubView;
class QStackedWidget;
class QWidget;
class TYLHost;
class VemoPanes;

class PCView : public IZNModuleView
{
    Q_OBJECT
public:
    // The source name failures are logged under.
    static constexpr const char *kLogSource = "Source/Common/Plugin/Process/PCView";

    explicit PCView(const std::string &pluginID, QObject *parent = nullptr);
    ~PCView() override;

    void setController(PCController *controller) { mController = controller; }
    const std::string &pluginID() const { return mPluginID; }

    // Files the sub-view under its persona id (one reference taken); a
    // second sub-view for the same id is refused.
    void addSubView(PCSubView *subView);
    // The sub-view of the persona, or null.
    PCSubView *panelNamed(const std::string &personaID) const;
    PCSubView *currentSubView() const { return panelNamed(mPersonaID); }
    // The first sub-view answering for the stack group, or null.
    PCSubView *subViewForGroup(const QString &groupName) const;
    // Hands every sub-view its containers and the controller; 0.
    int attachSubViews(IZNModuleCtrlr *controller);
    // The pane containers of a panel index, made on first use.
    VemoPanes *headerPanes(int panelIndex);
    VemoPanes *filterPanes(int panelIndex);

    int activate(const std::string &personaID);
    // Makes the column and every sub-view's controls; the first failure
    // stops (logged) and is returned.
    int createPanels();
    int showPanels(TYLHost *host);
    void hidePanels(TYLHost *host);
    void deactivate() { mActive = false; }
    // What the last deactivation came to; 0.
    int deactivationResult() const { return 0; }
    // Turns to the persona's page; 0 also for a persona without sub-view.
    int switchToPersona(const std::string &personaID);
    // Every panel re-reads the document; stops at the first failure.
    int reloadPanels(bool migrated);
    // The document's model changed: every sub-view is rebuilt.
    int docModelDidChange();
    // Removes its panels for good.
    void shutdown(bool final);
    void setEditorMode(int mode);
    void setSoloMode(bool solo);
    void setControlsEnabled(bool enabled);

    bool isActive() const { return mActive; }
    bool panelsShown() const { return mPanelsShown; }
    const std::string &personaID() const { return mPersonaID; }
    int editorMode() const { return mEditorMode; }
    QWidget *panelContainer() const { return mContainer; }

private:
    struct Panel
    {
        QPointer<QWidget> page;
        QPointer<VemoPanes> header;
        QPointer<VemoPanes> filters;
    };
    Panel &panel(int panelIndex);
    void ensureContainer();
    int fail(int code, int line) const;

    std::string mPluginID;
    PCController *mController = nullptr;
    QPointer<QWidget> mContainer;
    QPointer<QStackedWidget> mPages;
    std::map<int, Panel> mPanels;
    std::map<std::string, PCSubView *> mSubViews;
    std::string mPersonaID;
    int mEditorMode = 0;
    bool mSoloMode = false;
    bool mActive = false;
    bool mPanelsShown = false;
};
