// The metadata that travels with a photo's edits: read from the catalog,
// carried through the shot's settings sidecar, and written into a new
// catalog; mistyped values from a sidecar are refused.

#include "platform/qtcore/tests/ExploreTestSupport.h"

#include "platform/qtcore/services/ZNNDPhotoMetadataTools.h"
#include "platform/qtcore/services/ZNNDSidecarFile.h"
#include "platform/qtcore/services/types/ZNExploreFolder.h"
#include "platform/qtcore/services/types/ZNExploreMetadataProperties.h"
#include "platform/qtcore/services/types/ZNExplorePhoto.h"
#include "platform/qtcore/services/types/ZNExploreVersion.h"

using namespace ExploreTest;

namespace {

using Props = ZNExploreMetadataProperties;

QString rawSample()
{
    return testPhotosDir() + QStringLiteral("/../raw/canon_eos_6d_lossy_linear.dng");
}

class MetadataToolsTest : public CatalogFixture {
protected:
    void SetUp() override
    {
        CatalogFixture::SetUp();
        if (!QFileInfo::exists(samplePhoto()) || !QFileInfo::exists(rawSample()))
            GTEST_SKIP() << "no sample photos";
    }

    void TearDown() override
    {
        if (mTools)
            mTools->Release();
        CatalogFixture::TearDown();
    }

    ZNNDPhotoMetadataTools *tools(ZNExploreService *service)
    {
        if (mTools)
            mTools->Release();
        mTools = new ZNNDPhotoMetadataTools(service);
        return mTools;
    }

    QString discover(ZNExploreService *service, const ZNQtPath &path)
    {
        ZNExplorePhoto *photo = nullptr;
        EXPECT_EQ(service->discoverPhotoAndMetadata(path, photo), 0) << path.path().toStdString();
        if (!photo)
            return {};
        const QString guid = photo->guid();
        photo->Release();
        return guid;
    }

    QString makeVersion(ZNExploreService *service, const QString &photoGuid)
    {
        ZNExploreKey key;
        EXPECT_EQ(service->keyForGuid(photoGuid, key), 0);
        auto *version = new ZNExploreVersion;
        version->setParent(key);
        EXPECT_EQ(service->update(version, 0, QString()), 0);
        const QString guid = version->guid();
        version->Release();
        return guid;
    }

    // Sets user properties on the catalog's item the way the grid does.
    void setProperties(ZNExploreService *service, const QString &guid, const std::function<void(Props *)> &set)
    {
        ZNExploreBaseItem *item = nullptr;
        ASSERT_EQ(service->readCopy(guid, 0, item), 0);
        ASSERT_NE(item, nullptr);
        auto *props = new Props;
        set(props);
        item->setMetadata(props);
        props->Release();
        EXPECT_EQ(service->update(item, 0, QStringLiteral("test")), 0);
        item->Release();
    }

    Props *propsOf(ZNExploreService *service, const QString &guid)
    {
        ZNExploreBaseItem *item = nullptr;
        EXPECT_EQ(service->readCopy(guid, 0, item), 0);
        if (!item)
            return nullptr;
        Props *props = item->metadataCopy();
        item->Release();
        return props;
    }

