// What the settings service asks the catalog about photos: whether a photo's
// file is on this computer, change notices for settings changed outside the
// catalog, and the settings bits kept with a photo.

#include "platform/qtcore/tests/ExploreTestSupport.h"

#include "platform/qtcore/services/ZNExploreResults.h"
#include "platform/qtcore/services/types/ZNExploreAlbum.h"
#include "platform/qtcore/services/types/ZNExploreItemType.h"
#include "platform/qtcore/services/types/ZNExplorePhoto.h"
#include "platform/qtcore/services/types/ZNExploreVersion.h"

using namespace ExploreTest;
using namespace ZNExploreResult;

namespace {

class ExplorePhotoStateTest : public CatalogFixture {
protected:
    void SetUp() override
    {
        CatalogFixture::SetUp();
        service = start();
        ASSERT_NE(service, nullptr);
        photoPath = writeFile(QStringLiteral("day/a.jpg"), QByteArray("not really a jpeg"));
        ASSERT_EQ(service->discoverPhoto(photoPath, photo), 0);
        ASSERT_NE(photo, nullptr);
        version = new ZNExploreVersion;
        version->setParent(photo->key());
        ASSERT_EQ(service->update(version, 0, QString()), 0);
        album = new ZNExploreAlbum;
        album->setName(QStringLiteral("Kept"));
        ASSERT_EQ(service->update(album, 0, QString()), 0);
        service->waitForMetadata();
    }
    void TearDown() override
    {
        for (ZNExploreBaseItem *item : {static_cast<ZNExploreBaseItem *>(photo), static_cast<ZNExploreBaseItem *>(version),
                                        static_cast<ZNExploreBaseItem *>(album)})
            if (item)
                item->Release();
        CatalogFixture::TearDown();
    }

    QString folderGuid()
    {
        QString guid;
        EXPECT_EQ(service->guidForKey(photo->parent(), guid), 0);
        return guid;
    }

