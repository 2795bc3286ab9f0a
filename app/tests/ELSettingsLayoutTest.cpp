// Values with computed keys or values: splitter sizes per panel layout,
// side-panel flags per module, derived folders, held bookmarks and the
// quick-export compression codes.

#include "app/tests/ELSettingsFixture.h"

#include "app/modules/ELPluginMgr.h"
#include "files/emitter/ELEmitter.h"
#include "platform/qtcore/ZNQtPathUtils.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/tyl/ZNBookmark.h"

#include <QtCore/QDir>

namespace {

// Two modules and the resize module with its two personalities; the test's
// module is active, or none.
class SettingsLayout : public ELSettingsFixture
{
protected:
    void SetUp() override
    {
        ELSettingsFixture::SetUp();
        ELPluginMgr *manager = ELPluginMgr::sharedInstance();
        manager->clear();
        manager->addPlugin({"module.develop", QStringLiteral("Develop"), {}});
        manager->addPlugin({ZNNDService::kZNTYLPluginIDResize,
                            QStringLiteral("Resize"),
                            {{ZNNDService::kZNTYLPluginIDResize, QStringLiteral("Resize")},
                             {ZNNDService::kZNTYLPluginIDRestore, QStringLiteral("Restore")},
                             {"resize.batch", QStringLiteral("Batch")}}});
        manager->addPlugin({"module.effects", QStringLiteral("Effects"), {}});
        ASSERT_EQ(manager->activatePlugin("module.develop"), 0);

        connections.append(QObject::connect(ELEmitter::sharedInstance(), &ELEmitter::leftSidePanelExpanded,
                                            [this](bool expanded) { leftSignals.append(expanded); }));
        connections.append(QObject::connect(ELEmitter::sharedInstance(), &ELEmitter::rightSidePanelExpanded,
                                            [this](bool expanded) { rightSignals.append(expanded); }));
    }
    void TearDown() override
    {
        for (const QMetaObject::Connection &connection : connections)
            QObject::disconnect(connection);
        ELPluginMgr::sharedInstance()->clear();
    }

