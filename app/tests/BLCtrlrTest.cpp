// The start module's controller: which photos a list of paths stands for,
// where they go in each edition, what the standalone filmstrip is given,
// and which drops the start view takes.

#include "app/shell/ELUtils.h"
#include "app/startmodule/BLCtrlr.h"
#include "app/tests/ELGuiAppFixture.h"
#include "edit/standalone/ZNStandaloneEditFilmstripLeader.h"
#include "edit/standalone/ZNStandaloneEditItemController.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNPhotoLocationFactory.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/ZNExploreParams.h"
#include "platform/qtcore/services/ZNExploreResultView.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNImageCacheParams.h"
#include "platform/qtcore/services/ZNNDService.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>

#include <memory>

namespace {

const QString kSample = QStringLiteral(HD_SAMPLES_DIR "/olympus_pen_e-p3_iso1600.jpg");

// A controller that records where photos would go instead of opening them.
class RecordingCtrlr : public BLCtrlr
{
public:
    struct Route {
        QString target;  // a module id, or "switch" for several photos
        QStringList names;
        bool saveIntermediate = false;
        bool operator==(const Route &) const = default;
    };
    QList<Route> routes;

protected:
    void openInModule(ZNPhotoLocation *location, const char *moduleID, bool saveIntermediate) override
    {
        routes.append({QString::fromLatin1(moduleID), {location->path().fileName()}, saveIntermediate});
    }
    void switchWithPhotos(const QList<ZNPhotoLocation *> &locations) override
    {
        Route route{QStringLiteral("switch"), {}, false};
        for (ZNPhotoLocation *location : locations)
            route.names.append(location->path().fileName());
        routes.append(route);
    }
};

class BLCtrlrTest : public ELGuiAppFixture
{
protected:
    void SetUp() override
    {
        ELGuiAppFixture::SetUp();
        ASSERT_TRUE(mScratch.isValid());
        ASSERT_TRUE(QDir().mkpath(folder()));
    }
    void TearDown() override
    {
        mCtrlr.reset();
        ZNExploreService::shutdown();
        ELGuiAppFixture::TearDown();
    }

    QString folder() const { return mScratch.filePath(QStringLiteral("photos")); }
    QString put(const QString &name, const QString &source = kSample)
    {
        const QString target = QDir(folder()).filePath(name);
        QDir().mkpath(QFileInfo(target).path());
        if (source.isEmpty()) {
            QFile file(target);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("not a photo at all");
        } else {
            EXPECT_TRUE(QFile::copy(source, target)) << target.toStdString();
        }
        return target;
    }
    void startCatalog()
    {
        ZNExploreParams params;
        params.setValue(ZNExploreParams::kDatastoreLocation, mScratch.filePath(QStringLiteral("store")));
        ASSERT_EQ(ZNExploreService::initialize(params, 0, nullptr), 0);
    }
    RecordingCtrlr &ctrlr(const char *edition)
    {
        mCtrlr = std::make_unique<RecordingCtrlr>();
        mCtrlr->pluginID = QString::fromLatin1(edition);
        return *mCtrlr;
    }
    static QStringList names(const QStringList &paths)
    {
        QStringList result;
        for (const QString &path : paths)
            result.append(QFileInfo(path).fileName());
        return result;
    }

