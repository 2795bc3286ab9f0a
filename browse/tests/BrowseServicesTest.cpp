#include "browse/plugin/BRPlugin.h"
#include "browse/services/ELBrowseServices.h"
#include "browse/sources/ELSourcesModel.h"
#include "browse/utils/BRBrowserTheme.h"
#include "browse/utils/BRUtils.h"
#include "browse/views/BRDetailViewCache.h"
#include "platform/tyl/ELPluginDeactivateInfo.h"
#include "platform/tyl/TYLRunInfo.h"
#include "platform/tyl/ZNBookmark.h"

#include <QtCore/QSize>
#include <QtGui/QImage>
#include <QtGui/QUndoStack>

#include <gtest/gtest.h>

namespace {

template <typename T>
struct Held {
    T *p;
    explicit Held(T *object) : p(object) {}
    ~Held()
    {
        if (p)
            p->Release();
    }
};

} // namespace

// This edition never starts the browse module: every query of the host's
// browse services must be safe and answer "nothing".
TEST(ELBrowseServices, WithoutBrowseModuleAnswersNothing)
{
    ASSERT_EQ(BRPlugin::sharedInstance()->browseController(), nullptr);
    Held<ELBrowseServices> services(new ELBrowseServices);
    const ZNExploreKey key(QByteArray("photo-1"));

    EXPECT_FALSE(services.p->gridContainsKey(key));
    EXPECT_FALSE(services.p->isInNestedFolderOfView(key));
    services.p->selectItem(key);
    EXPECT_FALSE(services.p->mostSelectedKey().isValid());

    QImage *image = reinterpret_cast<QImage *>(0x1);
    EXPECT_EQ(services.p->readCachedPreview(key, 100, 100, image), 0);
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(services.p->readCachedPreview(ZNExploreKey(), 100, 100, image), 1005);

    QString text;
    const QImage rendering(4, 4, QImage::Format_RGB32);
    EXPECT_EQ(services.p->storePreviewForGuid(QString(), &rendering, QString(), text), 1005);
    EXPECT_EQ(services.p->storePreviewForGuid(QStringLiteral("guid"), nullptr, QString(), text), 1005);
    EXPECT_EQ(services.p->storePreviewForGuid(QStringLiteral("guid"), &rendering, QString(), text), 0);
}

TEST(ELBrowseServices, SidecarAnswerIsKeptUntilReplaced)
{
    Held<ELBrowseServices> services(new ELBrowseServices);
    bool useLocal = true, useSidecar = true;
    services.p->sidecarConflictChoice(useLocal, useSidecar);
    EXPECT_FALSE(useLocal);
    EXPECT_FALSE(useSidecar);

    services.p->setSidecarConflictChoice(false, true);
    services.p->sidecarConflictChoice(useLocal, useSidecar);
    EXPECT_FALSE(useLocal);
    EXPECT_TRUE(useSidecar);
}

TEST(ELBrowseServices, PreviewFitSizeIsTheBigPreview)
{
    Held<ELBrowseServices> services(new ELBrowseServices);
    QSize size(1, 1);
    ELBrowseServices::setFitSizesFunction(nullptr);
    services.p->previewFitSize(size);
    EXPECT_TRUE(size.isEmpty());

    ELBrowseServices::setFitSizesFunction([](QSize &preview, QSize &big) {
        preview = QSize(400, 400);
        big = QSize(832, 856);
    });
    services.p->previewFitSize(size);
    EXPECT_EQ(size, QSize(832, 856));
    ELBrowseServices::setFitSizesFunction(nullptr);
}

// The browse undo stack keeps a single command.
TEST(BRPlugin, UndoStackKeepsOneCommand)
{
    BRPlugin *plugin = BRPlugin::sharedInstance();
    plugin->clearUndoStack();
    plugin->pushUndoCommand(new QUndoCommand(QStringLiteral("first")));
    plugin->pushUndoCommand(new QUndoCommand(QStringLiteral("second")));
    EXPECT_EQ(plugin->undoStack()->count(), 1);
    EXPECT_EQ(plugin->undoStack()->undoText(), QStringLiteral("second"));
    plugin->clearUndoStack();
}

