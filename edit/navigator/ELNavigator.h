#pragma once

// The navigator pane's contents: a header of tabs over their pages. "Nav"
// shows the navigator view of the preview, "Info" the current photo's
// details, "Histogram", "History" (the editor's undo history) and
// "Snapshots" (the editor's user snapshots). Collapsing the pane hides the
// pages and keeps the header.

#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

class QStackedWidget;
class QTabBar;
class VemoNavigatorLoupeControlsWidget;
class ZNCoreView;
class ZNCoreViewController;
class ZNCoreViewControllerNav;

class ELNavigator : public QWidget
{
    Q_OBJECT
public:
    static const QStringList &tabNames();

    explicit ELNavigator(QWidget *parent = nullptr);

    QTabBar *header() const { return mHeader; }
    // The page of a tab; null for an unknown name.
    QWidget *page(const QString &tabName) const;
    // Binds the "Nav" page to the main view: the navigator controller draws
    // the whole photo with the main view's region, and moving the region
    // pans the main view. 0, or 1026 when a controller is missing.
    int setUpLoupe(ZNCoreViewController *viewController, ZNCoreViewControllerNav *navController);
    VemoNavigatorLoupeControlsWidget *loupe() const { return mLoupe; }
    // The view the navigator controller draws into.
    ZNCoreView *navigatorView() const;
    // The info page's user metadata (title, caption, keywords).
    QWidget *userMetadataWidgets() const { return mUserMetadata; }

    // Selects a visible tab by name; false when there is none such.
    bool selectTab(const QString &tabName);
    QString selectedTabName() const;
    void setTabVisible(const QString &tabName, bool visible);
    bool isTabVisible(const QString &tabName) const;
    void setTabsEnabled(bool enabled);

    bool isExpanded() const { return mExpanded; }
    void setExpanded(bool expanded);

signals:
    void expandedChanged(bool expanded);
    void tabSelected(const QString &tabName);

private:
    int tabIndex(const QString &tabName) const;

    QTabBar *mHeader;
    QStackedWidget *mPages;
    VemoNavigatorLoupeControlsWidget *mLoupe;
    QWidget *mUserMetadata;
    bool mExpanded = true;
};