    QList<QMetaObject::Connection> connections;
    QList<bool> leftSignals;
    QList<bool> rightSignals;
};

TEST_F(SettingsLayout, MainSplitterKeyFollowsTheSidePanels)
{
    ELSettings *s = open();
    EXPECT_EQ(s->mainSplitterKey(), "SplitterSizes-Both");
    EXPECT_EQ(s->mainSplitterSizes(), QList<int>({320, 392, 312}));

    struct Case {
        QList<int> sizes;
        bool left;
        bool right;
        const char *key;
    };
    const Case cases[] = {
        {{0, 900, 300}, false, true, "SplitterSizes-Right"},
        {{250, 900, 0}, true, false, "SplitterSizes-Left"},
        {{0, 1200, 0}, false, false, "SplitterSizes-None"},
        {{280, 700, 310}, true, true, "SplitterSizes-Both"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        leftSignals.clear();
        rightSignals.clear();
        s->setMainSplitterSizes(c.sizes);
        EXPECT_EQ(s->value("Develop/LeftSidePanelExpanded").toBool(), c.left);
        EXPECT_EQ(s->value("Develop/RightSidePanelExpanded").toBool(), c.right);
        EXPECT_EQ(leftSignals, QList<bool>{c.left});
        EXPECT_EQ(rightSignals, QList<bool>{c.right});
        EXPECT_EQ(s->mainSplitterKey(), QLatin1String(c.key));
        QStringList texts;
        for (int size : c.sizes)
            texts.append(QString::number(size));
        EXPECT_EQ(s->value(QLatin1String(c.key)).toStringList(), texts);
        EXPECT_EQ(s->mainSplitterSizes(), c.sizes);
    }

    // Anything but three sizes stores nothing and changes no flag.
    leftSignals.clear();
    for (const QList<int> &wrong : {QList<int>{}, QList<int>{0, 500}, QList<int>{0, 1, 2, 3}})
        s->setMainSplitterSizes(wrong);
    EXPECT_TRUE(leftSignals.isEmpty());
    EXPECT_EQ(s->mainSplitterSizes(), QList<int>({280, 700, 310}));

    // Text that is no number reads 0.
    s->setValue("SplitterSizes-Both", QStringList({"280", "wide", "310"}));
    EXPECT_EQ(s->mainSplitterSizes(), QList<int>({280, 0, 310}));
}

TEST_F(SettingsLayout, FilmstripSplitter)
{
    ELSettings *s = open();
    EXPECT_EQ(s->filmstripSplitterKey(), "SplitterSizes-Filmstrip-Closed");
    EXPECT_EQ(s->filmstripSplitterSizes(), QList<int>({600, 0}));

    s->setFilmstripExpanded(true);
    EXPECT_EQ(s->filmstripSplitterSizes(), QList<int>({600, 160}));
    s->setFilmstripSplitterSizes({700, 120});
    EXPECT_TRUE(s->filmstripExpanded());
    EXPECT_EQ(s->value("SplitterSizes-Filmstrip-Open").toStringList(), QStringList({"700", "120"}));

    // Dragged shut: the filmstrip counts as closed.
    s->setFilmstripSplitterSizes({700, 0});
    EXPECT_FALSE(s->filmstripExpanded());
    EXPECT_EQ(s->value("SplitterSizes-Filmstrip-Closed").toStringList(), QStringList({"700", "0"}));
    EXPECT_EQ(s->value("SplitterSizes-Filmstrip-Open").toStringList(), QStringList({"700", "120"}));

    // Never opened here, and nothing stored for a wrong count.
    s->setFilmstripSplitterSizes({500, 200});
    EXPECT_FALSE(s->filmstripExpanded());
    s->setFilmstripSplitterSizes({900});
    s->setFilmstripSplitterSizes({900, 1, 2});
    EXPECT_EQ(s->filmstripSplitterSizes(), QList<int>({500, 200}));
}

TEST_F(SettingsLayout, SidePanelFlagsBelongToTheActiveModule)
{
    ELSettings *s = open();
    ELPluginMgr *manager = ELPluginMgr::sharedInstance();
    s->setLeftSidePanelExpanded(false);
    EXPECT_FALSE(s->leftSidePanelExpanded());

    ASSERT_EQ(manager->activatePlugin("module.effects"), 0);
    EXPECT_EQ(s->currentModuleGroup(), "Effects");
    EXPECT_TRUE(s->leftSidePanelExpanded());
    EXPECT_EQ(s->mainSplitterKey(), "SplitterSizes-Both");

    struct Case {
        std::string module;
        std::string personality;
        const char *group;
    };
    const Case cases[] = {
        {ZNNDService::kZNTYLPluginIDResize, ZNNDService::kZNTYLPluginIDRestore, "Restore"},
        {ZNNDService::kZNTYLPluginIDResize, ZNNDService::kZNTYLPluginIDResize, "Resize"},
        {ZNNDService::kZNTYLPluginIDResize, "resize.batch", "Resize"},
        {"module.develop", std::string(), "Develop"},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(manager->activatePlugin(c.module, c.personality), 0);
        EXPECT_EQ(s->currentModuleGroup(), QLatin1String(c.group)) << c.personality;
    }
    EXPECT_EQ(manager->activatePlugin("module.missing"), 1006);
    EXPECT_EQ(manager->activePluginID(), "module.develop");

    // Without a module the flags live under a group of their own.
    manager->deactivatePlugin();
    EXPECT_EQ(s->currentModuleGroup(), QString(3, QLatin1Char('?')));
    s->setRightSidePanelExpanded(false);
    EXPECT_TRUE(s->contains(QString(3, QLatin1Char('?')) + QStringLiteral("/RightSidePanelExpanded")));
    EXPECT_EQ(rightSignals, QList<bool>{false});
}

TEST_F(SettingsLayout, DerivedFolders)
{
    ELSettings *s = open();
    s->setLastOpenPath(ZNQtPath(QStringLiteral("/photos/2024/beach.jpg"), false));
    EXPECT_EQ(s->lastOpenFolder(), ZNQtPath(QStringLiteral("/photos/2024"), true));
    s->setLastOpenPath(ZNQtPath(QStringLiteral("/photos/2024"), true));
    EXPECT_EQ(s->lastOpenFolder().path(), "/photos/2024");

    EXPECT_TRUE(s->defaultBrowseCacheLocation().path().endsWith(QLatin1String("/ExactoBrowseCache")));
    EXPECT_TRUE(s->defaultBrowseCacheLocation().startsWith(ZNQtPathUtils::getUserAppDataPath()));

    // The stored photo folder counts only while it exists.
    s->setBrowseDefaultPhotoLocation(ZNQtPath(dir.path(), true));
    EXPECT_EQ(s->browseDefaultPhotoLocation().path(), ZNQtPath(dir.path()).path());
    EXPECT_EQ(s->defaultOutputFolder(), s->browseDefaultPhotoLocation());
    s->setBrowseDefaultPhotoLocation(ZNQtPath(dir.filePath(QStringLiteral("gone")), true));
    EXPECT_EQ(s->browseDefaultPhotoLocation(), ZNQtPathUtils::picturesPath());
}

TEST_F(SettingsLayout, BookmarkSettersKeepWhatTheyHold)
{
    ELSettings *s = open();
    ZNBookmark *plugins = nullptr;
    ASSERT_EQ(ZNBookmark::create(QStringLiteral("/opt/plugins"), true, plugins), 0);
    s->setPluginsPathBookmark(plugins);
    plugins->Release();
    ASSERT_EQ(plugins->GetRefCount(), 1);
    // The same bookmark again: still alive and held once.
    s->setPluginsPathBookmark(s->pluginsPathBookmark());
    EXPECT_EQ(s->pluginsPathBookmark(), plugins);
    EXPECT_EQ(plugins->GetRefCount(), 1);

    using Setter = void (ELSettings::*)(ZNBookmark *);
    using Getter = ZNBookmark *(ELSettings::*)() const;
    const QList<QPair<Setter, Getter>> pairs = {
        {&ELSettings::setDropboxPathBookmark, &ELSettings::dropboxPathBookmark},
        {&ELSettings::setGoogleDriveBookmark, &ELSettings::googleDriveBookmark},
        {&ELSettings::setOneDriveBookmark, &ELSettings::oneDriveBookmark},
        {&ELSettings::setMemoryCacheBookmark, &ELSettings::memoryCacheBookmark},
        {&ELSettings::setLastBrowsedPathBookmark, &ELSettings::lastBrowsedPathBookmark},
    };
    for (const auto &[set, get] : pairs) {
        ZNBookmark *folder = nullptr;
        ASSERT_EQ(ZNBookmark::create(QStringLiteral("/cloud"), true, folder), 0);
        (s->*set)(folder);
        EXPECT_EQ(folder->GetRefCount(), 2);
        (s->*set)(nullptr);
        EXPECT_EQ((s->*get)(), nullptr);
        EXPECT_EQ(folder->GetRefCount(), 1);
        folder->Release();
    }
}

TEST(SettingsCompression, TextsAndCodes)
{
    const QList<QPair<QString, int>> fromText = {
        {"lzw", 205}, {" LZW ", 205}, {"Zip", 204}, {"zip\n", 204}, {"none", 0}, {"jpeg", 0}, {"", 0},
    };
    for (const auto &[text, code] : fromText)
        EXPECT_EQ(ELSettings::compressionFromText(text), code) << text.toStdString();
    const QList<QPair<int, QString>> toText = {{204, "zip"}, {205, "lzw"}, {0, "none"}, {7, "none"}};
    for (const auto &[code, text] : toText)
        EXPECT_EQ(ELSettings::compressionToText(code), text) << code;
}

} // namespace