    QTemporaryDir mScratch;
    std::unique_ptr<RecordingCtrlr> mCtrlr;
};

TEST_F(BLCtrlrTest, FolderIsExpandedOneLevelByNameAndDirectPathsAreKept)
{
    put(QStringLiteral("b.JPG"));
    put(QStringLiteral("A.png"));
    put(QStringLiteral("notes.txt"), QString());
    put(QStringLiteral(".hidden.jpg"));
    put(QStringLiteral("sub/c.jpg"));
    ASSERT_TRUE(QFile::link(QDir(folder()).filePath(QStringLiteral("b.JPG")),
                            QDir(folder()).filePath(QStringLiteral("link.jpg"))));

    EXPECT_EQ(names(BLCtrlr::expandFolders({folder()})), (QStringList{"A.png", "b.JPG"}));
    // A file named directly is handed on whatever its type.
    const QString notes = QDir(folder()).filePath(QStringLiteral("notes.txt"));
    EXPECT_EQ(BLCtrlr::expandFolders({notes, folder()}).first(), notes);
}

TEST_F(BLCtrlrTest, EachEditionRoutesOneAndSeveralPhotos)
{
    const QString one = put(QStringLiteral("one.jpg"));
    const QString two = put(QStringLiteral("two.jpg"));
    using Route = RecordingCtrlr::Route;
    const QString sw = QStringLiteral("switch");
    struct Case {
        const char *edition;
        QList<Route> single;
        QList<Route> several;
    } cases[] = {
        {ZNNDService::kZNTYLPluginIDHushline, {{ZNNDService::kZNTYLPluginIDHushline, {"one.jpg"}, false}},
         {{sw, {"one.jpg", "two.jpg"}, false}}},
        {ZNNDService::kZNTYLPluginIDResize, {{ZNNDService::kZNTYLPluginIDResize, {"one.jpg"}, false}},
         {{sw, {"one.jpg", "two.jpg"}, false}}},
        {ZNNDService::kZNTYLPluginIDHDR, {{ZNNDService::kZNTYLPluginIDEmpty, {"one.jpg"}, true}}, {}},
        {ZNNDService::kZNTYLPluginIDExactoEffects, {{ZNNDService::kZNTYLPluginIDExactoEffects, {"one.jpg"}, true}}, {}},
        {ZNNDService::kZNTYLPluginIDExactoPortrait, {{ZNNDService::kZNTYLPluginIDExactoPortrait, {"one.jpg"}, false}},
         {}},
        {ZNNDService::kZNTYLPluginIDReplaceSky, {{ZNNDService::kZNTYLPluginIDReplaceSky, {"one.jpg"}, true}}, {}},
        {"com.example.other", {}, {}},
    };
    ZNPhotoLocation *first = nullptr;
    ZNPhotoLocation *second = nullptr;
    ASSERT_EQ(ZNPhotoLocationFactory::initialize(ZNQtPath(one), first), 0);
    ASSERT_EQ(ZNPhotoLocationFactory::initialize(ZNQtPath(two), second), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edition);
        RecordingCtrlr &start = ctrlr(c.edition);
        start.createStandaloneEditControllers();
        start.openLocations({first});
        EXPECT_EQ(start.routes, c.single);
        start.routes.clear();
        // Several photos start the HDR merge in that edition, a flow of
        // its own with dialogs; the others are checked here.
        if (QByteArray(c.edition) != ZNNDService::kZNTYLPluginIDHDR) {
            start.openLocations({first, second});
            EXPECT_EQ(start.routes, c.several);
        }
        start.routes.clear();
        start.openLocations({});
        EXPECT_TRUE(start.routes.isEmpty());
    }
    // Nothing opens in this edition before the strip that lists the photos
    // exists.
    RecordingCtrlr &early = ctrlr(ZNNDService::kZNTYLPluginIDHushline);
    early.openLocations({first});
    EXPECT_TRUE(early.routes.isEmpty());
    first->release();
    second->release();
}

