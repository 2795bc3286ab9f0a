// The program's stack document builder: what it passes to the photo
// builder, what it keeps of the photo's settings, and that a cancel wins.

#include "edit/loading/ELStackDocBuilder.h"
#include "edit/tests/PCLoadingFixtures.h"
#include "edit/tests/PCEditServicesFixture.h"

#include "batch/photobuilder/ELPhotoBuilder.h"
#include "platform/core/ZNProgress.h"
#include "platform/corefoundation/CFData.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/ZNNDPresetWrapper.h"
#include "platform/qtcore/services/stack/ZNCoreStackRefs.h"

#include <gtest/gtest.h>

namespace {

using loadtest::DocRef;

// The photo builder's outcome is scripted; the rest of the load is real.
class ScriptedBuilder : public ELStackDocBuilder
{
public:
    ZNDocRef doc = nullptr;
    int code = 0;
    bool migrate = false;
    ZNNDPresetWrapper *settings = nullptr;
    bool cancelWhileLoading = false;

    bool sawCompositeOnly = false;
    bool sawController = false;

protected:
    int loadPhoto(ELPhotoBuilder &photoBuilder, ZNPhotoLocation *) override
    {
        sawCompositeOnly = photoBuilder.compositeOnly;
        sawController = photoBuilder.docCtrlr() != nullptr;
        photoBuilder.setDoc(doc);
        photoBuilder.migrated = migrate;
        photoBuilder.setPhotoSettings(settings);
        if (cancelWhileLoading)
            ZNProgressSetCancel(cancelProgress(), true);
        return code;
    }
};

struct Location {
    ZNPhotoLocation *location;
    explicit Location(const QString &path) : location(new ZNPhotoLocation(ZNQtPath(path))) {}
    ~Location() { location->release(); }
};

TEST(ELStackDocBuilder, CompositeOnlyReachesThePhotoBuilderForPhotoshopFilesOnly)
{
    DocRef doc(loadtest::makeRGBDoc());
    struct Case {
        const char *path;
        bool compositeOnly;
        bool passed;
    } cases[] = {
        {"/photos/layers.psd", true, true},
        {"/photos/large.PSB", true, true},
        {"/photos/layers.psd", false, false},
        {"/photos/flat.jpg", true, false},
        {"/photos/flat.tif", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        ScriptedBuilder builder;
        builder.doc = doc.doc;
        builder.compositeOnly = c.compositeOnly;
        Location at(QString::fromLatin1(c.path));
        EXPECT_EQ(builder.loadDoc(at.location, nullptr, 1), 0);
        EXPECT_EQ(builder.sawCompositeOnly, c.passed);
        EXPECT_EQ(builder.doc, doc.doc);
    }
}

TEST(ELStackDocBuilder, SettingsMigratedIntoAGivenControllerAreNotKeptToApplyAgain)
{
    DocRef doc(loadtest::makeRGBDoc());
    ZNRef<ZNNDPresetWrapper> stored(new ZNNDPresetWrapper);
    stored->setData(QByteArray("settings archive"));
    ZNRef<PCStackDocCtrlr> proxy(new PCStackDocCtrlr);

    struct Case {
        const char *what;
        bool withController;
        bool migrated;
        bool expectMigrated;
        bool expectSettings;
    } cases[] = {
        {"migrated into the given controller", true, true, true, false},
        {"migrated without a controller: the settings are kept", false, true, false, true},
        {"stored settings with a controller", true, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedBuilder builder;
        builder.doc = doc.doc;
        builder.migrate = c.migrated;
        builder.settings = stored.get();
        Location at(QStringLiteral("/photos/flat.jpg"));
        EXPECT_EQ(builder.loadDoc(at.location, c.withController ? proxy.get() : nullptr, 1), 0);
        EXPECT_EQ(builder.sawController, c.withController);
        EXPECT_EQ(builder.migratedSettings, c.expectMigrated);
        EXPECT_EQ(builder.photoSettings() != nullptr, c.expectSettings);
        if (c.expectSettings)
            EXPECT_EQ(builder.photoSettings(), stored->data());
    }
}

TEST(ELStackDocBuilder, ACancelAlwaysGives1007)
{
    DocRef doc(loadtest::makeRGBDoc());
    struct Case {
        const char *what;
        int photoBuilderCode;
        bool cancel;
        int expected;
    } cases[] = {
        {"the photo builder succeeded", 0, true, 1007},
        {"the photo builder failed", 1068, true, 1007},
        {"no cancel: its failure", 1068, false, 1068},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedBuilder builder;
        builder.doc = c.photoBuilderCode == 0 ? doc.doc : nullptr;
        builder.code = c.photoBuilderCode;
        builder.cancelWhileLoading = c.cancel;
        ZNProgressRef cancel = ZNProgressCreate();
        builder.setCancelProgress(cancel);
        ZNProgressRelease(cancel);
        Location at(QStringLiteral("/photos/flat.jpg"));
        EXPECT_EQ(builder.loadDoc(at.location, nullptr, 1), c.expected);
        EXPECT_EQ(builder.photoSettings(), nullptr);
    }
}

TEST(ELStackDocBuilder, LoadsARealPhotoIntoAController)
{
    PCEditServices services;
    ELStackDocBuilder builder;
    builder.optionA = builder.optionC = true;
    Location at(QStringLiteral(HD_SAMPLES_DIR "/olympus_pen_e-p3_iso1600.jpg"));
    ASSERT_EQ(builder.loadDoc(at.location, nullptr, 1), 0);
    ASSERT_NE(builder.doc(), nullptr);
    EXPECT_TRUE(builder.isValidDepthAndColor());
    EXPECT_EQ(builder.path().fileName(), QStringLiteral("olympus_pen_e-p3_iso1600.jpg"));
    PCStackDocCtrlr *made = nullptr;
    ASSERT_EQ(builder.createDocCtrlr(&made), 0);
    ZNRef<PCStackDocCtrlr> docCtrlr(made);
    EXPECT_EQ(docCtrlr->numLayers(), 1);
    EXPECT_TRUE(docCtrlr->imageLoaded());

    Location missing(QStringLiteral("/no/such/photo.jpg"));
    EXPECT_NE(builder.loadDoc(missing.location, nullptr, 1), 0);
}

} // namespace
