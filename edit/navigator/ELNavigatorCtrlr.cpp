#include "edit/navigator/ELNavigatorCtrlr.h"

#include "edit/navigator/ELNavigator.h"
#include "platform/core/ZNLog.h"
#include "platform/widgets/ZNCoreView.h"
#include "platform/widgets/ZNCoreViewControllerNav.h"

#include <QtWidgets/QBoxLayout>

namespace {
constexpr int kNotOffered = 1025;
constexpr int kNoObject = 1026;
} // namespace

ELNavigatorCtrlr::ELNavigatorCtrlr(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("mNavigatorCtrlr"));
}

int ELNavigatorCtrlr::initialize(QWidget *navigatorPanes, ZNCoreViewController *viewController,
                                 QObject *navViewController)
{
    auto *navController = qobject_cast<ZNCoreViewControllerNav *>(navViewController);
    if (!navigatorPanes || !viewController || !navController) {
        ZNLogEvent(kNoObject, __FILE__, __LINE__);
        return kNoObject;
    }
    if (mNavigator) {
        ZNLogEvent(kNotOffered, __FILE__, __LINE__);
        return kNotOffered;
    }
    mPanes = navigatorPanes;
    mViewController = viewController;

    auto *navigator = new ELNavigator(navigatorPanes->window());
    mNavigator = navigator;
    QLayout *layout = navigatorPanes->layout();
    if (!layout) {
        layout = new QVBoxLayout(navigatorPanes);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(navigator);
    connect(navigator, &ELNavigator::expandedChanged, this, &ELNavigatorCtrlr::expandedChanged);

    if (const int result = navigator->setUpLoupe(viewController, navController)) {
        ZNLogEvent(result, __FILE__, __LINE__);
        return result;
    }

    // Modules enable the pane when they become active.
    navigator->setEnabled(false);
    return 0;
}

ELNavigator *ELNavigatorCtrlr::navigator() const
{
    return mNavigator;
}

ZNCoreViewController *ELNavigatorCtrlr::viewController() const
{
    return mViewController;
}

bool ELNavigatorCtrlr::infoHiddenByHost() const
{
    return mHostKind == 1 || mHostKind == 3 || mHostKind == 4 || mHostKind == 5;
}

void ELNavigatorCtrlr::setTabSet(bool nav, bool info, bool histogram, bool history, bool snapshots)
{
    setNavigatorEnabled(true);
    if (!mNavigator)
        return;
    // Show before hiding, so that the selection moves to a tab that stays.
    const bool visible[] = {nav, info, histogram, history, snapshots};
    const QStringList &names = ELNavigator::tabNames();
    for (int i = 0; i < names.size(); ++i) {
        if (visible[i])
            mNavigator->setTabVisible(names.at(i), true);
    }
    for (int i = 0; i < names.size(); ++i) {
        if (!visible[i])
            mNavigator->setTabVisible(names.at(i), false);
    }
}

void ELNavigatorCtrlr::showBrowseTabs(bool infoOnly)
{
    setTabSet(!infoOnly, true, !infoOnly, false, false);
}

void ELNavigatorCtrlr::showEditTabs()
{
    setTabSet(true, !infoHiddenByHost(), true, true, mSnapshotsOffered);
}

void ELNavigatorCtrlr::showResizeTabs()
{
    setTabSet(true, !infoHiddenByHost(), true, false, false);
}

bool ELNavigatorCtrlr::selectTab(const QString &tabName)
{
    return mNavigator && mNavigator->selectTab(tabName);
}

void ELNavigatorCtrlr::setNavigatorEnabled(bool enabled)
{
    if (!mNavigator)
        return;
    mNavigator->setEnabled(enabled);
    mNavigator->setTabsEnabled(enabled);
}

bool ELNavigatorCtrlr::isNavigatorEnabled() const
{
    return mNavigator && mNavigator->isEnabled();
}

void ELNavigatorCtrlr::toggleExpanded()
{
    if (mNavigator)
        mNavigator->setExpanded(!mNavigator->isExpanded());
}

bool ELNavigatorCtrlr::isExpanded() const
{
    return mNavigator && mNavigator->isExpanded();
}

void ELNavigatorCtrlr::showUserMetadataWidgets(bool show)
{
    if (mNavigator)
        mNavigator->userMetadataWidgets()->setVisible(show && mPhotoSuite);
}
