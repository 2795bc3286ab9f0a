// The breadcrumb bar: its callbacks, the location menu built from the
// crumbs and the recent lists against a real catalog, and what choosing an
// entry does.

#include "app/settings/ELSettings.h"
#include "app/tests/ELGuiAppFixture.h"
#include "app/widgets/ELBreadcrumbBar.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/ZNQtPathUtils.h"
#include "platform/qtcore/services/ZNExploreParams.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/types/ZNExploreBaseItem.h"
#include "platform/qtcore/services/types/ZNExploreVersion.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtGui/QImage>
#include <QtWidgets/QMenu>

namespace {

class BreadcrumbBar : public ELGuiAppFixture
{
protected:
    void SetUp() override
    {
        ELGuiAppFixture::SetUp();
        ASSERT_TRUE(scratch.isValid());
        ASSERT_TRUE(QDir().mkpath(pathOf(QString())));
        settings = ELSettings::sharedInstance();
        ASSERT_NE(settings, nullptr);
        savedFolders = settings->recentContainerList();
        savedPhotos = settings->recentList2();
        ZNExploreParams params;
        params.setValue(ZNExploreParams::kDatastoreLocation, scratch.filePath(QStringLiteral("store")));
        ASSERT_EQ(ZNExploreService::initialize(params, 0, nullptr), 0);
        service = ZNExploreService::sharedInstance();
        bar = std::make_unique<ELBreadcrumbBar>();
    }
    void TearDown() override
    {
        bar.reset();
        ZNExploreService::shutdown();
        settings->setRecentContainerList(savedFolders);
        settings->setRecentList2(savedPhotos);
        ELGuiAppFixture::TearDown();
    }

    QString pathOf(const QString &relative) const { return scratch.filePath(QStringLiteral("photos/") + relative); }

    ZNExploreKey folder(const QString &relative)
    {
        EXPECT_TRUE(QDir().mkpath(pathOf(relative)));
        ZNExploreBaseItem *item = nullptr;
        EXPECT_EQ(service->discoverFolder(ZNQtPath(pathOf(relative), true), item), 0);
        return keyAndRelease(item);
    }
    ZNExploreKey photo(const QString &relative)
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        EXPECT_TRUE(image.save(pathOf(relative)));
        ZNExploreBaseItem *item = nullptr;
        EXPECT_EQ(service->discoverPhoto(ZNQtPath(pathOf(relative)), item), 0);
        return keyAndRelease(item);
    }
    ZNExploreKey version(const ZNExploreKey &photoKey)
    {
        auto *item = new ZNExploreVersion;
        item->setParent(photoKey);
        EXPECT_EQ(service->update(item, 0, QString()), 0);
        return keyAndRelease(item);
    }
    static ZNExploreKey keyAndRelease(ZNExploreBaseItem *item)
    {
        if (!item)
            return ZNExploreKey();
        const ZNExploreKey key = item->key();
        item->Release();
        return key;
    }

    struct Entry {
        QString text;
        ZNExploreKey key;
        bool operator==(const Entry &) const = default;
    };
    // The entries under a heading, up to the next separator.
    QList<Entry> section(QMenu *menu, const QString &heading) const
    {
        QList<Entry> entries;
        bool inside = false;
        for (QAction *action : menu->actions()) {
            if (action->isSeparator()) {
                inside = false;
            } else if (!action->data().isValid()) {
                inside = action->text() == heading;
            } else if (inside) {
                entries.append({action->text(), ZNExploreKey::fromVariant(action->data())});
            }
        }
        return entries;
    }
    QAction *entryFor(QMenu *menu, const ZNExploreKey &key) const
    {
        for (QAction *action : menu->actions()) {
            if (action->data().isValid() && ZNExploreKey::fromVariant(action->data()) == key)
                return action;
        }
        return nullptr;
    }

    QTemporaryDir scratch;
    ELSettings *settings = nullptr;
    QList<ZNExploreKey> savedFolders, savedPhotos;
    ZNExploreService *service = nullptr;
    std::unique_ptr<ELBreadcrumbBar> bar;
};

TEST_F(BreadcrumbBar, HasNoOptionsBarOfItsOwnInThisBuild)
{
    // The host then hides the place kept for the row; everything else works.
    EXPECT_EQ(bar->optionsBar(), nullptr);
}

TEST_F(BreadcrumbBar, FolderPathListsTheDeepestFolderFirst)
{
    const ZNExploreKey root = folder(QStringLiteral("root"));
    const ZNExploreKey a = folder(QStringLiteral("root/A"));
    const ZNExploreKey b = folder(QStringLiteral("root/A/B"));
    const ZNExploreKey shot = photo(QStringLiteral("root/A/B/shot.png"));
    bar->onBreadcrumbsChanged({{QStringLiteral("root"), root.toVariant()},
                               {QStringLiteral("no key"), QVariant()},
                               {QStringLiteral("A"), a.toVariant()},
                               {QStringLiteral("B"), b.toVariant()},
                               {QStringLiteral("shot"), shot.toVariant()}});
    std::unique_ptr<QMenu> menu(bar->createLocationMenu());
    EXPECT_EQ(section(menu.get(), QStringLiteral("Folder Path")),
              (QList<Entry>{{"B", b}, {"A", a}, {"root", root}}));
}

