#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

class QKeySequence;
class QStackedWidget;
class IVemoTabbedWidgetPreferences;
class QTabBar;

// A tab bar over a page stack where every tab is addressed by a fixed key
// rather than its (translated) title. A tab can be hidden without being
// removed; several tabs may share one page.
class VemoTabbedWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VemoTabbedWidget(QWidget *parent = nullptr);

    // 0 left-aligned tabs, 1 centred.
    void setTabAlignment(int alignment);
    int tabAlignment() const { return mAlignment; }

    // Appends a tab; the flags are kept for the callers that read them back.
    void addTab(const QString &key, const QString &title, QWidget *page, bool primary, const QKeySequence &shortcut,
                bool collapsible);
    void setTabVisible(const QString &key, bool visible);
    bool isTabVisible(const QString &key) const;
    QStringList keys() const;
    QWidget *page(const QString &key) const;
    QString selectedKey() const;
    void selectTab(const QString &key);
    // A collapsible tab that is clicked again while selected folds its page
    // away; the next click unfolds it.
    void setCollapsed(bool collapsed);
    bool isCollapsed() const { return mCollapsed; }
    // Where the widget keeps the order in which tabs were selected, under
    // its key; null keeps nothing. Selecting a tab records it.
    void setPreferences(IVemoTabbedWidgetPreferences *preferences, const QString &widgetKey);
    QStringList selectionOrder() const { return mSelectionOrder; }

signals:
    void tabCollapseDidChange(bool collapsed);
    void currentTabChanged(const QString &key);

private:
    int indexOf(const QString &key) const;
    void recordSelection(const QString &key);

    struct Tab
    {
        QString key;
        QWidget *page;
        bool primary;
        bool collapsible;
    };
    QList<Tab> mTabs;
    QTabBar *mBar;
    QStackedWidget *mStack;
    int mAlignment = 0;
    bool mCollapsed = false;
    IVemoTabbedWidgetPreferences *mPreferences = nullptr;
    QString mPreferencesKey;
    QStringList mSelectionOrder;
};