// Its commands act on the grid: leaving the module drops them.
TEST(BRPlugin, LeavingTheModuleEmptiesItsUndoStack)
{
    BRPlugin *plugin = BRPlugin::sharedInstance();
    TYLRunInfo run;
    ELPluginDeactivateInfo info;
    ASSERT_EQ(plugin->activate(run), 0);
    plugin->pushUndoCommand(new QUndoCommand(QStringLiteral("rating")));
    ASSERT_EQ(plugin->deactivate(run, info), 0);
    EXPECT_FALSE(plugin->isActive());
    EXPECT_EQ(plugin->undoStack()->count(), 0);
}

TEST(BRUtils, DefaultThemeFollowsTheGridCellStyle)
{
    struct Case {
        QVariant cellStyle;
        int fitting;
    } cases[] = {{QVariant(), BRBrowserTheme::kFit}, {1, BRBrowserTheme::kFill}, {0, BRBrowserTheme::kFit},
                 {2, BRBrowserTheme::kFit}};
    for (const Case &c : cases) {
        BRUtils::setSettingsReader([&c](const QString &key, const QVariant &def) {
            if (key == QLatin1String("BrowseGridCellStyle") && c.cellStyle.isValid())
                return c.cellStyle;
            if (key == QLatin1String("ThumbViewThemeLastStyle"))
                return QVariant(QStringLiteral("Dark Large"));
            return def;
        });
        BRBrowserTheme *theme = reinterpret_cast<BRBrowserTheme *>(0x1);
        ASSERT_EQ(BRUtils::browserThemeCopy(theme), 0);
        Held<BRBrowserTheme> held(theme);
        ASSERT_NE(theme, nullptr);
        EXPECT_EQ(theme->fitting(), c.fitting) << c.cellStyle.toInt();
        EXPECT_EQ(theme->bottomCaptionShowMode(), BRBrowserTheme::kCaptionAlways);
        EXPECT_TRUE(theme->cellTheme().showCaption);
        EXPECT_EQ(theme->GetRefCount(), 1);
    }
    BRUtils::setSettingsReader(nullptr);
}

// On this system every folder is reachable already, so no stored bookmark
// may be checked out (each check-out would have to be checked in again).
TEST(ELSourcesModel, ReachableFolderLeavesItsBookmarkAlone)
{
    ZNBookmark *made = nullptr;
    ASSERT_EQ(ZNBookmark::create(QStringLiteral("/photos/Dropbox"), true, made), 0);
    Held<ZNBookmark> bookmark(made);
    int asked = 0;
    const auto provider = [&](const ZNQtPath &) {
        ++asked;
        return bookmark.p;
    };

    EXPECT_FALSE(ELSourcesModel::checkoutBookmark(ZNQtPath(), provider));
    EXPECT_FALSE(ELSourcesModel::checkoutBookmark(ZNQtPath(QStringLiteral("/photos/Dropbox"), true), provider));
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(bookmark.p->isCheckedOut());

    ELSourcesModel::BookmarkStore store;
    store.cloudFolder = [](const QString &client) {
        return client == QLatin1String("Dropbox") ? QStringLiteral("/photos/Dropbox") : QString();
    };
    store.cloudBookmark = [&](const QString &) {
        ++asked;
        return bookmark.p;
    };
    store.volumePaths = [] { return QStringList{QStringLiteral("/media/card")}; };
    store.volumeBookmark = [&](const QString &) {
        ++asked;
        return bookmark.p;
    };
    ELSourcesModel::setBookmarkStore(store);
    ELSourcesModel::checkoutPersistedBookmarks();
    ELSourcesModel::setBookmarkStore({});
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(bookmark.p->isCheckedOut());

    EXPECT_FALSE(ELSourcesModel::checkinBookmark(ZNQtPath(QStringLiteral("/photos"), true),
                                                 [](const ZNQtPath &) { return nullptr; }));
}

TEST(BRDetailViewCache, MemoryLimitIsKeptInWholeMegabytes)
{
    BRDetailViewCache *cache = BRDetailViewCache::sharedInstance();
    struct Case {
        int64_t bytes;
        int32_t megabytes;
    } cases[] = {{2147483648LL, 2048}, {2147483647LL, 2047}, {1048575, 0}, {0, 0}};
    for (const Case &c : cases) {
        cache->setMemoryLimit(c.bytes);
        EXPECT_EQ(cache->memoryLimitMB(), c.megabytes) << c.bytes;
    }
    cache->setDocCtrlrLimit(-1);
    EXPECT_EQ(cache->docCtrlrLimit(), 0);
    cache->setDocCtrlrLimit(2);
}
