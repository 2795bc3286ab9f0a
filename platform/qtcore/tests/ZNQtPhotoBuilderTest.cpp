// The photo builder over real photos: documents of the right size, the
// settings found in the settings service (earlier releases' keys
// included), rendering with and without a settings renderer, and the
// preview parameters it makes.

#include "platform/core/ZNImage.h"
#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFData.h"
#include "platform/document/ZNDoc.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/services/ZNNDPresetWrapper.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/ZNNDServiceParams.h"
#include "platform/qtcore/services/ZNPreviewSvcParams.h"
#include "platform/qtcore/services/ZNQtPhotoBuilder.h"
#include "platform/qtcore/tests/NDTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QByteArray kCurrentKey("proc3");
const QByteArray kOlderKey("proc2");

QString photo(const char *name)
{
    return QDir(QStringLiteral(HD_TESTDATA_PHOTOS)).filePath(QString::fromLatin1(name));
}

// A shared settings service in a folder of its own, whose process module
// reads kCurrentKey and, from an earlier release, kOlderKey.
class PhotoBuilderFixture : public ndtest::SharedServiceTest {
protected:
    void configure(ZNNDServiceParams &params) override
    {
        params.setPhotoSettingPresetTypes(ZNNDService::kZNTYLPluginIDProcess, {kCurrentKey, kOlderKey});
    }
    void TearDown() override
    {
        ZNQtPhotoBuilder::setSettingsRenderer({});
        SharedServiceTest::TearDown();
    }

    static ZNPhotoLocation *location(const QString &path, const QString &guid)
    {
        auto *where = new ZNPhotoLocation(ZNQtPath(path));
        where->setGuid(guid);
        return where;
    }
};

struct LocationRelease {
    void operator()(ZNPhotoLocation *location) const { location->release(); }
};
using LocationPtr = std::unique_ptr<ZNPhotoLocation, LocationRelease>;

} // namespace

TEST_F(PhotoBuilderFixture, LoadFromInfoGivesTheDocumentAndItsStoredSettings)
{
    struct Case {
        const char *file;
        int width, height, depth;
        QByteArray key;   // where the settings are stored; empty: none
        ZNQtPhotoBuilder::ImageFormatImplementation implementation;
    };
    const Case cases[] = {
        {"olympus_pen_e-p3_iso1600.jpg", 1280, 960, 8, kCurrentKey, ZNQtPhotoBuilder::kImplementationDocument},
        {"kodak_kodim23_parrots.png", 768, 512, 8, kOlderKey, ZNQtPhotoBuilder::kImplementationDocument},
        {"libvips_sample_16bit.tif", 290, 442, 16, kCurrentKey, ZNQtPhotoBuilder::kImplementationDocument},
        {"th.jpg", 0, 0, 8, QByteArray(), ZNQtPhotoBuilder::kImplementationDocument},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        if (!QFileInfo::exists(photo(c.file)))
            GTEST_SKIP() << "test photos absent";
        const QString guid = QStringLiteral("guid-") + QString::fromLatin1(c.file);
        const QByteArray bytes = QByteArray("settings of ") + c.file;
        if (!c.key.isEmpty())
            store(guid, c.key, bytes);

        LocationPtr where(location(photo(c.file), guid));
        ZNQtPhotoBuilder builder;
        ASSERT_EQ(builder.loadFromInfo(where.get()), 0);
        ASSERT_NE(builder.document, nullptr);
        const ZNRect bounds = ZNDocGetBounds(builder.document);
        if (c.width > 0) {
            EXPECT_EQ(bounds.width, c.width);
            EXPECT_EQ(bounds.height, c.height);
        }
        EXPECT_GT(bounds.width, 0);
        EXPECT_EQ(ZNDocGetDepth(builder.document), c.depth);
        EXPECT_EQ(builder.implementation, c.implementation);
        EXPECT_EQ(builder.path(), ZNQtPath(photo(c.file)));
        EXPECT_EQ(builder.guid(), guid);
        EXPECT_FALSE(builder.migrated);
        if (c.key.isEmpty()) {
            EXPECT_EQ(builder.photoSettings, nullptr);
        } else {
            ASSERT_NE(builder.photoSettings, nullptr);
            EXPECT_EQ(builder.photoSettings->dataBytes(), bytes);
        }
        bool flag = false;
        EXPECT_EQ(builder.settingsArchiveFlag(&flag), 0);
        EXPECT_EQ(flag, c.key.isEmpty());
    }
}

TEST_F(PhotoBuilderFixture, ALoadStartsFromNothing)
{
    if (!QFileInfo::exists(photo("th.jpg")))
        GTEST_SKIP() << "test photos absent";
    store(QStringLiteral("first"), kCurrentKey, "first settings");
    ZNQtPhotoBuilder builder;
    LocationPtr first(location(photo("kodak_kodim23_parrots.png"), QStringLiteral("first")));
    ASSERT_EQ(builder.loadFromInfo(first.get()), 0);
    ASSERT_NE(builder.photoSettings, nullptr);

    // A second photo without settings must not keep the first one's.
    LocationPtr second(location(photo("th.jpg"), QStringLiteral("second")));
    ASSERT_EQ(builder.loadFromInfo(second.get()), 0);
    EXPECT_EQ(builder.photoSettings, nullptr);

    // A failed load leaves no document of the photo before.
    LocationPtr missing(location(mDir.filePath(QStringLiteral("gone.jpg")), QStringLiteral("third")));
    EXPECT_NE(builder.loadFromInfo(missing.get()), 0);
    EXPECT_EQ(builder.document, nullptr);
    EXPECT_EQ(builder.implementation, ZNQtPhotoBuilder::kImplementationNone);
    EXPECT_EQ(builder.loadFromInfo(nullptr), 1005);
}

