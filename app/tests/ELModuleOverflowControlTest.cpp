// The "More" button's menu: its entries per edition and module buttons,
// what the active module's context shows, and what the entries do.

#include "app/modules/ELModuleOverflowControl.h"
#include "app/modules/ELPluginMgr.h"
#include "app/tests/ELGuiAppFixture.h"
#include "app/tests/ELSettingsFixture.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/tyl/ITYLModuleOverflowContext.h"

#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <set>

namespace {

using Control = ELModuleOverflowControl;

// Shows and enables the ids it is given; records the commands it runs.
class FakeContext : public ITYLModuleOverflowContext
{
public:
    void validateCommands(CommandStates &states) override
    {
        for (auto it = states.begin(); it != states.end(); ++it) {
            const bool on = visible.count(it.key()) > 0;
            it.value() = {on && !disabled.count(it.key()), on};
        }
    }
    void runCommand(int commandID) override { ran.append(commandID); }

    std::set<int> visible;
    std::set<int> disabled;
    QList<int> ran;
};

class OverflowMenu : public ELGuiAppFixture
{
protected:
    void SetUp() override
    {
        ELGuiAppFixture::SetUp();
        ELPluginMgr::sharedInstance()->clear();
        window = std::make_unique<QWidget>();
        button = new QToolButton(window.get());
    }
    void TearDown() override
    {
        control.reset();
        window.reset();
        ELPluginMgr::sharedInstance()->clear();
        ELGuiAppFixture::TearDown();
    }

    // A module with one button per (plug-in id, personality id).
    QList<QToolButton *> addModule(const char *pluginID,
                                   const QList<std::pair<const char *, const char *>> &buttons)
    {
        ELPluginMgr::PluginInfo info;
        info.id = pluginID;
        QList<QToolButton *> made;
        for (const auto &[buttonPlugin, personality] : buttons) {
            auto *moduleButton = new QToolButton(window.get());
            info.moduleButtons.append({moduleButton, buttonPlugin, personality});
            info.personalities.append({personality, QString()});
            made.append(moduleButton);
        }
        ELPluginMgr::sharedInstance()->addPlugin(info);
        return made;
    }

    void make() { control = std::make_unique<Control>(button); }

    // The menu in order: command ids, -1 for a separator, -2 for the Share
    // submenu.
    QList<int> layout() const
    {
        QList<int> ids;
        for (QAction *action : control->menu()->actions()) {
            if (action->isSeparator())
                ids.append(-1);
            else if (action->menu())
                ids.append(-2);
            else
                ids.append(action->data().toInt());
        }
        return ids;
    }
    // Visibility of the three separators, top to bottom.
    QList<bool> separators() const
    {
        QList<bool> shown;
        for (QAction *action : control->menu()->actions()) {
            if (action->isSeparator())
                shown.append(action->isVisible());
        }
        return shown;
    }

    std::unique_ptr<QWidget> window;
    QToolButton *button = nullptr;
    std::unique_ptr<Control> control;
};

TEST_F(OverflowMenu, EntriesPerEdition)
{
    const QList<int> commands = {-1, -1, 5, 6, 7, 8, 9, -1, 12, 13};
    struct Case {
        int product;
        bool share;
    };
    for (const Case c : {Case{18, false}, Case{1, true}}) {
        SCOPED_TRACE(c.product);
        ScopedProduct product(c.product);
        ASSERT_EQ(product.result, 0);
        make();
        EXPECT_EQ(control->menu(), button->menu());
        EXPECT_EQ(control->shareMenu() != nullptr, c.share);
        EXPECT_EQ(layout(), c.share ? commands + QList<int>{-2} : commands);
        EXPECT_EQ(control->commandAction(Control::kCommandPrint)->text(), QStringLiteral("Print"));
        control.reset();
        EXPECT_EQ(button->menu(), nullptr);
    }
}

TEST_F(OverflowMenu, ModuleEntriesFollowTheModuleButtons)
{
    addModule(ZNNDService::kZNTYLPluginIDProcess, {{ZNNDService::kZNTYLPluginIDProcess, ZNNDService::kZNTYLPluginIDDevelop},
                                                   {ZNNDService::kZNTYLPluginIDProcess, ZNNDService::kZNTYLPluginIDExactoEffects}});
    const QList<QToolButton *> resize =
        addModule(ZNNDService::kZNTYLPluginIDResize, {{ZNNDService::kZNTYLPluginIDResize, ZNNDService::kZNTYLPluginIDResize},
                                                      {ZNNDService::kZNTYLPluginIDResize, ZNNDService::kZNTYLPluginIDRestore}});
    // A button of another plug-in listed under a module matches nothing.
    addModule(ZNNDService::kZNTYLPluginIDHDR, {{ZNNDService::kZNTYLPluginIDProcess, ZNNDService::kZNTYLPluginIDLocalAdjustments}});
    make();
    // "Mendara" above "Scalora"; personas without a button are left out.
    EXPECT_EQ(layout(), (QList<int>{0, 4, -1, 11, 10, -1, 5, 6, 7, 8, 9, -1, 12, 13}));
    EXPECT_EQ(control->commandAction(Control::kCommandRestore)->text(), QStringLiteral("Mendara"));

    int resizeClicks = 0, restoreClicks = 0;
    QObject::connect(resize[0], &QToolButton::clicked, [&] { ++resizeClicks; });
    QObject::connect(resize[1], &QToolButton::clicked, [&] { ++restoreClicks; });
    control->commandAction(Control::kCommandRestore)->trigger();
    EXPECT_EQ(restoreClicks, 1);
    EXPECT_EQ(resizeClicks, 0);

    // An entry whose button is gone does nothing.
    delete resize[1];
    control->commandAction(Control::kCommandRestore)->trigger();
    EXPECT_EQ(restoreClicks, 1);
}

TEST_F(OverflowMenu, ContextDecidesEntriesSeparatorsAndButton)
{
    struct Case {
        const char *name;
        std::set<int> visible;
        QList<bool> separators;
        bool button;
    };
    addModule(ZNNDService::kZNTYLPluginIDProcess, {{ZNNDService::kZNTYLPluginIDProcess, ZNNDService::kZNTYLPluginIDDevelop}});
    addModule(ZNNDService::kZNTYLPluginIDResize, {{ZNNDService::kZNTYLPluginIDResize, ZNNDService::kZNTYLPluginIDResize}});
    const Case cases[] = {
        {"export only", {12}, {false, false, false}, true},
        {"personas and print", {0, 13}, {true, false, false}, true},
        {"personas and resize", {0, 10}, {true, false, false}, true},
        {"resize and merge", {10, 6}, {false, true, false}, true},
        {"merge and output", {7, 12}, {false, false, true}, true},
        {"everything", {0, 5, 10, 12}, {true, true, true}, true},
        {"nothing", {}, {false, false, false}, false},
    };
    make();
    window->show();
    FakeContext context;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        context.visible = c.visible;
        control->setContext(&context);
        EXPECT_EQ(separators(), c.separators);
        EXPECT_EQ(button->isVisible(), c.button);
        for (auto it : {0, 5, 6, 7, 10, 12, 13})
            EXPECT_EQ(control->commandAction(it)->isVisible(), c.visible.count(it) > 0) << it;
    }

