// The settings sidecar of each kind of catalog item, the reported moves of
// a sidecar, GUID and path look-ups, and the resolver without a catalog or
// called from several threads at once.

#include "files/sidecar/ELNDSidecarPathResolver.h"

#include "platform/qtcore/services/ZNExploreParams.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/explore/ZNExploreDatabase.h"
#include "platform/qtcore/services/types/ZNExploreAlbum.h"
#include "platform/qtcore/services/types/ZNExploreFolder.h"
#include "platform/qtcore/services/types/ZNExplorePhoto.h"
#include "platform/qtcore/services/types/ZNExploreVersion.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// A catalog in a scratch folder with one photo, its version, a video and
// an album; the files are tiny stand-ins (the resolver only needs names).
class SidecarResolverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mScratch.isValid());
        startCatalog();
        photoPath = makeFile(QStringLiteral("trip/IMG_0042.CR2"));
        videoPath = makeFile(QStringLiteral("trip/clip.final.mp4"));
        // The video makes the folder; the photo is recorded without the
        // background read of its metadata.
        ZNExplorePhoto *item = nullptr;
        ASSERT_EQ(catalog->discoverVideo(videoPath, item), 0);
        video = item;
        item = new ZNExplorePhoto;
        item->setPath(photoPath);
        ASSERT_EQ(catalog->update(item, 0, QString()), 0);
        photo = item;
        auto *made = new ZNExploreVersion;
        made->setParent(photo->key());
        ASSERT_EQ(catalog->update(made, 0, QString()), 0);
        version = made;
        auto *kept = new ZNExploreAlbum;
        kept->setName(QStringLiteral("Kept"));
        ASSERT_EQ(catalog->update(kept, 0, QString()), 0);
        album = kept;
        ASSERT_EQ(catalog->guidForKey(photo->parent(), folderGuid), 0);
        ASSERT_FALSE(folderGuid.isEmpty());
        resolver = new ELNDSidecarPathResolver(catalog);
    }

    void TearDown() override
    {
        if (resolver)
            resolver->Release();
        for (ZNExploreBaseItem *item : {photo, video, version, album})
            if (item)
                item->Release();
        ZNExploreService::shutdown();
    }

    void startCatalog()
    {
        ZNExploreParams params;
        params.setValue(ZNExploreParams::kDatastoreLocation, mScratch.filePath(QStringLiteral("store")));
        ASSERT_EQ(ZNExploreService::initialize(params, 0, nullptr), 0);
        catalog = ZNExploreService::sharedInstance();
        ASSERT_NE(catalog, nullptr);
    }

    // Changes the stored links of the catalog directly, as only damage or
    // another program could, then opens the catalog again.
    void rewriteCatalog(const std::function<void(ZNExploreDatabase &db)> &change)
    {
        resolver->Release();
        resolver = nullptr;
        ZNExploreService::shutdown();
        {
            ZNExploreDatabase db;
            ASSERT_EQ(db.open(mScratch.filePath(QStringLiteral("store/ExploreService.db")), false), 0);
            change(db);
        }
        startCatalog();
        resolver = new ELNDSidecarPathResolver(catalog);
    }

    ZNQtPath makeFile(const QString &name)
    {
        const QString path = mScratch.filePath(QStringLiteral("photos/") + name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        return ZNQtPath(path);
    }

    ZNQtPath beside(const ZNQtPath &file, const QString &name) const { return file.parent().appended(name, false); }

    QTemporaryDir mScratch;
    ZNExploreService *catalog = nullptr;
    ELNDSidecarPathResolver *resolver = nullptr;
    ZNQtPath photoPath;
    ZNQtPath videoPath;
    ZNExploreBaseItem *photo = nullptr;
    ZNExploreBaseItem *video = nullptr;
    ZNExploreBaseItem *version = nullptr;
    ZNExploreBaseItem *album = nullptr;
    QString folderGuid;
};