    ZNExploreService *service = nullptr;
    ZNQtPath photoPath;
    ZNExplorePhoto *photo = nullptr;
    ZNExploreVersion *version = nullptr;
    ZNExploreAlbum *album = nullptr;
};

TEST_F(ExplorePhotoStateTest, LocalMeansTheFileIsHere)
{
    struct Case {
        const char *what;
        QString guid;
        int result;
        bool local;
    };
    const QList<Case> cases = {
        {"photo", photo->guid(), 0, true},
        {"version (its photo's file)", version->guid(), 0, true},
        {"folder", folderGuid(), 0, false},
        {"album", album->guid(), 0, false},
        {"unknown GUID", QStringLiteral("7c1e0d3e-0000-4000-8000-000000000000"), 0, false},
        {"empty GUID", QString(), kNoObject, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        bool local = !c.local;
        EXPECT_EQ(service->isLocal(c.guid, local), c.result);
        EXPECT_EQ(local, c.local);
    }

    // A catalogued photo whose file went away (an unplugged drive) is not
    // local, nor are its versions.
    ASSERT_TRUE(QFile::remove(photoPath.path()));
    for (const QString &guid : {photo->guid(), version->guid()}) {
        bool local = true;
        EXPECT_EQ(service->isLocal(guid, local), 0);
        EXPECT_FALSE(local);
    }
}

TEST_F(ExplorePhotoStateTest, SettingsChangesAreAnnouncedNotStored)
{
    RecordingListener *listener = new RecordingListener;
    ASSERT_EQ(service->addListener(listener, 0), 0);
    service->flushMessages();
    listener->changes.clear();

    ZNExploreBaseItem *before = nullptr;
    ASSERT_EQ(service->readCopy(photo->key(), 0, before), 0);
    const QDateTime modified = before->modifiedDate();
    before->Release();

    for (const ZNExploreBaseItem *item : {static_cast<const ZNExploreBaseItem *>(photo),
                                          static_cast<const ZNExploreBaseItem *>(version)})
        EXPECT_EQ(service->catalogPhotoChanged(item->key(), ZNExploreService::kPhotoChangedSettings), 0);
    ASSERT_TRUE(waitFor([&] { return listener->changes.size() >= 2; }));
    ASSERT_EQ(listener->changes.size(), 2);
    const ZNExploreServiceChange &first = listener->changes.first();
    EXPECT_EQ(first.kind, ZNExploreServiceChange::kChanged);
    EXPECT_EQ(first.key, photo->key());
    EXPECT_EQ(first.guid, photo->guid());
    EXPECT_EQ(first.itemType, kZNExploreItemPhoto);
    EXPECT_EQ(first.changeFlags, uint32_t(kZNExploreChangeHintSettings));
    EXPECT_EQ(first.path, photoPath);
    EXPECT_EQ(listener->changes.last().key, version->key());
    EXPECT_EQ(listener->changes.last().itemType, kZNExploreItemVersion);

    ZNExploreBaseItem *after = nullptr;
    ASSERT_EQ(service->readCopy(photo->key(), 0, after), 0);
    EXPECT_EQ(after->modifiedDate(), modified);
    after->Release();

    // Nothing is announced for what is not a photo.
    listener->changes.clear();
    struct Case {
        const char *what;
        ZNExploreKey key;
        int change;
        int result;
    };
    const QList<Case> cases = {
        {"folder", photo->parent(), ZNExploreService::kPhotoChangedSettings, kNotAPhoto},
        {"album", album->key(), ZNExploreService::kPhotoChangedSettings, kNotAPhoto},
        {"unknown key", ZNExploreKey(QByteArray("P:999999")), ZNExploreService::kPhotoChangedSettings, kMissingItem},
        {"key of another kind", ZNExploreKey("V:" + photo->key().value().mid(2)),
         ZNExploreService::kPhotoChangedSettings, kMissingItem},
        {"invalid key", ZNExploreKey(), ZNExploreService::kPhotoChangedSettings, kNoObject},
        {"unknown change", photo->key(), 3, kBadArgument},
    };
    for (const Case &c : cases)
        EXPECT_EQ(service->catalogPhotoChanged(c.key, c.change), c.result) << c.what;
    service->flushMessages();
    EXPECT_TRUE(listener->changes.isEmpty());
    service->removeListener(listener, false);
    listener->Release();
}

TEST_F(ExplorePhotoStateTest, SettingsBitsAndEditDateSurviveARestart)
{
    const QDateTime edited = QDateTime(QDate(2024, 5, 1), QTime(10, 30, 15, 250), Qt::UTC);
    const uint64_t bits = ZNExplorePhoto::kNdeHasSettings | (uint64_t(1) << 63);
    ZNExplorePhoto *copy = nullptr;
    ASSERT_EQ(service->readPhotoCopy(photo->key(), copy), 0);
    copy->setNdeSettings(bits);
    copy->setLastEditDate(edited);
    ASSERT_EQ(service->update(copy, 256, QStringLiteral("test")), 0);
    copy->Release();

    service = restart();
    ZNExplorePhoto *stored = nullptr;
    ASSERT_EQ(service->readPhotoCopy(photo->key(), ZNExploreService::kReadSkipMetadata, stored), 0);
    EXPECT_EQ(stored->ndeSettings(), bits);
    EXPECT_EQ(stored->lastEditDate(), edited);
    // Clearing removes the value.
    stored->setNdeSettings(0);
    ASSERT_EQ(service->update(stored, 0, QString()), 0);
    stored->Release();
    ASSERT_EQ(service->readPhotoCopy(photo->key(), stored), 0);
    EXPECT_EQ(stored->ndeSettings(), 0u);
    EXPECT_TRUE(stored->attribute(QStringLiteral("ndeSettings")).isNull());
    stored->Release();
}

} // namespace
