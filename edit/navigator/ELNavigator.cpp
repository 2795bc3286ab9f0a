#include "edit/navigator/ELNavigator.h"

#include "platform/widgets/VemoNavigatorLoupeControlsWidget.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabBar>

const QStringList &ELNavigator::tabNames()
{
    static const QStringList names = {QStringLiteral("Nav"), QStringLiteral("Info"), QStringLiteral("Histogram"),
                                      QStringLiteral("History"), QStringLiteral("Snapshots")};
    return names;
}

ELNavigator::ELNavigator(QWidget *parent)
    : QWidget(parent)
    , mHeader(new QTabBar(this))
    , mPages(new QStackedWidget(this))
    , mLoupe(new VemoNavigatorLoupeControlsWidget)
    , mUserMetadata(new QWidget)
{
    setObjectName(QStringLiteral("mNavigatorPane"));
    mHeader->setObjectName(QStringLiteral("mNavigatorTabbedWidget"));
    mHeader->setExpanding(false);
    mHeader->setDrawBase(false);
    mPages->setObjectName(QStringLiteral("mNavigatorPages"));
    mUserMetadata->setObjectName(QStringLiteral("mUserMetadataWidgets"));

    const QStringList labels = {tr("Nav"), tr("Info"), tr("Histogram"), tr("History"), tr("Snapshots")};
    for (const QString &name : tabNames()) {
        mHeader->addTab(labels.at(mHeader->count()));
        mHeader->setTabData(mHeader->count() - 1, name);
        QWidget *content = nullptr;
        if (name == QLatin1String("Nav")) {
            content = mLoupe;
        } else {
            content = new QWidget;
            auto *layout = new QVBoxLayout(content);
            layout->setContentsMargins(6, 6, 6, 6);
            if (name == QLatin1String("Info")) {
                auto *metadataLayout = new QVBoxLayout(mUserMetadata);
                metadataLayout->setContentsMargins(0, 0, 0, 0);
                metadataLayout->addWidget(new QLabel(tr("Title, caption and keywords"), mUserMetadata));
                layout->addWidget(mUserMetadata);
            }
            layout->addStretch(1);
        }
        content->setObjectName(name + QStringLiteral("Page"));
        mPages->addWidget(content);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(mHeader);
    layout->addWidget(mPages, 1);

    connect(mHeader, &QTabBar::currentChanged, this, [this](int index) {
        if (index < 0)
            return;
        mPages->setCurrentIndex(index);
        emit tabSelected(mHeader->tabData(index).toString());
    });
    // Clicking the selected tab folds the pane, as a pane header does.
    connect(mHeader, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0 && index == mHeader->currentIndex())
            setExpanded(!mExpanded);
        else if (!mExpanded)
            setExpanded(true);
    });
}

int ELNavigator::setUpLoupe(ZNCoreViewController *viewController, ZNCoreViewControllerNav *navController)
{
    return mLoupe->init(viewController, navController);
}

ZNCoreView *ELNavigator::navigatorView() const
{
    return mLoupe->navigatorView();
}

QWidget *ELNavigator::page(const QString &tabName) const
{
    const int index = tabIndex(tabName);
    return index < 0 ? nullptr : mPages->widget(index);
}

int ELNavigator::tabIndex(const QString &tabName) const
{
    return int(tabNames().indexOf(tabName));
}

bool ELNavigator::selectTab(const QString &tabName)
{
    const int index = tabIndex(tabName);
    if (index < 0 || !mHeader->isTabVisible(index))
        return false;
    mHeader->setCurrentIndex(index);
    return true;
}

QString ELNavigator::selectedTabName() const
{
    const int index = mHeader->currentIndex();
    return index < 0 ? QString() : mHeader->tabData(index).toString();
}

void ELNavigator::setTabVisible(const QString &tabName, bool visible)
{
    const int index = tabIndex(tabName);
    if (index < 0)
        return;
    mHeader->setTabVisible(index, visible);
    // A hidden tab cannot stay selected: the first visible one takes over.
    if (!visible && mHeader->currentIndex() == index) {
        for (int i = 0; i < mHeader->count(); ++i) {
            if (mHeader->isTabVisible(i)) {
                mHeader->setCurrentIndex(i);
                break;
            }
        }
    }
}

bool ELNavigator::isTabVisible(const QString &tabName) const
{
    const int index = tabIndex(tabName);
    return index >= 0 && mHeader->isTabVisible(index);
}

void ELNavigator::setTabsEnabled(bool enabled)
{
    for (int i = 0; i < mHeader->count(); ++i)
        mHeader->setTabEnabled(i, enabled);
}

void ELNavigator::setExpanded(bool expanded)
{
    if (expanded == mExpanded)
        return;
    mExpanded = expanded;
    mPages->setVisible(expanded);
    emit expandedChanged(expanded);
}
