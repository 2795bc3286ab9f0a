// Metadata read from real camera files, and from XMP sidecars, through the
// catalog service.

#include "platform/qtcore/tests/ExploreTestSupport.h"

#include "platform/qtcore/services/ZNExploreResults.h"
#include "platform/qtcore/services/types/ZNExploreMetadataProperties.h"
#include "platform/qtcore/services/types/ZNExplorePhoto.h"

#include <cmath>

using namespace ExploreTest;

namespace {

struct CameraFile {
    const char *file;
    const char *make;     // a prefix of the make
    const char *model;
    QSize size;
    int orientation;      // 0: the file has none
    int iso;
    const char *captured; // local time as the camera wrote it; empty: none
    bool located;
};

// What the camera files in the shared test data are known to hold (see
// their SOURCES.md).
const CameraFile kCameraFiles[] = {
    {"canon_powershot_sx60hs_iso800_night_orient6.jpg", "Canon", "Canon PowerShot SX60 HS", {2048, 1536}, 6, 800,
     "2015-02-09T22:47:44", false},
    {"apple_iphone6_gps.jpg", "Apple", "iPhone 6", {3264, 2448}, 1, 32, "2015-04-10T20:12:23", true},
    {"jolla_phone_iso320.jpg", "Jolla", "Jolla", {3264, 2448}, 1, 320, "2014-09-21T16:00:56", false},
    {"apple_iphone4_iso500_gps.jpg", "Apple", "iPhone 4", {1296, 968}, 1, 500, "2011-01-13T14:33:39", true},
    {"canon_eos_1300d_iso400_underexposed.jpg", "Canon", "Canon EOS 1300D", {5184, 3456}, 1, 400,
     "2019-10-26T16:07:24", false},
    {"apple_iphonexr_iso400_gps_orient6.heic", "Apple", "iPhone XR", {4032, 3024}, 6, 400, "2019-08-21T11:21:36",
     true},
    {"kodak_kodim23_parrots.png", "", "", {768, 512}, 0, 0, "", false},
    {"libvips_sample_16bit.tif", "", "", {290, 442}, 1, 0, "", false},
};

class ExploreMetadataTest : public CatalogFixture {};

TEST_F(ExploreMetadataTest, CameraFilesGiveTheirMetadata)
{
    if (!QFileInfo::exists(testPhotosDir()))
        GTEST_SKIP() << "no shared test photos";
    ZNExploreService *service = start();
    for (const CameraFile &expected : kCameraFiles) {
        SCOPED_TRACE(expected.file);
        const ZNQtPath path = copyIn(testPhotosDir() + QLatin1Char('/') + QLatin1String(expected.file),
                                     QLatin1String(expected.file));
        ZNExplorePhoto *photo = nullptr;
        ASSERT_EQ(service->discoverPhotoAndMetadata(path, photo), 0);
        ASSERT_NE(photo, nullptr);
        ZNExploreMetadataProperties *props = photo->metadataCopy();
        ASSERT_NE(props, nullptr);
        if (*expected.make)
            EXPECT_TRUE(props->make().startsWith(QLatin1String(expected.make), Qt::CaseInsensitive))
                << props->make().toStdString();
        else
            EXPECT_TRUE(props->make().isEmpty());
        EXPECT_EQ(props->model(), QLatin1String(expected.model));
        EXPECT_EQ(props->dimensions(), expected.size);
        EXPECT_EQ(props->orientation(), expected.orientation);
        EXPECT_EQ(props->iso(), expected.iso);
        const QString captured = QLatin1String(expected.captured);
        if (captured.isEmpty())
            EXPECT_FALSE(props->captureDate().isValid());
        else
            EXPECT_EQ(props->captureDate().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")), captured);
        EXPECT_EQ(props->hasLocation(), expected.located);
        EXPECT_FALSE(photo->corrupt());
        props->Release();
        photo->Release();
    }
}

TEST_F(ExploreMetadataTest, SamplePhotoGivesCameraLensAndExposure)
{
    if (!QFileInfo::exists(samplePhoto()))
        GTEST_SKIP() << "no sample photo";
    ZNExploreService *service = start();
    const ZNQtPath path = copyIn(samplePhoto(), QStringLiteral("olympus.jpg"));
    ZNExplorePhoto *photo = nullptr;
    ASSERT_EQ(service->discoverPhotoAndMetadata(path, photo), 0);
    ZNExploreMetadataProperties *props = photo->metadataCopy();
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(props->make(), QStringLiteral("OLYMPUS IMAGING CORP."));
    EXPECT_EQ(props->model(), QStringLiteral("E-P3"));
    EXPECT_EQ(props->lensModel(), QStringLiteral("Olympus M.Zuiko Digital 17mm F1.8"));
    EXPECT_EQ(props->dimensions(), QSize(1280, 960));
    EXPECT_EQ(props->iso(), 1600);
    EXPECT_DOUBLE_EQ(props->exposureTime(), 1.0 / 60.0);
    EXPECT_DOUBLE_EQ(props->fNumber(), 1.8);
    EXPECT_DOUBLE_EQ(props->focalLength(), 17.0);
    EXPECT_EQ(props->focalLengthString(), QStringLiteral("17 mm"));
    EXPECT_EQ(props->orientation(), 1);
    EXPECT_EQ(props->captureDate().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
              QStringLiteral("2013-08-27 19:45:23"));
    int unit = 0;
    double x = 0, y = 0;
    ASSERT_TRUE(props->resolution(unit, x, y));
    EXPECT_EQ(unit, 2);
    EXPECT_DOUBLE_EQ(x, 160.0);
    EXPECT_EQ(props->rating(), ZNExploreMetadataProperties::kInvalidRating);
    props->Release();

    // The same read, not stored: from the item's own file.
    ZNExploreMetadataProperties *fresh = nullptr;
    ASSERT_EQ(service->extractFileMetadata(photo->key(), nullptr, 0, fresh, nullptr), 0);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->iso(), 1600);
    fresh->Release();
    photo->Release();
}

TEST_F(ExploreMetadataTest, SidecarRatingLabelAndKeywordsAreRead)
{
    if (!QFileInfo::exists(samplePhoto()))
        GTEST_SKIP() << "no sample photo";
    ZNExploreService *service = start();
    const ZNQtPath path = copyIn(samplePhoto(), QStringLiteral("rated.jpg"));
    writeFile(QStringLiteral("rated.xmp"),
              "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
              "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
              "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\""
              " xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:lr=\"http://ns.adobe.com/lightroom/1.0/\""
              " xmp:Rating=\"4\" xmp:Label=\"Green\">"
              "<dc:subject><rdf:Bag><rdf:li>camera box</rdf:li><rdf:li>tungsten</rdf:li></rdf:Bag></dc:subject>"
              "<lr:hierarchicalSubject><rdf:Bag><rdf:li>Light|tungsten</rdf:li></rdf:Bag></lr:hierarchicalSubject>"
              "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Box</rdf:li></rdf:Alt></dc:title>"
              "</rdf:Description></rdf:RDF></x:xmpmeta>");
    ZNExplorePhoto *photo = nullptr;
    ASSERT_EQ(service->discoverPhotoAndMetadata(path, photo), 0);
    ZNExploreMetadataProperties *props = photo->metadataCopy();
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(props->rating(), 4);
    EXPECT_EQ(props->label(), QStringLiteral("Green"));
    EXPECT_EQ(props->keywords(), (QStringList{QStringLiteral("camera box"), QStringLiteral("tungsten")}));
    EXPECT_EQ(props->hierarchicalKeywords(), QStringList{QStringLiteral("Light|tungsten")});
    EXPECT_EQ(props->title(), QStringLiteral("Box"));
    EXPECT_EQ(props->model(), QStringLiteral("E-P3"));
    props->Release();
    QList<ZNExploreKey> tagged;
    ASSERT_EQ(service->itemsWithKeyword(QStringLiteral("tungsten"), tagged), 0);
    EXPECT_EQ(tagged, QList<ZNExploreKey>{photo->key()});
    photo->Release();
}

TEST(ExploreMetadataPropertiesTest, MergeKeepsOrReplacesSetValuesOnly)
{
    ZNExploreMetadataProperties stored;
    stored.setRating(3);
    stored.setModel(QStringLiteral("E-P3"));
    ZNExploreMetadataProperties written;
    written.setLabel(QString());   // "no label" is a value
    written.setRating(ZNExploreMetadataProperties::kInvalidRating);
    written.setKeywords({QStringLiteral(" a "), QStringLiteral("A"), QString(), QStringLiteral("b")});

    ZNExploreMetadataProperties kept(stored.toJson());
    kept.mergeMetadata(written, false);
    EXPECT_EQ(kept.rating(), 3);
    EXPECT_TRUE(kept.isSet(ZNExploreMetadataProperties::kLabel));
    EXPECT_TRUE(kept.label().isEmpty());
    EXPECT_EQ(kept.keywords(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    stored.setRating(9);
    EXPECT_EQ(stored.rating(), 5);
    ZNExploreMetadataProperties *copy = stored.createCopy();
    EXPECT_TRUE(copy->equalTo(stored));
    copy->setRating(1);
    EXPECT_EQ(stored.rating(), 5);
    copy->Release();
}

} // namespace