TEST_F(PhotoBuilderFixture, RenderAppliesSettingsOnlyThroughTheInstalledRenderer)
{
    if (!QFileInfo::exists(photo("libvips_sample_16bit.tif")))
        GTEST_SKIP() << "test photos absent";
    store(QStringLiteral("tif"), kCurrentKey, "warm");
    LocationPtr where(location(photo("libvips_sample_16bit.tif"), QStringLiteral("tif")));
    ZNQtPhotoBuilder builder;
    ASSERT_EQ(builder.loadFromInfo(where.get()), 0);

    // Without a renderer: the composite as read, in 8 bits unless 16 are
    // asked for, and one log line however often it happens.
    ZNLogCapture::start();
    for (const bool sixteen : {false, true, false}) {
        builder.output16Bit = sixteen;
        ZNImageRef image = nullptr;
        ASSERT_EQ(builder.render(&image, nullptr), 0);
        EXPECT_EQ(ZNImageGetDepth(image), sixteen ? 16 : 8);
        EXPECT_EQ(ZNImageGetWidth(image), 290);
        ZNImageRelease(image);
    }
    const QStringList lines = ZNLogCapture::lines();
    ZNLogCapture::stop();
    EXPECT_LE(lines.filter(QStringLiteral("no settings renderer")).size(), 1);

    // With one: it gets the document and the settings, and its failure is
    // the render's.
    QByteArray seen;
    int answer = 0;
    ZNQtPhotoBuilder::setSettingsRenderer(
        [&](const ZNQtPhotoBuilder::RenderRequest &request, ZNImageRef *out, ZNColorProfileRef *profile) {
            seen = QByteArray(reinterpret_cast<const char *>(CFDataGetBytePtr(request.settings)),
                              int(CFDataGetLength(request.settings)));
            if (answer != 0)
                return answer;
            *profile = nullptr;
            return ZNImageCreateWithParams2(ZNRect{0, 0, 10, 20}, 16, 3, kZNImageModelRGB, out);
        });
    builder.output16Bit = false;
    ZNDocRef rendered = nullptr;
    ASSERT_EQ(builder.render(&rendered), 0);
    EXPECT_EQ(seen, QByteArray("warm"));
    EXPECT_EQ(ZNDocGetBounds(rendered).width, 10);
    EXPECT_EQ(ZNDocGetDepth(rendered), 8);
    EXPECT_EQ(ZNDocGetLayerCount(rendered), 1);
    ZNDocRelease(rendered);
    answer = 1001;
    ZNImageRef image = nullptr;
    EXPECT_EQ(builder.render(&image, nullptr), 1001);
    EXPECT_EQ(image, nullptr);

    ZNQtPhotoBuilder empty;
    EXPECT_EQ(empty.render(&image, nullptr), 1016);
}

TEST_F(PhotoBuilderFixture, PreviewsAreReadNoLargerThanAsked)
{
    if (!QFileInfo::exists(photo("canon_eos_1300d_iso400_underexposed.jpg")))
        GTEST_SKIP() << "test photos absent";
    ZNQtPhotoBuilder builder;
    ZNDocRef doc = nullptr;
    ASSERT_EQ(builder.loadPreviews(ZNQtPath(photo("canon_eos_1300d_iso400_underexposed.jpg")), ZNExploreKey(),
                                   QString(), QSize(400, 400), &doc, nullptr, 0),
              0);
    ASSERT_NE(doc, nullptr);
    ZNImageRef best = ZNDocGetBestPreview(doc);
    ASSERT_NE(best, nullptr);
    EXPECT_LE(std::max(ZNImageGetWidth(best), ZNImageGetHeight(best)), 400);
    EXPECT_GT(ZNImageGetWidth(best), 0);
    ZNDocRelease(doc);
    EXPECT_EQ(builder.loadPreviews(ZNQtPath(), ZNExploreKey(), QString(), QSize(), &doc, nullptr, 0), 1026);
}

TEST_F(PhotoBuilderFixture, ParamsCarryThePhotoAndItsSettings)
{
    const QString path = photo("olympus_pen_e-p3_iso1600.jpg");
    store(QStringLiteral("params"), kCurrentKey, "settings");
    LocationPtr where(location(path, QStringLiteral("params")));
    ZNQtPhotoBuilder builder;
    if (QFileInfo::exists(path))
        ASSERT_EQ(builder.loadFromInfo(where.get()), 0);
    ZNPreviewSvcParams *params = nullptr;
    ASSERT_EQ(builder.makeParams(ZNQtPath(path), true, &params), 0);
    std::unique_ptr<ZNPreviewSvcParams> owned(params);
    EXPECT_EQ(params->path, ZNQtPath(path));
    EXPECT_EQ(params->size, builder.defaultPreviewSize);
    EXPECT_EQ(params->previewTypes, int(ZNPreviewSvcParams::kTypeFit));
    if (QFileInfo::exists(path)) {
        EXPECT_EQ(params->guid, QStringLiteral("params"));
        ASSERT_EQ(params->settingsUuids.size(), 1);
        EXPECT_EQ(params->settingsUuids.first().toUtf8(), builder.photoSettings->uuid());
    }

    ZNPreviewSvcParams *raw = nullptr;
    ASSERT_EQ(builder.makeParams(ZNQtPath(QStringLiteral("/nowhere/shot.cr2")), true, &raw), 0);
    EXPECT_EQ(raw->previewTypes, int(ZNPreviewSvcParams::kTypeFast));
    EXPECT_TRUE(raw->settingsUuids.isEmpty());
    delete raw;
    EXPECT_EQ(builder.makeParams(ZNQtPath(), true, &raw), 1026);
    EXPECT_EQ(builder.createCacheCollection(ZNExploreKey(), nullptr), 1003);
}
