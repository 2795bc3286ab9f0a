#include "import/camera/ELCameraMgr.h"
#include "import/camera/ELCameraSetting.h"
#include "import/camera/ELCameraSettings.h"

#include <gtest/gtest.h>

namespace {

struct Table {
    ELCameraSettings *p = new ELCameraSettings;
    explicit Table(const char *file) { loaded = p->load(QString::fromLatin1(file)); }
    ~Table() { p->Release(); }
    int loaded = -1;
};

QStringList texts(const ELCameraSettings *table, int make)
{
    QStringList out;
    for (int i = 0; i < table->count(); ++i)
        out << table->settingAt(i)->displayName(make);
    return out;
}

} // namespace

// The main window's start-up fails when a table is missing, so every
// shipped table must load and be filed under its property.
TEST(ELCameraMgr, InitializeLoadsEveryTable)
{
    ELCameraMgr *cameras = ELCameraMgr::sharedInstance();
    ASSERT_EQ(cameras->initialize(nullptr), 0);
    EXPECT_EQ(cameras->tableFieldKeys(),
              (QStringList{"", "ae_mode", "aperture", "auto_focus_mode", "exposure_compensation", "iso_speed",
                           "live_preview_af_mode", "quality", "save_to", "shooting_mode", "shutter_speed",
                           "video_recording_size", "white_balance"}));
    struct Case {
        const char *field;
        int entries;
    } cases[] = {{"ae_mode", 26},      {"aperture", 93},      {"auto_focus_mode", 4},
                 {"", 12},             {"exposure_compensation", 47}, {"iso_speed", 63},
                 {"live_preview_af_mode", 6}, {"quality", 113}, {"save_to", 3},
                 {"shooting_mode", 7}, {"shutter_speed", 83}, {"video_recording_size", 0},
                 {"white_balance", 23}};
    for (const Case &c : cases) {
        const ELCameraSettings *table = cameras->settingsForField(QString::fromLatin1(c.field));
        ASSERT_NE(table, nullptr) << c.field;
        EXPECT_EQ(table->count(), c.entries) << c.field;
    }
    EXPECT_EQ(ELCameraMgr::watchedPropertyKeys().size(), 33);
}

TEST(ELCameraSettings, TextsDependOnTheCameraMake)
{
    Table wb("WhiteBalanceValues.plist");
    ASSERT_EQ(wb.loaded, 0);
    EXPECT_EQ(wb.p->title(), QStringLiteral("White Balance"));
    const ELCameraSetting *measure = wb.p->settingForValue(19);
    ASSERT_NE(measure, nullptr);
    EXPECT_EQ(measure->displayName(ELCameraSetting::kMakeCanon), QString());
    EXPECT_EQ(measure->displayName(ELCameraSetting::kMakeNikon), QStringLiteral("Measure"));
    EXPECT_EQ(wb.p->settingForValue(2)->displayName(ELCameraSetting::kMakeNikon), QStringLiteral("Daylight"));
    EXPECT_EQ(wb.p->settingForValue(2)->displayName(7), QString());

    Table shutter("ShutterValues.plist");
    ASSERT_EQ(shutter.loaded, 0);
    EXPECT_EQ(shutter.p->settingForValue(2)->text(), QStringLiteral("30\""));
    EXPECT_EQ(shutter.p->settingForValue(24)->displayName(ELCameraSetting::kMakeNikon), QStringLiteral("1/1.3"));
    EXPECT_EQ(shutter.p->settingForValue(82)->text(), QStringLiteral("Time"));
}

TEST(ELCameraSettings, AvailableSubsetKeepsTheCamerasOrder)
{
    Table wb("WhiteBalanceValues.plist");
    ELCameraSettings *subset = wb.p->availableSubset({7, 3, 99});
    EXPECT_EQ(texts(subset, ELCameraSetting::kMakeCanon), (QStringList{"Manual", "Cloudy"}));
    EXPECT_EQ(subset->fieldKey(), QStringLiteral("white_balance"));
    EXPECT_TRUE(subset->isEnabledInMode(3));
    EXPECT_FALSE(subset->isEnabledInMode(6));
    subset->Release();
}

TEST(ELCameraSettings, ProgramsThatAllowAChange)
{
    Table aperture("ApertureValues.plist");
    Table mode("AEModeValues.plist");
    for (int ae = 1; ae <= 8; ++ae) {
        EXPECT_EQ(aperture.p->isEnabledInMode(ae), ae >= 3 && ae <= 5) << ae;
        EXPECT_TRUE(mode.p->isEnabledInMode(ae)) << ae;
    }
}

TEST(ELCameraSettings, TablesWithoutFieldOrEntries)
{
    Table errors("ErrorValues.plist");
    ASSERT_EQ(errors.loaded, 0);
    EXPECT_TRUE(errors.p->fieldKey().isEmpty());
    EXPECT_TRUE(errors.p->title().isEmpty());
    EXPECT_EQ(errors.p->settingForValue(12)->text(), QStringLiteral("Battery Too Low"));

    Table video("VideoRecordingSizeValues.plist");
    ASSERT_EQ(video.loaded, 0);
    EXPECT_EQ(video.p->count(), 0);

    Table missing("NoSuchValues.plist");
    EXPECT_NE(missing.loaded, 0);
}
