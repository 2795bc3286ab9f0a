#include "platform/widgets/VemoTabbedWidget.h"

#include "platform/widgets/IVemoTabbedWidgetPreferences.h"
#include "platform/widgets/VemoGlyphs.h"
#include "platform/widgets/VemoMenu.h"

#include <QtCore/QSignalBlocker>
#include <QtGui/QKeySequence>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

VemoTabbedWidget::VemoTabbedWidget(QWidget *parent)
    : QWidget(parent)
    , mBar(new QTabBar(this))
    , mOverflow(new QToolButton(this))
    , mStack(new QStackedWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *barRow = new QHBoxLayout;
    barRow->setContentsMargins(0, 0, 0, 0);
    barRow->setSpacing(0);
    barRow->addWidget(mBar);
    barRow->addWidget(mOverflow);
    layout->addLayout(barRow);
    layout->addWidget(mStack, 100);
    mBar->setDrawBase(false);
    mBar->setExpanding(false);
    mOverflow->setObjectName(QStringLiteral("tabOverflowButton"));
    mOverflow->setIcon(VemoGlyphIcon(VemoGlyph::More));
    mOverflow->setAutoRaise(true);
    mOverflow->setFocusPolicy(Qt::NoFocus);
    mOverflow->hide();
    connect(mOverflow, &QToolButton::clicked, this, &VemoTabbedWidget::showOverflowMenu);

    connect(mBar, &QTabBar::currentChanged, this, [this](int index) {
        if (index < 0 || index >= mTabs.size())
            return;
        mStack->setCurrentWidget(mTabs[index].page);
        mUserSelected = true;
        recordSelection(mTabs[index].key);
        emit tabSelected(mTabs[index].key);
        emit currentTabChanged(mTabs[index].key);
    });
    // A click on the tab already selected folds or unfolds the page; any
    // other tab unfolds it.
    connect(mBar, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0 && index < mTabs.size() && index == mBar->currentIndex() && collapsesOnReclick(index))
            setCollapsed(!mCollapsed);
        else if (mCollapsed)
            setCollapsed(false);
    });
}

VemoTabbedWidget::~VemoTabbedWidget() = default;

bool VemoTabbedWidget::collapsesOnReclick(int index) const
{
    switch (mCollapseMode) {
    case CollapseNever:
        return false;
    case CollapseAlways:
        return true;
    default:
        return mTabs[index].collapsible;
    }
}

void VemoTabbedWidget::setCollapseMode(int mode)
{
    mCollapseMode = mode;
    if (mode == CollapseNever)
        setCollapsed(false);
}

void VemoTabbedWidget::setCollapsed(bool collapsed)
{
    if (collapsed == mCollapsed)
        return;
    mCollapsed = collapsed;
    mStack->setVisible(!collapsed);
    updateGeometry();
    emit tabCollapseDidChange(collapsed);
}

void VemoTabbedWidget::setPreferences(IVemoTabbedWidgetPreferences *preferences)
{
    setPreferences(preferences, objectName());
}

void VemoTabbedWidget::setPreferences(IVemoTabbedWidgetPreferences *preferences, const QString &widgetKey)
{
    mPreferences = preferences;
    mPreferencesKey = widgetKey;
    mSelectionOrder.clear();
    mSortOrder.clear();
    if (!mPreferences)
        return;
    mPreferences->selectionOrder(mPreferencesKey, mSelectionOrder);
    mPreferences->sortOrder(mPreferencesKey, mSortOrder);
    QStringList hidden;
    if (mPreferences->userHidden(mPreferencesKey, hidden)) {
        for (int i = 0; i < mTabs.size(); ++i) {
            mTabs[i].userHidden = hidden.contains(mTabs[i].key);
            applyTabVisibility(i);
        }
    }
    selectInitialTab();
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
    // 1 is the library's own value for centred tabs; Qt flags work too.
    const bool centred = alignment == 1 || (alignment & Qt::AlignHCenter);
    auto *outer = static_cast<QVBoxLayout *>(layout());
    outer->setAlignment(outer->itemAt(0)->layout(), centred ? Qt::AlignHCenter : Qt::AlignLeft);
}

void VemoTabbedWidget::setTabStyle(int style)
{
    mTabStyle = style;
    // The compact style is for option areas inside a pane: tabs as small
    // as their text, in the pane's own background.
    mBar->setDocumentMode(style == 1);
    mBar->setUsesScrollButtons(style != 1);
    if (style == 1) {
        QFont small = mBar->font();
        small.setPointSizeF(std::max(7.0, small.pointSizeF() - 1));
        mBar->setFont(small);
    } else {
        mBar->setFont(font());
    }
}

void VemoTabbedWidget::setOverflowButtonVisible(bool visible)
{
    mOverflow->setVisible(visible);
}