    ZNNDPhotoMetadataTools *mTools = nullptr;
};

TEST_F(MetadataToolsTest, ShotMetadataTravelsThroughItsSidecarIntoANewCatalog)
{
    ZNExploreService *service = start();
    const ZNQtPath raw = copyIn(rawSample(), QStringLiteral("IMG_0042.DNG"));
    const ZNQtPath jpeg = copyIn(samplePhoto(), QStringLiteral("IMG_0042.JPG"));
    const ZNQtPath sidecar(photosDir() + QStringLiteral("/IMG_0042.corvel"));
    const QString versionName = QStringLiteral("IMG_0042 (Version 2).DNG");

    QMap<QString, QString> guids;   // sidecar entry name -> GUID in the first catalog
    guids[raw.fileName()] = discover(service, raw);
    guids[jpeg.fileName()] = discover(service, jpeg);
    guids[versionName] = makeVersion(service, guids[raw.fileName()]);
    setProperties(service, guids[raw.fileName()], [](Props *p) {
        p->setRating(4);
        p->setLabel(QStringLiteral("Red"));
        p->setUserFlag(4);
        p->setKeywords({QStringLiteral("box"), QStringLiteral("Grüße <&>")});
        p->setHierarchicalKeywords({QStringLiteral("Places|Home")});
        p->setTitle(QStringLiteral("Tungsten"));
        p->setCaption(QStringLiteral("line one\nline two"));
    });
    setProperties(service, guids[jpeg.fileName()], [](Props *p) {
        p->setRating(0);
        p->setLabel(QString());   // "no label" is a value of its own
        p->setUserFlag(2);
    });
    setProperties(service, guids[versionName], [](Props *p) { p->setTitle(QStringLiteral("Crop")); });

    ZNNDPhotoMetadataTools *first = tools(service);
    QMap<QString, QVariantMap> expected;
    for (auto it = guids.cbegin(); it != guids.cend(); ++it) {
        const QVariantMap metadata = first->metadataForPhoto(it.value());
        expected[it.key()] = metadata;
        ASSERT_EQ(ZNNDSidecarFile::updateEntry(sidecar, it.key(),
                                               [&](ZNNDSidecarEntry &entry, bool &) {
                                                   entry.guid = it.value();
                                                   entry.metadata = metadata;
                                               }),
                  0);
    }
    // Only what the user set travels; the camera's data stays with the file.
    EXPECT_EQ(expected[raw.fileName()],
              (QVariantMap{{QStringLiteral("rating"), 4},
                           {QStringLiteral("label"), QStringLiteral("Red")},
                           {QStringLiteral("userFlag"), 4},
                           {QStringLiteral("keywords"), QVariantList{QStringLiteral("box"), QStringLiteral("Grüße <&>")}},
                           {QStringLiteral("hierarchicalKeywords"), QVariantList{QStringLiteral("Places|Home")}},
                           {QStringLiteral("title"), QStringLiteral("Tungsten")},
                           {QStringLiteral("caption"), QStringLiteral("line one\nline two")}}));
    EXPECT_EQ(expected[jpeg.fileName()],
              (QVariantMap{{QStringLiteral("rating"), 0},
                           {QStringLiteral("label"), QString()},
                           {QStringLiteral("userFlag"), 2}}));
    EXPECT_EQ(expected[versionName], (QVariantMap{{QStringLiteral("title"), QStringLiteral("Crop")}}));

    // The catalog is lost; the photos are found again with new GUIDs and
    // their metadata comes back from the sidecar.
    ZNExploreService::shutdown();
    ASSERT_TRUE(QDir(storeDir()).removeRecursively());
    service = start();
    ZNNDSidecarContents contents;
    ASSERT_EQ(ZNNDSidecarFile::read(sidecar, contents), 0);
    ASSERT_EQ(contents.photos.size(), 3);
    QMap<QString, QString> fresh;
    fresh[raw.fileName()] = discover(service, raw);
    fresh[jpeg.fileName()] = discover(service, jpeg);
    fresh[versionName] = makeVersion(service, fresh[raw.fileName()]);
    ZNNDPhotoMetadataTools *second = tools(service);
    for (auto it = fresh.cbegin(); it != fresh.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_NE(it.value(), guids[it.key()]);
        ASSERT_EQ(contents.photos.value(it.key()).guid, guids[it.key()]);
        ASSERT_EQ(second->applyMetadata(it.value(), contents.photos.value(it.key()).metadata), 0);
        EXPECT_EQ(second->metadataForPhoto(it.value()), expected[it.key()]);
    }
    Props *props = propsOf(service, fresh[jpeg.fileName()]);
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(props->model(), QStringLiteral("E-P3"));
    EXPECT_EQ(props->label(), QString(QLatin1String("")));
    props->Release();
}

TEST_F(MetadataToolsTest, MistypedMetadataIsRefusedAndUnknownKeysIgnored)
{
    ZNExploreService *service = start();
    const QString guid = discover(service, copyIn(samplePhoto(), QStringLiteral("IMG_1.JPG")));
    setProperties(service, guid, [](Props *p) {
        p->setRating(3);
        p->setTitle(QStringLiteral("kept"));
    });
    ZNNDPhotoMetadataTools *t = tools(service);
    const QVariantMap before = t->metadataForPhoto(guid);

    struct Case {
        const char *name;
        QVariantMap metadata;
    };
    const Case refused[] = {
        {"rating as text", {{QStringLiteral("rating"), QStringLiteral("5")}}},
        {"rating as real", {{QStringLiteral("rating"), 5.0}}},
        {"rating as bool", {{QStringLiteral("rating"), true}}},
        {"rating above 5", {{QStringLiteral("rating"), 6}}},
        {"negative rating", {{QStringLiteral("rating"), -1}}},
        {"flag of no meaning", {{QStringLiteral("userFlag"), 3}}},
        {"label as number", {{QStringLiteral("label"), 2}}},
        {"title as data", {{QStringLiteral("title"), QByteArray("x")}}},
        {"caption as list", {{QStringLiteral("caption"), QVariantList{QStringLiteral("x")}}}},
        {"keywords as text", {{QStringLiteral("keywords"), QStringLiteral("a, b")}}},
        {"keyword as number", {{QStringLiteral("keywords"), QVariantList{QStringLiteral("a"), 1}}}},
        {"hierarchical keywords as map", {{QStringLiteral("hierarchicalKeywords"), QVariantMap()}}},
        // One bad value spoils the others: nothing of the map is stored.
        {"good title, bad rating",
         {{QStringLiteral("title"), QStringLiteral("changed")}, {QStringLiteral("rating"), QStringLiteral("1")}}},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ZNNDPhotoMetadataTools::isValidMetadata(c.metadata));
        EXPECT_EQ(t->applyMetadata(guid, c.metadata), 1001);
        EXPECT_EQ(t->metadataForPhoto(guid), before);
    }

