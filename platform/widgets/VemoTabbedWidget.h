#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

class QKeySequence;
class QStackedWidget;
class IVemoTabbedWidgetPreferences;
class QTabBar;
class QToolButton;

// A tab bar over a page stack where every tab is addressed by a fixed name
// rather than its (translated) title. A tab can be hidden without being
// removed; several tabs may share one page. The page area can fold away
// under the bar (collapse), by the collapse mode.
class VemoTabbedWidget : public QWidget
{
    Q_OBJECT
public:
    // What a click on the tab that is already selected does.
    enum CollapseMode {
        // The page folds when the tab was added as collapsible.
        CollapseByTab = 0,
        // Never folds.
        CollapseNever = 1,
        // Every tab folds the page; the bar stays.
        CollapseAlways = 2,
    };

    explicit VemoTabbedWidget(QWidget *parent = nullptr);
    ~VemoTabbedWidget() override;

    // 0 left-aligned tabs, 1 centred; Qt alignment flags with
    // Qt::AlignHCenter also centre.
    void setTabAlignment(int alignment);
    int tabAlignment() const { return mAlignment; }
    // 0 full-height tabs, 1 compact text tabs for option areas.
    void setTabStyle(int style);
    int tabStyle() const { return mTabStyle; }
    // The button listing hidden tabs, right of the bar.
    void setOverflowButtonVisible(bool visible);
    bool isOverflowButtonVisible() const;

    // Appends a tab. primary: the tab selected first when nothing was kept
    // (the first primary tab; else the first tab). collapsible: see
    // CollapseByTab.
    void addTab(const QString &key, const QString &title, QWidget *page, bool primary, const QKeySequence &shortcut,
                bool collapsible);
    void setTabVisible(const QString &key, bool visible);
    bool isTabVisible(const QString &key) const;
    // Hidden by the user (kept in the preferences), as opposed to hidden by
    // the program.
    void setTabUserHidden(const QString &key, bool hidden);
    bool isTabUserHidden(const QString &key) const;
    void setTabTitle(const QString &key, const QString &title);
    QStringList keys() const;
    QWidget *page(const QString &key) const;
    QString selectedKey() const;
    QString getSelectedTabName() const { return selectedKey(); }
    void selectTab(const QString &key);
    QTabBar *tabBar() const { return mBar; }

    void setCollapseMode(int mode);
    int collapseMode() const { return mCollapseMode; }
    // Folds or unfolds the page area; tabCollapseDidChange on a change.
    void setCollapsed(bool collapsed);
    bool isCollapsed() const { return mCollapsed; }

    // Where the widget keeps the order in which tabs were selected, the tab
    // order and the user-hidden tabs, under widgetKey (the object name in
    // the one-argument form); null keeps nothing. Selecting a tab records
    // it; kept states apply at once and to tabs added later.
    void setPreferences(IVemoTabbedWidgetPreferences *preferences, const QString &widgetKey);
    void setPreferences(IVemoTabbedWidgetPreferences *preferences);
    QStringList selectionOrder() const { return mSelectionOrder; }

signals:
    void tabCollapseDidChange(bool collapsed);
    void tabSelected(const QString &key);
    void currentTabChanged(const QString &key);

private:
    int indexOf(const QString &key) const;
    void recordSelection(const QString &key);
    void applyTabVisibility(int index);
    void storeUserHidden();
    void selectInitialTab();
    void showOverflowMenu();
    bool collapsesOnReclick(int index) const;

    struct Tab
    {
        QString key;
        QWidget *page;
        bool primary;
        bool collapsible;
        bool visible = true;
        bool userHidden = false;
    };
    QList<Tab> mTabs;
    QTabBar *mBar;
    QToolButton *mOverflow;
    QStackedWidget *mStack;
    int mAlignment = 0;
    int mTabStyle = 0;
    int mCollapseMode = CollapseByTab;
    bool mCollapsed = false;
    bool mUserSelected = false;
    IVemoTabbedWidgetPreferences *mPreferences = nullptr;
    QString mPreferencesKey;
    QStringList mSelectionOrder;
    QStringList mSortOrder;
};
