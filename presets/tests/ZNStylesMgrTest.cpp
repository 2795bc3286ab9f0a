#include "platform/qtcore/services/IZNStyleMgrDelegate.h"
#include "platform/qtcore/services/ZNStyleMgrSetupInfo.h"
#include "presets/styles/ZNStylesMgr.h"

#include <QtGui/QAction>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

namespace {

struct FakeDelegate : IZNStyleMgrDelegate {
    QString current;
    QString currentStyleID() const override { return current; }
    void setCurrentStyleID(const QString &uuid) override { current = uuid; }
    int currentStyleData(CFDataRef &data) override
    {
        data = nullptr;
        return 1006;
    }
    bool matchesStyleData(CFDataRef) const override { return true; }
    void styleDataApplied(CFDataRef) override {}
    void styleStateChanged(const QString &, const QString &, bool) override {}
    QString defaultStyleID() const override { return QString(); }
};

// A manager whose category holds the given styles, so that the menu is
// built from them.
struct ListedStylesMgr : ZNStylesMgr {
    QList<ZNStyleEntry> listed;
    bool modified = false;
    int collectStyles(QList<ZNStyleEntry> &styles) override
    {
        styles.clear();
        for (const ZNStyleEntry &entry : std::as_const(listed))
            insertSorted(styles, entry);
        return 0;
    }
};

ZNStyleEntry style(const char *name, const char *uuid, int user)
{
    ZNStyleEntry entry;
    entry.name = QString::fromUtf8(name);
    entry.uuid = QString::fromUtf8(uuid);
    entry.user = user;
    return entry;
}

ZNStyleMgrSetupInfo info(const char *id, const char *name)
{
    ZNStyleMgrSetupInfo setup;
    setup.categoryID = QString::fromUtf8(id);
    setup.categoryName = QString::fromUtf8(name);
    setup.pluginID = "com.corvel.test";
    return setup;
}

// One line per entry: its text, [x] when checked, (off) when disabled;
// "--" for a separator.
QStringList describe(const QMenu &menu)
{
    QStringList lines;
    for (QAction *action : menu.actions()) {
        if (action->isSeparator()) {
            lines << QStringLiteral("--");
            continue;
        }
        QString line = action->text();
        if (action->isChecked())
            line += QStringLiteral(" [x]");
        if (!action->isEnabled())
            line += QStringLiteral(" (off)");
        lines << line;
    }
    return lines;
}

} // namespace

TEST(ZNStylesMgr, SetupNeedsCategoryIdAndName)
{
    for (const ZNStyleMgrSetupInfo &bad : {info("", "Sharpening"), info("sharpening", "")}) {
        ZNStylesMgr manager;
        EXPECT_EQ(manager.setup(nullptr, bad), 1005);
        EXPECT_FALSE(manager.hasService());
    }
    ZNStylesMgr manager;
    EXPECT_EQ(manager.setup(nullptr, info("sharpening", "Sharpening")), 0);
}

TEST(ZNStylesMgr, MenuListsUserThenBuiltInStylesThenCommands)
{
    ListedStylesMgr manager;
    FakeDelegate client;
    client.current = QStringLiteral("uuid-b");
    ASSERT_EQ(manager.setup(&client, info("sharpening", "Sharpening")), 0);
    manager.listed = {style("b", "uuid-b", 1), style("Z", "uuid-z", 0), style("A", "uuid-a", 1)};

    QMenu menu;
    ASSERT_EQ(manager.fillStyleMenu(&menu), 0);
    EXPECT_EQ(describe(menu), (QStringList{"A", "b [x]", "--", "Z", "--", "Update Style With Current Settings (off)",
                                           "Save New Style...", "Delete a Style..."}));
    EXPECT_EQ(menu.actions().first()->data().toString(), QStringLiteral("uuid-a"));
    EXPECT_TRUE(manager.isUpdateStyleCommand(menu.actions().at(5)->data().toString()));
    EXPECT_TRUE(manager.isSaveStyleCommand(menu.actions().at(6)->data().toString()));
    EXPECT_TRUE(manager.isDeleteStyleCommand(menu.actions().at(7)->data().toString()));
}

TEST(ZNStylesMgr, WithoutUserStylesNothingCanBeDeleted)
{
    ListedStylesMgr manager;
    ASSERT_EQ(manager.setup(nullptr, info("sharpening", "Sharpening")), 0);
    manager.listed = {style("Strong", "uuid-s", 0)};
    QMenu menu;
    // A menu is rebuilt from scratch each time.
    ASSERT_EQ(manager.fillStyleMenu(&menu), 0);
    ASSERT_EQ(manager.fillStyleMenu(&menu), 0);
    EXPECT_EQ(describe(menu), (QStringList{"Strong", "--", "Update Style With Current Settings (off)",
                                           "Save New Style...", "Delete a Style... (off)"}));
}

TEST(ZNStylesMgr, NamesSortNaturallyIgnoringCase)
{
    QList<ZNStyleEntry> sorted;
    for (const char *name : {"Style 10", "style 2", "Apple", "Style 1"})
        ZNStylesMgr::insertSorted(sorted, style(name, name, 1));
    ZNStylesMgr::insertSorted(sorted, style("Zebra", "builtin", 0));
    QStringList names;
    for (const ZNStyleEntry &entry : std::as_const(sorted))
        names << entry.name;
    EXPECT_EQ(names, (QStringList{"Zebra", "Apple", "Style 1", "style 2", "Style 10"}));
}

TEST(ZNStylesMgr, UpdateWithoutCurrentStyleDoesNothing)
{
    ZNStylesMgr manager;
    FakeDelegate client;
    ASSERT_EQ(manager.setup(&client, info("sharpening", "Sharpening")), 0);
    EXPECT_EQ(manager.doUpdateStyle(), 0);
    client.current = QStringLiteral("uuid-gone");
    EXPECT_EQ(manager.doUpdateStyle(), 0);
}
