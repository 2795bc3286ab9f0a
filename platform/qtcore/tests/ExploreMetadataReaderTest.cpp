// The catalog's metadata reader: the document library's metadata objects
// in catalog form, sidecars laid over files, and reads from several
// threads at once.

#include "platform/qtcore/services/explore/ZNExploreMetadataReader.h"

#include "platform/qtcore/tests/ExploreTestSupport.h"

#include "platform/core/ZNColorProfile.h"
#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/document/ZNMetaData.h"
#include "platform/qtcore/services/types/ZNExploreMetadataProperties.h"

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>

#include <atomic>
#include <thread>
#include <vector>

using namespace ExploreTest;

namespace {

class Meta {
public:
    Meta() : mRef(ZNMetaDataCreate()) {}
    ~Meta() { ZNMetaDataRelease(mRef); }
    Meta(const Meta &) = delete;
    Meta &operator=(const Meta &) = delete;
    ZNMetaDataRef get() const { return mRef; }

private:
    ZNMetaDataRef mRef;
};

void setStrings(ZNMetaDataRef meta, void (*set)(ZNMetaDataRef, CFArrayRef), const QStringList &words)
{
    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    for (const QString &word : words) {
        CFStringRef text = ZNCFStringCreateFromQString(word);
        CFArrayAppendValue(array, text);
        CFRelease(text);
    }
    set(meta, array);
    CFRelease(array);
}

void setString(ZNMetaDataRef meta, void (*set)(ZNMetaDataRef, CFStringRef), const QString &value)
{
    CFStringRef text = ZNCFStringCreateFromQString(value);
    set(meta, text);
    CFRelease(text);
}

TEST(ExploreMetadataReaderTest, MetadataObjectInCatalogForm)
{
    Meta meta;
    setString(meta.get(), ZNMetaDataSetMake, QStringLiteral("Hushcam"));
    setString(meta.get(), ZNMetaDataSetModel, QStringLiteral("H1"));
    ZNMetaDataSetDateTime(meta.get(), ZNMetaDataDateTime{2020, 5, 6, 7, 8, 9, 250}, true, 2 * 3600);
    ZNMetaDataSetGPS(meta.get(), -33.8568, 151.2153);
    ZNMetaDataSetOrientation(meta.get(), kZNMetaDataOrientationRotate90CCW);
    ZNMetaDataSetColorSpace(meta.get(), kZNColorProfileStandardAdobeRGB);
    ZNMetaDataSetResolution(meta.get(), 118, 118);
    ZNMetaDataSetResolutionUnits(meta.get(), kZNMetaDataResolutionUnitCentimeter);
    ZNMetaDataSetDimensions(meta.get(), 4000, 3000);
    ZNMetaDataSetRating(meta.get(), 3);
    setString(meta.get(), ZNMetaDataSetLabel, QStringLiteral("Blue"));
    setStrings(meta.get(), ZNMetaDataSetKeywords, {QStringLiteral("harbour"), QStringLiteral("night")});
    setStrings(meta.get(), ZNMetaDataSetHierarchicalKeywords, {QStringLiteral("Places|Sydney")});

    ZNExploreMetadataProperties props;
    ASSERT_EQ(ZNExploreMetadataReader::fromMetaData(meta.get(), props), 0);
    EXPECT_EQ(props.make(), QStringLiteral("Hushcam"));
    EXPECT_EQ(props.model(), QStringLiteral("H1"));
    EXPECT_EQ(props.captureDate(), QDateTime(QDate(2020, 5, 6), QTime(7, 8, 9, 250), Qt::OffsetFromUTC, 7200));
    EXPECT_EQ(props.captureDate().offsetFromUtc(), 7200);
    ASSERT_TRUE(props.hasLocation());
    EXPECT_NEAR(props.latitude(), -33.8568, 1e-5);
    EXPECT_NEAR(props.longitude(), 151.2153, 1e-5);
    EXPECT_EQ(props.orientation(), 8);
    EXPECT_EQ(props.cameraOrientation(), 8);
    EXPECT_EQ(props.colorSpace(), QStringLiteral("1998"));
    int unit = 0;
    double x = 0, y = 0;
    ASSERT_TRUE(props.resolution(unit, x, y));
    EXPECT_EQ(unit, 3);
    EXPECT_DOUBLE_EQ(x, 118);
    EXPECT_EQ(props.dimensions(), QSize(4000, 3000));
    EXPECT_EQ(props.rating(), 3);
    EXPECT_EQ(props.userFlag(), 0);
    EXPECT_EQ(props.label(), QStringLiteral("Blue"));
    EXPECT_EQ(props.keywords(), (QStringList{QStringLiteral("harbour"), QStringLiteral("night")}));
    EXPECT_EQ(props.hierarchicalKeywords(), QStringList{QStringLiteral("Places|Sydney")});

    // A rejected photo is a like state, not a rating; an object without
    // values sets nothing, so that merging it keeps what the catalog has.
    Meta rejected;
    ZNMetaDataSetRating(rejected.get(), -1);
    ZNExploreMetadataProperties flagged;
    ASSERT_EQ(ZNExploreMetadataReader::fromMetaData(rejected.get(), flagged), 0);
    EXPECT_EQ(flagged.userFlag(), kZNMetaDataUserFlagRejected);
    EXPECT_FALSE(flagged.isSet(ZNExploreMetadataProperties::kRating));

    Meta empty;
    ZNExploreMetadataProperties nothing;
    ASSERT_EQ(ZNExploreMetadataReader::fromMetaData(empty.get(), nothing), 0);
    EXPECT_TRUE(nothing.isEmpty()) << QJsonDocument(nothing.toJson()).toJson().toStdString();
    EXPECT_EQ(ZNExploreMetadataReader::fromMetaData(nullptr, nothing), 1005);
}

// A sidecar beside the photo ("photo.jpg.xmp" here) turns it and rates it;
// the camera's orientation stays what the file says. A sidecar that is not
// XMP leaves the file's values.
TEST(ExploreMetadataReaderTest, SidecarIsLaidOverTheFile)
{
    if (!QFileInfo::exists(samplePhoto()))
        GTEST_SKIP() << "no sample photo";
    const struct {
        const char *name;
        QByteArray sidecar;
        int orientation, rating;
    } cases[] = {
        {"XMP sidecar",
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
         "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\""
         " xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" xmp:Rating=\"2\" tiff:Orientation=\"8\"/>"
         "</rdf:RDF></x:xmpmeta>",
         8, 2},
        {"not XMP", "{\"Rating\": 5}", 1, ZNExploreMetadataProperties::kInvalidRating},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString photo = dir.filePath(QStringLiteral("photo.jpg"));
        ASSERT_TRUE(QFile::copy(samplePhoto(), photo));
        QFile sidecar(photo + QStringLiteral(".xmp"));
        ASSERT_TRUE(sidecar.open(QIODevice::WriteOnly));
        sidecar.write(c.sidecar);
        sidecar.close();

        ZNExploreMetadataProperties props;
        ASSERT_EQ(ZNExploreMetadataReader::read(photo, props), 0);
        EXPECT_EQ(props.orientation(), c.orientation);
        EXPECT_EQ(props.cameraOrientation(), 1);
        EXPECT_EQ(props.rating(), c.rating);
        EXPECT_EQ(props.model(), QStringLiteral("E-P3"));
    }
}

// The catalog reads files on several threads at once. Lens names printed
// from maker notes reach exiv2's process-wide configuration lookup (the
// thread checker shows it when unguarded); HEIC files go through libheif.
TEST(ExploreMetadataReaderTest, ThreadsReadingAtOnceGetWhatOneThreadGets)
{
    QStringList paths;
    for (const char *name : {"canon_powershot_sx60hs_iso800_night_orient6.jpg", "canon_eos_1300d_iso400_underexposed.jpg",
                             "apple_iphonexr_iso400_gps_orient6.heic", "apple_iphone6_gps.jpg"}) {
        const QString path = testPhotosDir() + QLatin1Char('/') + QLatin1String(name);
        if (QFileInfo::exists(path))
            paths.append(path);
    }
    if (paths.isEmpty())
        GTEST_SKIP() << "no shared test photos";
    auto readOne = [](const QString &path) {
        ZNExploreMetadataProperties props;
        const int result = ZNExploreMetadataReader::read(path, props);
        return result == 0 ? props.toJson() : QJsonObject{{QStringLiteral("result"), result}};
    };
    QList<QJsonObject> expected;
    for (const QString &path : paths)
        expected.append(readOne(path));

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 4; ++i) {
                const int which = (t + i) % int(paths.size());
                if (readOne(paths[which]) != expected[which])
                    ++mismatches;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
    for (const QJsonObject &props : expected)
        EXPECT_FALSE(props.contains(QStringLiteral("result")));
}

} // namespace