    // Keys of other programs pass; what is given replaces, the rest stays.
    const QVariantMap mixed{{QStringLiteral("rating"), qlonglong(5)},
                            {QStringLiteral("keywords"), QStringList{QStringLiteral("a")}},
                            {QStringLiteral("com.other.stars"), QStringLiteral("*****")},
                            {QStringLiteral("make"), 42}};
    EXPECT_TRUE(ZNNDPhotoMetadataTools::isValidMetadata(mixed));
    ASSERT_EQ(t->applyMetadata(guid, mixed), 0);
    EXPECT_EQ(t->metadataForPhoto(guid), (QVariantMap{{QStringLiteral("rating"), 5},
                                                      {QStringLiteral("title"), QStringLiteral("kept")},
                                                      {QStringLiteral("keywords"), QVariantList{QStringLiteral("a")}}}));

    // Items that are no photos, unknown and empty GUIDs.
    ZNExploreFolder *folder = nullptr;
    ASSERT_EQ(service->discoverFolder(ZNQtPath(photosDir(), true), folder), 0);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(t->applyMetadata(folder->guid(), {{QStringLiteral("rating"), 1}}), 1016);
    EXPECT_TRUE(t->metadataForPhoto(folder->guid()).isEmpty());
    folder->Release();
    EXPECT_EQ(t->applyMetadata(QStringLiteral("no-such-guid"), {{QStringLiteral("rating"), 1}}), 1016);
    EXPECT_TRUE(t->metadataForPhoto(QStringLiteral("no-such-guid")).isEmpty());
    EXPECT_EQ(t->applyMetadata(QString(), {{QStringLiteral("rating"), 1}}), 1005);
    EXPECT_TRUE(t->metadataForPhoto(QString()).isEmpty());
}

TEST(MetadataToolsWithoutCatalog, AnswersWithoutCrashing)
{
    auto *tools = new ZNNDPhotoMetadataTools(nullptr);
    EXPECT_EQ(tools->exploreService(), nullptr);
    EXPECT_TRUE(tools->metadataForPhoto(QStringLiteral("any")).isEmpty());
    EXPECT_EQ(tools->applyMetadata(QStringLiteral("any"), {{QStringLiteral("rating"), 1}}), 1063);
    tools->Release();
}

} // namespace
