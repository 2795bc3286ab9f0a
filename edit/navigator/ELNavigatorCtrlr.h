#pragma once

// Drives the navigator pane of the main window for the modules: builds the
// pane into the window's pane column, chooses the tabs each module shows,
// and enables or disables it. The pane starts disabled; a module enables it
// with its tab set when it becomes active.
//
// What depends on the application (the host kind, the product) is handed
// in by the main window, so that the pane knows nothing of it.

#include <QtCore/QObject>
#include <QtCore/QPointer>

class ELNavigator;
class QWidget;
class ZNCoreViewController;

class ELNavigatorCtrlr : public QObject
{
    Q_OBJECT
public:
    explicit ELNavigatorCtrlr(QObject *parent = nullptr);

    // Builds the pane into navigatorPanes (its parent is the panes' window)
    // and binds its navigator to the main view through navViewController,
    // the navigator view's controller (a ZNCoreViewControllerNav). 0; 1026
    // when any of the three is missing or the navigator controller is of
    // another kind; 1025 when the pane exists already.
    int initialize(QWidget *navigatorPanes, ZNCoreViewController *viewController, QObject *navViewController);

    ELNavigator *navigator() const;
    ZNCoreViewController *viewController() const;

    // Host kinds 1, 3, 4 and 5 (runs inside a catalog host) keep the
    // photo's details out of the editing tab sets.
    void setHostKind(int hostKind) { mHostKind = hostKind; }
    // Whether the product offers user snapshots (default yes).
    void setSnapshotsOffered(bool offered) { mSnapshotsOffered = offered; }
    // Whether the product is the full photo suite, the only one that shows
    // the user metadata on the info page (default no).
    void setPhotoSuite(bool photoSuite) { mPhotoSuite = photoSuite; }

    // Tab sets of the modules; each also enables the navigator.
    // infoOnly leaves only "Info".
    void showBrowseTabs(bool infoOnly);
    void showEditTabs();
    void showResizeTabs();

    bool selectTab(const QString &tabName);
    // The navigator and its tab buttons.
    void setNavigatorEnabled(bool enabled);
    bool isNavigatorEnabled() const;
    void toggleExpanded();
    bool isExpanded() const;
    // Shown only when asked for and the product is the photo suite.
    void showUserMetadataWidgets(bool show);
    void hideUserMetadataWidgets() { showUserMetadataWidgets(false); }

signals:
    // The pane was folded or unfolded; the settings store keeps the state.
    void expandedChanged(bool expanded);

private:
    void setTabSet(bool nav, bool info, bool histogram, bool history, bool snapshots);
    bool infoHiddenByHost() const;

    QPointer<ELNavigator> mNavigator;
    QPointer<QWidget> mPanes;
    QPointer<ZNCoreViewController> mViewController;
    int mHostKind = 0;
    bool mSnapshotsOffered = true;
    bool mPhotoSuite = false;
};