    // The menu validates again each time it is about to open.
    context.visible = {5};
    context.disabled = {5};
    emit control->menu()->aboutToShow();
    EXPECT_TRUE(control->commandAction(5)->isVisible());
    EXPECT_FALSE(control->commandAction(5)->isEnabled());

    // Without a context everything goes, the button too.
    control->setContext(nullptr);
    EXPECT_FALSE(control->commandAction(5)->isVisible());
    EXPECT_FALSE(button->isVisible());
}

TEST_F(OverflowMenu, ShareSubmenuCountsAsOutput)
{
    ScopedProduct suite(1);
    make();
    window->show();
    FakeContext context;
    context.visible = {6};
    control->setContext(&context);
    EXPECT_EQ(separators(), (QList<bool>{false, false, true}));

    control->setShareEnabled(false);
    EXPECT_FALSE(control->shareMenu()->isEnabled());
    control->setShareEnabled(true);
    EXPECT_TRUE(control->shareMenu()->isEnabled());

    // The submenu alone does not keep the button.
    context.visible = {};
    control->setContext(&context);
    EXPECT_FALSE(button->isVisible());
}

TEST_F(OverflowMenu, CommandsGoToTheContext)
{
    make();
    FakeContext context;
    // Without a context a trigger does nothing.
    control->commandAction(Control::kCommandExport)->trigger();
    context.visible = {6, 12};
    control->setContext(&context);
    control->commandAction(Control::kCommandExport)->trigger();
    control->commandAction(Control::kCommandMergeToHDR)->trigger();
    EXPECT_EQ(context.ran, (QList<int>{12, 6}));
}

TEST_F(OverflowMenu, ButtonOnAToolbarIsHiddenThroughItsAction)
{
    auto *toolbar = new QToolBar(window.get());
    toolbar->addWidget(button);
    make();
    window->show();
    FakeContext context;
    context.visible = {12};
    // The toolbar applies its actions' visibility when it lays out.
    const auto buttonShownAfter = [&](ITYLModuleOverflowContext *set) {
        control->setContext(set);
        QCoreApplication::processEvents();
        return button->isVisible();
    };
    EXPECT_TRUE(buttonShownAfter(&context));
    EXPECT_FALSE(buttonShownAfter(nullptr));
    EXPECT_TRUE(buttonShownAfter(&context));
}

TEST_F(OverflowMenu, MenuOpensBesideTheButton)
{
    window->setGeometry(50, 50, 300, 300);
    button->setGeometry(10, 100, 40, 40);
    make();
    window->show();
    FakeContext context;
    context.visible = {12, 13};
    control->setContext(&context);
    control->menu()->popup(button->mapToGlobal(QPoint(0, button->height())));
    ASSERT_TRUE(waitFor([&] { return control->menu()->isVisible(); }));
    EXPECT_EQ(control->menu()->pos(), button->mapToGlobal(QPoint(button->width(), 0)));
    control->menu()->hide();
}

} // namespace