TEST_F(BLCtrlrTest, OpenedPhotosFeedTheStandaloneStripInOrder)
{
    startCatalog();
    put(QStringLiteral("b.jpg"));
    put(QStringLiteral("a.jpg"));
    RecordingCtrlr &start = ctrlr(ZNNDService::kZNTYLPluginIDHushline);
    start.createStandaloneEditControllers();
    ASSERT_NE(start.standaloneItemController(), nullptr);
    ASSERT_NE(start.standaloneFilmstripLeader(), nullptr);

    start.openFiles({folder()});
    ZNExploreResultView *view = start.standaloneFilmstripLeader()->resultView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->count(), 2);
    EXPECT_EQ(view->pathForKey(view->keyAt(0)).fileName(), QStringLiteral("a.jpg"));
    EXPECT_EQ(view->pathForKey(view->keyAt(1)).fileName(), QStringLiteral("b.jpg"));
    EXPECT_EQ(start.routes, (QList<RecordingCtrlr::Route>{{"switch", {"a.jpg", "b.jpg"}, false}}));

    // A drop of something the catalog cannot take leaves the strip (and the
    // photo in the editor) as they were.
    start.routes.clear();
    start.openFiles({put(QStringLiteral("notes.txt"), QString())});
    EXPECT_EQ(start.standaloneFilmstripLeader()->resultView(), view);
    EXPECT_EQ(start.standaloneItemController()->count(), 2);
    EXPECT_TRUE(start.routes.isEmpty());
}

TEST_F(BLCtrlrTest, DropAcceptanceFollowsTheEdition)
{
    const QString photo = put(QStringLiteral("p.jpg"));
    const QString other = put(QStringLiteral("q.tif"));
    const QString text = put(QStringLiteral("t.txt"), QString());
    const QString sub = QDir(folder()).filePath(QStringLiteral("sub"));
    QDir().mkpath(sub);
    const auto urls = [](const QStringList &paths) {
        QList<QUrl> list;
        for (const QString &path : paths)
            list.append(QUrl::fromLocalFile(path));
        return list;
    };
    struct Case {
        const char *what;
        QStringList paths;
        bool severalEdition;  // noise reduction, HDR, resize
        bool singleEdition;   // effects, portrait, sky
    } cases[] = {
        {"one photo", {photo}, true, true},
        {"one unsupported file", {text}, false, false},
        {"one folder", {sub}, true, false},
        {"several photos", {photo, other}, true, false},
        {"a photo and a text", {photo, text}, false, false},
        {"a photo and a folder", {photo, sub}, false, false},
        {"nothing", {}, false, false},
    };
    const char *severalEditions[] = {ZNNDService::kZNTYLPluginIDHushline, ZNNDService::kZNTYLPluginIDHDR,
                                     ZNNDService::kZNTYLPluginIDResize};
    const char *singleEditions[] = {ZNNDService::kZNTYLPluginIDExactoEffects, ZNNDService::kZNTYLPluginIDExactoPortrait,
                                    ZNNDService::kZNTYLPluginIDReplaceSky};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const char *edition : severalEditions)
            EXPECT_EQ(ctrlr(edition).canOpenDroppedUrls(urls(c.paths)), c.severalEdition) << edition;
        for (const char *edition : singleEditions)
            EXPECT_EQ(ctrlr(edition).canOpenDroppedUrls(urls(c.paths)), c.singleEdition) << edition;
    }
}

TEST_F(BLCtrlrTest, FastBrowseCacheLivesInTheProductFolderOrNowhere)
{
    const QString diskCache = ELUtils::diskCacheLocation(nullptr).toString();
    const QString product = QDir(diskCache).filePath(BLCtrlr::productCacheFolder());
    ASSERT_EQ(BLCtrlr::productCacheFolder(), QStringLiteral("HushlineSaImageCache"));
    QDir(product).removeRecursively();

    std::unique_ptr<ZNImageCacheParams> params(BLCtrlr::makeImageCacheParams());
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->cacheFolder().toString(), QDir(product).filePath(QStringLiteral("FastBrowse")));
    EXPECT_TRUE(QFileInfo(params->cacheFolder().toString()).isDir()) << "made when missing";
    EXPECT_EQ(params->databasePath().toString(), QDir(product).filePath(QStringLiteral("FastBrowse.db")));

    // A file where the product folder should be: no folder, no parameters.
    ASSERT_TRUE(QDir(product).removeRecursively());
    {
        QFile blocker(product);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(BLCtrlr::makeImageCacheParams(), nullptr);
    QFile::remove(product);
}

} // namespace
