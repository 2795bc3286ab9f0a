#include "edit/navigator/ELNavigator.h"
#include "edit/navigator/ELNavigatorCtrlr.h"

#include "platform/widgets/ZNCoreView.h"
#include "platform/widgets/ZNCoreViewControllerNav.h"

#include <QtWidgets/QWidget>
#include <gtest/gtest.h>

namespace {

class NavigatorCtrlrTest : public ::testing::Test
{
protected:
    QWidget window;
    QWidget *panes = new QWidget(&window);
    ZNCoreViewController view;
    ZNCoreViewControllerNav navView;
};

TEST_F(NavigatorCtrlrTest, InitializeNeedsAllThreeAndRunsOnce)
{
    const struct
    {
        bool panes, view, nav;
    } missing[] = {{false, true, true}, {true, false, true}, {true, true, false}};
    for (const auto &c : missing) {
        ELNavigatorCtrlr ctrlr;
        EXPECT_EQ(ctrlr.initialize(c.panes ? panes : nullptr, c.view ? &view : nullptr, c.nav ? &navView : nullptr),
                  1026);
        EXPECT_EQ(ctrlr.navigator(), nullptr);
    }

    // A navigator needs a navigator controller, not just any view controller.
    ZNCoreViewController notANavigator;
    EXPECT_EQ(ELNavigatorCtrlr().initialize(panes, &view, &notANavigator), 1026);

    ELNavigatorCtrlr ctrlr;
    EXPECT_EQ(ctrlr.objectName(), QStringLiteral("mNavigatorCtrlr"));
    ASSERT_EQ(ctrlr.initialize(panes, &view, &navView), 0);
    ASSERT_NE(ctrlr.navigator(), nullptr);
    EXPECT_EQ(ctrlr.navigator()->parentWidget(), panes);
    // The navigator controller draws into the pane's view; the pane waits
    // for a module to enable it.
    EXPECT_EQ(navView.view(), ctrlr.navigator()->navigatorView());
    EXPECT_FALSE(ctrlr.isNavigatorEnabled());
    EXPECT_EQ(ctrlr.initialize(panes, &view, &navView), 1025);
}

TEST_F(NavigatorCtrlrTest, EachModuleShowsItsTabSet)
{
    enum Set { Browse, BrowseInfoOnly, Edit, Resize };
    const struct
    {
        Set set;
        int hostKind;
        bool snapshots;
        QStringList visible;
    } cases[] = {
        {Browse, 0, true, {"Nav", "Info", "Histogram"}},
        {BrowseInfoOnly, 0, true, {"Info"}},
        {Browse, 3, true, {"Nav", "Info", "Histogram"}},
        {Edit, 0, true, {"Nav", "Info", "Histogram", "History", "Snapshots"}},
        {Edit, 0, false, {"Nav", "Info", "Histogram", "History"}},
        {Edit, 1, true, {"Nav", "Histogram", "History", "Snapshots"}},
        {Edit, 2, true, {"Nav", "Info", "Histogram", "History", "Snapshots"}},
        {Resize, 0, true, {"Nav", "Info", "Histogram"}},
        {Resize, 5, true, {"Nav", "Histogram"}},
    };
    for (const auto &c : cases) {
        ELNavigatorCtrlr ctrlr;
        ASSERT_EQ(ctrlr.initialize(panes, &view, &navView), 0);
        ctrlr.setHostKind(c.hostKind);
        ctrlr.setSnapshotsOffered(c.snapshots);
        switch (c.set) {
        case Browse: ctrlr.showBrowseTabs(false); break;
        case BrowseInfoOnly: ctrlr.showBrowseTabs(true); break;
        case Edit: ctrlr.showEditTabs(); break;
        case Resize: ctrlr.showResizeTabs(); break;
        }
        QStringList visible;
        for (const QString &name : ELNavigator::tabNames()) {
            if (ctrlr.navigator()->isTabVisible(name))
                visible.append(name);
        }
        EXPECT_EQ(visible, c.visible) << int(c.set) << " host " << c.hostKind;
        EXPECT_TRUE(ctrlr.isNavigatorEnabled());
        // The selection always rests on a tab the module shows.
        EXPECT_TRUE(c.visible.contains(ctrlr.navigator()->selectedTabName()));
        delete ctrlr.navigator();
    }
}

TEST_F(NavigatorCtrlrTest, OnlyVisibleTabsCanBeSelected)
{
    ELNavigatorCtrlr ctrlr;
    ASSERT_EQ(ctrlr.initialize(panes, &view, &navView), 0);
    ctrlr.showEditTabs();
    EXPECT_TRUE(ctrlr.selectTab(QStringLiteral("History")));
    EXPECT_EQ(ctrlr.navigator()->selectedTabName(), QStringLiteral("History"));
    ctrlr.showBrowseTabs(false);
    EXPECT_NE(ctrlr.navigator()->selectedTabName(), QStringLiteral("History"));
    EXPECT_FALSE(ctrlr.selectTab(QStringLiteral("History")));
    EXPECT_FALSE(ctrlr.selectTab(QStringLiteral("Nonsense")));
}

TEST_F(NavigatorCtrlrTest, UserMetadataShowsOnlyInThePhotoSuite)
{
    ELNavigatorCtrlr ctrlr;
    ASSERT_EQ(ctrlr.initialize(panes, &view, &navView), 0);
    QWidget *metadata = ctrlr.navigator()->userMetadataWidgets();
    ctrlr.showUserMetadataWidgets(true);
    EXPECT_TRUE(metadata->isHidden());
    ctrlr.setPhotoSuite(true);
    ctrlr.showUserMetadataWidgets(true);
    EXPECT_FALSE(metadata->isHidden());
    ctrlr.hideUserMetadataWidgets();
    EXPECT_TRUE(metadata->isHidden());
}

TEST_F(NavigatorCtrlrTest, FoldingThePaneIsReported)
{
    ELNavigatorCtrlr ctrlr;
    ASSERT_EQ(ctrlr.initialize(panes, &view, &navView), 0);
    QList<bool> reported;
    QObject::connect(&ctrlr, &ELNavigatorCtrlr::expandedChanged, [&](bool expanded) { reported.append(expanded); });
    ctrlr.toggleExpanded();
    EXPECT_FALSE(ctrlr.isExpanded());
    ctrlr.toggleExpanded();
    EXPECT_EQ(reported, QList<bool>({false, true}));
}

} // namespace
