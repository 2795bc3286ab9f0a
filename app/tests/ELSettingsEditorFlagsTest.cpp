// Flags of the settings store that the editor reads through the host's
// preferences: "ShowMaskPreviewHover", on until the user turns it off.

#include "app/settings/ELSettings.h"
#include "app/settings/ELSettingsWrapper.h"
#include "app/tests/ELSettingsFixture.h"
#include "platform/core/ZNPreferenceKeys.h"

namespace {

class EditorFlags : public ELSettingsFixture
{
};

TEST_F(EditorFlags, MaskHoverPreviewIsOnUntilStoredOff)
{
    EXPECT_TRUE(open()->showMaskPreviewHover()) << "a first start";
    startOver();
    prepare({{QStringLiteral("ShowMaskPreviewHover"), false}});
    EXPECT_FALSE(open()->showMaskPreviewHover());
}

TEST_F(EditorFlags, TheHostsPreferencesServeTheSharedStoresFlag)
{
    ELSettings *shared = ELSettings::sharedInstance();
    ASSERT_NE(shared, nullptr);
    const bool was = shared->showMaskPreviewHover();
    ELSettingsWrapper wrapper;
    for (const bool on : {false, true}) {
        shared->setShowMaskPreviewHover(on);
        bool read = !on;
        EXPECT_EQ(wrapper.boolValue(QLatin1String(ZNPreferenceKeys::kShowMaskPreviewHover), read), 0);
        EXPECT_EQ(read, on);
    }
    shared->setShowMaskPreviewHover(was);
}

} // namespace