bool VemoTabbedWidget::isOverflowButtonVisible() const
{
    return mOverflow->isVisibleTo(this);
}

void VemoTabbedWidget::showOverflowMenu()
{
    VemoMenu *menu = ZNWidgetsCreateStyledMenu(QString(), this);
    for (const Tab &tab : std::as_const(mTabs)) {
        if (!tab.visible)
            continue;
        QAction *action = menu->addAction(mBar->tabText(indexOf(tab.key)));
        action->setCheckable(true);
        action->setChecked(!tab.userHidden);
        const QString key = tab.key;
        connect(action, &QAction::toggled, this, [this, key](bool shown) { setTabUserHidden(key, !shown); });
    }
    menu->exec(mOverflow->mapToGlobal(mOverflow->rect().bottomLeft()));
    menu->deleteLater();
}

void VemoTabbedWidget::addTab(const QString &key, const QString &title, QWidget *page, bool primary,
                              const QKeySequence &, bool collapsible)
{
    // A kept tab order places the tab among those already there.
    int at = int(mTabs.size());
    const int rank = mSortOrder.indexOf(key);
    if (rank >= 0) {
        for (int i = 0; i < mTabs.size(); ++i) {
            const int other = mSortOrder.indexOf(mTabs[i].key);
            if (other < 0 || other > rank) {
                at = i;
                break;
            }
        }
    }
    Tab tab{key, page, primary, collapsible};
    QStringList hidden;
    if (mPreferences && mPreferences->userHidden(mPreferencesKey, hidden))
        tab.userHidden = hidden.contains(key);
    mTabs.insert(at, tab);
    if (page && mStack->indexOf(page) < 0)
        mStack->addWidget(page);
    {
        // The bar selects the first tab by itself; the choice is made below.
        const QSignalBlocker blocker(mBar);
        mBar->insertTab(at, title);
    }
    applyTabVisibility(at);
    selectInitialTab();
}

void VemoTabbedWidget::selectInitialTab()
{
    if (mTabs.isEmpty() || mUserSelected)
        return;
    // The tab the user chose last, then the first primary tab, then the
    // first tab.
    QString choice;
    for (const QString &key : std::as_const(mSelectionOrder)) {
        const int index = indexOf(key);
        if (index >= 0 && mTabs[index].visible && !mTabs[index].userHidden) {
            choice = key;
            break;
        }
    }
    if (choice.isEmpty())
        for (const Tab &tab : std::as_const(mTabs))
            if (tab.primary) {
                choice = tab.key;
                break;
            }
    if (choice.isEmpty())
        choice = mTabs.first().key;
    const int index = indexOf(choice);
    if (index == mBar->currentIndex()) {
        mStack->setCurrentWidget(mTabs[index].page);
        return;
    }
    const QSignalBlocker blocker(mBar);
    mBar->setCurrentIndex(index);
    mStack->setCurrentWidget(mTabs[index].page);
}

int VemoTabbedWidget::indexOf(const QString &key) const
{
    for (int i = 0; i < mTabs.size(); ++i)
        if (mTabs[i].key == key)
            return i;
    return -1;
}

void VemoTabbedWidget::applyTabVisibility(int index)
{
    mBar->setTabVisible(index, mTabs[index].visible && !mTabs[index].userHidden);
}

void VemoTabbedWidget::setTabVisible(const QString &key, bool visible)
{
    const int index = indexOf(key);
    if (index < 0)
        return;
    mTabs[index].visible = visible;
    applyTabVisibility(index);
}

bool VemoTabbedWidget::isTabVisible(const QString &key) const
{
    const int index = indexOf(key);
    return index >= 0 && mBar->isTabVisible(index);
}

void VemoTabbedWidget::setTabUserHidden(const QString &key, bool hidden)
{
    const int index = indexOf(key);
    if (index < 0 || mTabs[index].userHidden == hidden)
        return;
    mTabs[index].userHidden = hidden;
    applyTabVisibility(index);
    storeUserHidden();
}

bool VemoTabbedWidget::isTabUserHidden(const QString &key) const
{
    const int index = indexOf(key);
    return index >= 0 && mTabs[index].userHidden;
}

void VemoTabbedWidget::storeUserHidden()
{
    if (!mPreferences)
        return;
    QStringList hidden;
    for (const Tab &tab : std::as_const(mTabs))
        if (tab.userHidden)
            hidden.append(tab.key);
    mPreferences->setUserHidden(mPreferencesKey, hidden);
}

void VemoTabbedWidget::setTabTitle(const QString &key, const QString &title)
{
    const int index = indexOf(key);
    if (index >= 0)
        mBar->setTabText(index, title);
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
    if (index < 0)
        return;
    mUserSelected = true;
    mBar->setCurrentIndex(index);
}