TEST_F(SidecarResolverTest, EachKindOfItemHasItsSidecar)
{
    struct Case {
        const char *what;
        QString guid;
        int result;
        ZNQtPath path;
        bool changedFirst;
    };
    const QList<Case> cases = {
        {"photo", photo->guid(), 0, beside(photoPath, QStringLiteral("IMG_0042.corvel")), true},
        // The base name drops the last extension only.
        {"video", video->guid(), 0, beside(videoPath, QStringLiteral("clip.final.corvel")), true},
        // A version's settings live with the photo it was made from.
        {"version", version->guid(), 0, beside(photoPath, QStringLiteral("IMG_0042.corvel")), true},
        {"folder", folderGuid, 0, ZNQtPath(), false},
        {"album", album->guid(), 0, ZNQtPath(), false},
        {"unknown GUID", QStringLiteral("00000000-0000-4000-8000-00000000abcd"), 0, ZNQtPath(), false},
        {"empty GUID", QString(), ELNDSidecarPathResolver::kNoArgument, ZNQtPath(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Asked twice: only the first answer is news.
        for (bool changed : {c.changedFirst, false}) {
            ZNQtPath path(QStringLiteral("/stale"));
            bool reported = !changed;
            EXPECT_EQ(resolver->sidecarPath(c.guid, path, reported), c.result);
            EXPECT_EQ(path, c.path);
            EXPECT_EQ(reported, changed);
        }
    }
}

TEST_F(SidecarResolverTest, AMovedPhotoReportsItsNewSidecarOnce)
{
    ZNQtPath path;
    bool changed = false;
    ASSERT_EQ(resolver->sidecarPath(photo->guid(), path, changed), 0);
    const ZNQtPath moved(mScratch.filePath(QStringLiteral("photos/kept/IMG_0042.CR2")));
    ASSERT_TRUE(QDir().mkpath(moved.parent().path()));
    ASSERT_EQ(catalog->moveItem(photo->key(), moved, QString()), 0);
    for (bool expected : {true, false}) {
        ASSERT_EQ(resolver->sidecarPath(photo->guid(), path, changed), 0);
        EXPECT_EQ(path, beside(moved, QStringLiteral("IMG_0042.corvel")));
        EXPECT_EQ(changed, expected);
    }
    // The version follows its photo.
    ASSERT_EQ(resolver->sidecarPath(version->guid(), path, changed), 0);
    EXPECT_EQ(path, beside(moved, QStringLiteral("IMG_0042.corvel")));
}

TEST_F(SidecarResolverTest, AGuidThatNoLongerNamesAPhotoLosesItsSidecar)
{
    // An item the catalog forgot leaves the remembered answer as it was.
    const QString guid = QStringLiteral("5d8f7f8e-1111-4000-8000-000000000001");
    auto *stray = new ZNExplorePhoto;
    stray->setID(guid);
    stray->setPath(makeFile(QStringLiteral("stray/s.jpg")));
    ASSERT_EQ(catalog->update(stray, 0, QString()), 0);
    ZNQtPath path;
    bool changed = false;
    ASSERT_EQ(resolver->sidecarPath(guid, path, changed), 0);
    EXPECT_TRUE(changed);
    ASSERT_EQ(catalog->remove(stray->key(), QString()), 0);
    stray->Release();
    ASSERT_EQ(resolver->sidecarPath(guid, path, changed), 0);
    EXPECT_TRUE(path.isEmpty());
    EXPECT_FALSE(changed);

    // The same GUID now a folder: no sidecar, and that is a change.
    auto *folder = new ZNExploreFolder;
    folder->setID(guid);
    const QString folderPath = mScratch.filePath(QStringLiteral("photos/stray/inner"));
    ASSERT_TRUE(QDir().mkpath(folderPath));
    folder->setPath(ZNQtPath(folderPath, true));
    ASSERT_EQ(catalog->update(folder, 0, QString()), 0);
    folder->Release();
    ASSERT_EQ(resolver->sidecarPath(guid, path, changed), 0);
    EXPECT_TRUE(path.isEmpty());
    EXPECT_TRUE(changed);
}

TEST_F(SidecarResolverTest, VersionsWithoutAUsableSourceAreRefused)
{
    const QString versionGuid = version->guid();
    const qint64 versionId = version->key().value().mid(2).toLongLong();
    const qint64 folderId = photo->parent().value().mid(2).toLongLong();
    struct Case {
        const char *what;
        qint64 parent;   // 0: none
        int result;
    };
    const Case cases[] = {
        // Its photo's row is gone: the version names no source any more.
        {"source gone", 987654, ELNDSidecarPathResolver::kNoVersionSource},
        {"no source", 0, ELNDSidecarPathResolver::kNoVersionSource},
        // Its source is a folder, not a photo.
        {"source not a photo", folderId, ELNDSidecarPathResolver::kVersionSourceMissing},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        rewriteCatalog([&](ZNExploreDatabase &db) {
            ZNExploreDatabase::Statement s(db, "UPDATE items SET parent_id = ?2 WHERE id = ?1");
            s.bind(1, versionId);
            if (c.parent)
                s.bind(2, c.parent);
            else
                s.bindNull(2);
            ASSERT_EQ(s.run(), 0);
        });
        ZNQtPath path(QStringLiteral("/stale"));
        bool changed = true;
        EXPECT_EQ(resolver->sidecarPath(versionGuid, path, changed), c.result);
        EXPECT_TRUE(path.isEmpty());
        EXPECT_FALSE(changed);
    }
}

TEST_F(SidecarResolverTest, GuidsAndPathsOfPhotos)
{
    QString guid = QStringLiteral("stale");
    EXPECT_EQ(resolver->guidForPath(photoPath, guid), 0);
    EXPECT_EQ(guid, photo->guid());
    ZNQtPath path(QStringLiteral("/stale"));
    EXPECT_EQ(resolver->pathForGuid(video->guid(), path), 0);
    EXPECT_EQ(path, videoPath);
    // A version's file is its photo's.
    EXPECT_EQ(resolver->pathForGuid(version->guid(), path), 0);
    EXPECT_EQ(path, photoPath);

    // Nothing catalogued there, or not a photo: no answer, no failure.
    EXPECT_EQ(resolver->guidForPath(ZNQtPath(mScratch.filePath(QStringLiteral("photos/none.jpg"))), guid), 0);
    EXPECT_TRUE(guid.isEmpty());
    EXPECT_EQ(resolver->guidForPath(photoPath.parent(), guid), 0);
    EXPECT_TRUE(guid.isEmpty());
    EXPECT_EQ(resolver->pathForGuid(folderGuid, path), 0);
    EXPECT_TRUE(path.isEmpty());
    EXPECT_EQ(resolver->guidForPath(ZNQtPath(), guid), ELNDSidecarPathResolver::kNoArgument);
    EXPECT_EQ(resolver->pathForGuid(QString(), path), ELNDSidecarPathResolver::kNoArgument);

    EXPECT_TRUE(resolver->isLocal(photo->guid()));
    EXPECT_FALSE(resolver->isLocal(folderGuid));
    ASSERT_TRUE(QFile::remove(photoPath.path()));
    EXPECT_FALSE(resolver->isLocal(photo->guid()));
    EXPECT_FALSE(resolver->isLocal(QString()));
}

TEST_F(SidecarResolverTest, WithoutACatalogNothingIsAnswered)
{
    auto *orphan = new ELNDSidecarPathResolver(nullptr);
    ZNQtPath path(QStringLiteral("/stale"));
    bool changed = true;
    QString guid = QStringLiteral("stale");
    EXPECT_EQ(orphan->sidecarPath(photo->guid(), path, changed), ELNDSidecarPathResolver::kNoCatalog);
    EXPECT_TRUE(path.isEmpty());
    EXPECT_FALSE(changed);
    EXPECT_EQ(orphan->guidForPath(photoPath, guid), ELNDSidecarPathResolver::kNoCatalog);
    EXPECT_TRUE(guid.isEmpty());
    path = ZNQtPath(QStringLiteral("/stale"));
    EXPECT_EQ(orphan->pathForGuid(photo->guid(), path), ELNDSidecarPathResolver::kNoCatalog);
    EXPECT_TRUE(path.isEmpty());
    EXPECT_FALSE(orphan->isLocal(photo->guid()));
    orphan->Release();

    // A resolver outliving the running catalog gets the catalog's refusal.
    ZNExploreService::shutdown();
    EXPECT_EQ(resolver->sidecarPath(photo->guid(), path, changed), 1063);
}

TEST_F(SidecarResolverTest, ManyThreadsGetTheSameAnswers)
{
    const QList<QPair<QString, ZNQtPath>> expected = {
        {photo->guid(), beside(photoPath, QStringLiteral("IMG_0042.corvel"))},
        {version->guid(), beside(photoPath, QStringLiteral("IMG_0042.corvel"))},
        {video->guid(), beside(videoPath, QStringLiteral("clip.final.corvel"))},
        {folderGuid, ZNQtPath()},
    };
    std::atomic<int> wrong{0};
    std::atomic<int> changes{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < 50; ++round) {
                for (const auto &[guid, sidecar] : expected) {
                    ZNQtPath path;
                    bool changed = false;
                    if (resolver->sidecarPath(guid, path, changed) != 0 || path != sidecar)
                        ++wrong;
                    changes += changed ? 1 : 0;
                }
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    // Each new answer is news to at least one caller and to at most one per
    // thread that raced for it.
    EXPECT_GE(changes.load(), 3);
    EXPECT_LE(changes.load(), 3 * 4);
}

} // namespace