TEST_F(BreadcrumbBar, RecentFoldersSkipMissingAndNonFoldersAndStopAtFive)
{
    QList<ZNExploreKey> recent;
    QList<Entry> expected;
    const ZNExploreKey gone = folder(QStringLiteral("gone"));
    ASSERT_TRUE(QDir(pathOf(QStringLiteral("gone"))).removeRecursively());
    recent << gone << photo(QStringLiteral("not-a-folder.png"));
    for (int i = 0; i < 6; ++i) {
        const QString name = QStringLiteral("folder%1").arg(i);
        recent << folder(name);
        if (i < 5)
            expected.append({name, recent.last()});
    }
    settings->setRecentContainerList(recent);
    std::unique_ptr<QMenu> menu(bar->createLocationMenu());
    EXPECT_EQ(section(menu.get(), QStringLiteral("Recent Folders")), expected);
}

TEST_F(BreadcrumbBar, RecentFilesKeepVersionsOfMissingFilesAndStopAtFive)
{
    const ZNExploreKey lost = photo(QStringLiteral("lost.png"));
    const ZNExploreKey lostVersion = version(lost);
    ASSERT_TRUE(QFile::remove(pathOf(QStringLiteral("lost.png"))));
    QList<ZNExploreKey> recent = {lost, lostVersion, folder(QStringLiteral("a folder"))};
    QList<Entry> expected;
    for (int i = 0; i < 5; ++i) {
        const QString name = QStringLiteral("photo%1.png").arg(i);
        recent << photo(name);
        if (i < 4)
            expected.append({name, recent.last()});
    }
    settings->setRecentList2(recent);
    std::unique_ptr<QMenu> menu(bar->createLocationMenu());
    const QList<Entry> files = section(menu.get(), QStringLiteral("Recent Files"));
    ASSERT_EQ(files.size(), 5);
    // A version is titled with its own name, which may be empty.
    EXPECT_EQ(files[0].key, lostVersion);
    EXPECT_EQ(files.mid(1), expected);
}

TEST_F(BreadcrumbBar, ChoosingAnEntryCallsBackAndAnnounces)
{
    const ZNExploreKey place = folder(QStringLiteral("place"));
    const ZNExploreKey shot = photo(QStringLiteral("place/shot.png"));
    settings->setRecentContainerList({place});
    settings->setRecentList2({shot});

    struct Case {
        const char *name;
        bool withCallbacks;
    };
    for (const Case c : {Case{"callbacks", true}, Case{"no callbacks", false}}) {
        SCOPED_TRACE(c.name);
        QStringList events;
        bar = std::make_unique<ELBreadcrumbBar>();
        if (c.withCallbacks) {
            bar->setLocationCallback([&](const ZNExploreKey &key) { events << "location " + key.show(); });
            bar->setFileCallback([&](const ZNExploreKey &key) { events << "file " + key.show(); });
        }
        QObject::connect(bar.get(), &ELBreadcrumbBar::currentLocationChanged,
                         [&](const ZNExploreKey &key) { events << "locationChanged " + key.show(); });
        QObject::connect(bar.get(), &ELBreadcrumbBar::currentFilenameChanged,
                         [&](const ZNExploreKey &key) { events << "filenameChanged " + key.show(); });
        std::unique_ptr<QMenu> menu(bar->createLocationMenu());

        QAction *folderEntry = entryFor(menu.get(), place);
        ASSERT_NE(folderEntry, nullptr);
        folderEntry->trigger();
        QStringList expected;
        if (c.withCallbacks)
            expected << "location " + place.show();
        expected << "locationChanged " + place.show() << "filenameChanged " + ZNExploreKey().show();
        EXPECT_EQ(events, expected);

        events.clear();
        QAction *fileEntry = entryFor(menu.get(), shot);
        ASSERT_NE(fileEntry, nullptr);
        fileEntry->trigger();
        expected.clear();
        if (c.withCallbacks)
            expected << "file " + shot.show();
        expected << "filenameChanged " + shot.show();
        EXPECT_EQ(events, expected);
    }
}

TEST_F(BreadcrumbBar, CrumbsArrowsAndDesktopReachTheirCallbacks)
{
    // Without callbacks nothing happens.
    bar->onBreadcrumb(ZNExploreKey("f:1"));
    bar->onLeftArrow();
    bar->onRightArrow();
    bar->onDesktop();

    QList<ZNExploreKey> locations;
    QStringList arrows;
    bar->setLocationCallback([&](const ZNExploreKey &key) { locations << key; });
    bar->setLeftArrowCallback([&] { arrows << "left"; });
    bar->setRightArrowCallback([&] { arrows << "right"; });
    bar->onBreadcrumb(ZNExploreKey("f:1"));
    bar->onRightArrow();
    bar->onLeftArrow();
    EXPECT_EQ(arrows, (QStringList{"right", "left"}));

    ASSERT_EQ(ZNQtPathUtils::createFolder(ZNQtPathUtils::desktopPath()), 0);
    bar->onDesktop();
    ASSERT_EQ(locations.size(), 2);
    EXPECT_EQ(locations[0], ZNExploreKey("f:1"));
    ZNQtPath desktop;
    ASSERT_EQ(service->pathFromKey(locations[1], desktop), 0);
    EXPECT_EQ(QDir(desktop.path()).canonicalPath(), QDir(ZNQtPathUtils::desktopPath().path()).canonicalPath());
}

} // namespace
