#include "platform/widgets/VemoTabbedWidget.h"

#include "platform/widgets/IVemoTabbedWidgetPreferences.h"

#include <QtGui/QKeySequence>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QVBoxLayout>

VemoTabbedWidget::VemoTabbedWidget(QWidget *parent)
    : QWidget(parent)
    , mBar(new QTabBar(this))
    , mStack(new QStackedWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(mBar);
    layout->addWidget(mStack, 100);
    mBar->setDrawBase(false);
    mBar->setExpanding(false);
    connect(mBar, &QTabBar::currentChanged, this, [this](int index) {
        if (index < 0 || index >= mTabs.size())
            return;
        mStack->setCurrentWidget(mTabs[index].page);
        recordSelection(mTabs[index].key);
        emit currentTabChanged(mTabs[index].key);
    });
    // A click on the tab already selected folds or unfolds the page.
    connect(mBar, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0 && index < mTabs.size() && index == mBar->currentIndex() && mTabs[index].collapsible)
            setCollapsed(!mCollapsed);
        else if (mCollapsed)
            setCollapsed(false);
    });
}

void VemoTabbedWidget::setCollapsed(bool collapsed)
{
    if (collapsed == mCollapsed)
        return;
    mCollapsed = collapsed;
    mStack->setVisible(!collapsed);
    emit tabCollapseDidChange(collapsed);
}

void VemoTabbedWidget::setPreferences(IVemoTabbedWidgetPreferences *preferences, const QString &widgetKey)
{
    mPreferences = preferences;
    mPreferencesKey = widgetKey;
    mSelectionOrder.clear();
    if (mPreferences)
        mPreferences->selectionOrder(mPreferencesKey, mSelectionOrder);
}

void VemoTabbedWidget::recordSelection(const QString &key)
{
    mSelectionOrder.removeAll(key);
    mSelectionOrder.prepend(key);
    if (mPreferences)
        mPreferences->setSelectionOrder(mPreferencesKey, mSelectionOrder);
}

void VemoTabbedWidget::setTabAlignment(int alignment)
{
    mAlignment = alignment;
    if (auto *layout = qobject_cast<QVBoxLayout *>(this->layout()))
        layout->setAlignment(mBar, alignment == 1 ? Qt::AlignHCenter : Qt::AlignLeft);
}

void VemoTabbedWidget::addTab(const QString &key, const QString &title, QWidget *page, bool primary,
                              const QKeySequence &, bool collapsible)
{
    mTabs.append(Tab{key, page, primary, collapsible});
    if (page && mStack->indexOf(page) < 0)
        mStack->addWidget(page);
    mBar->addTab(title);
}

int VemoTabbedWidget::indexOf(const QString &key) const
{
    for (int i = 0; i < mTabs.size(); ++i)
        if (mTabs[i].key == key)
            return i;
    return -1;
}

void VemoTabbedWidget::setTabVisible(const QString &key, bool visible)
{
    const int index = indexOf(key);
    if (index >= 0)
        mBar->setTabVisible(index, visible);
}

bool VemoTabbedWidget::isTabVisible(const QString &key) const
{
    const int index = indexOf(key);
    return index >= 0 && mBar->isTabVisible(index);
}

QStringList VemoTabbedWidget::keys() const
{
    QStringList result;
    for (const Tab &tab : mTabs)
        result.append(tab.key);
    return result;
}

QWidget *VemoTabbedWidget::page(const QString &key) const
{
    const int index = indexOf(key);
    return index >= 0 ? mTabs[index].page : nullptr;
}

QString VemoTabbedWidget::selectedKey() const
{
    const int index = mBar->currentIndex();
    return index >= 0 && index < mTabs.size() ? mTabs[index].key : QString();
}

void VemoTabbedWidget::selectTab(const QString &key)
{
    const int index = indexOf(key);
    if (index >= 0)
        mBar->setCurrentIndex(index);
}
