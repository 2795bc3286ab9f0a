// The pane controller's first-show flag comes from the settings file and
// reaches the editor through the preferences adapter.

#include "app/settings/ELSettingsWrapper.h"
#include "app/tests/ELSettingsFixture.h"
#include "platform/core/ZNPreferenceKeys.h"

namespace {

using PaneFlags = ELSettingsFixture;

TEST_F(PaneFlags, DevelopPanesFirstShowIsReadFromTheFile)
{
    const struct {
        QVariant stored;   // invalid: the key is absent
        bool read;
    } cases[] = {{QVariant(), true}, {QStringLiteral("false"), false}, {QStringLiteral("true"), true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        startOver();
        if (c.stored.isValid())
            prepare({{QStringLiteral("DevelopPanesFirstShow"), c.stored}});
        EXPECT_EQ(open()->developPanesFirstShow(), c.read);
    }
}

TEST_F(PaneFlags, TheAdapterServesTheSharedStoresFlag)
{
    ELSettings *shared = ELSettings::sharedInstance();
    ASSERT_NE(shared, nullptr);
    const bool kept = shared->developPanesFirstShow();
    ELSettingsWrapper wrapper;
    for (const bool value : {false, true}) {
        shared->setDevelopPanesFirstShow(value);
        bool read = !value;
        EXPECT_EQ(wrapper.boolValue(ZNPreferenceKeys::kDevelopPanesFirstShow, read), 0);
        EXPECT_EQ(read, value);
    }
    shared->setDevelopPanesFirstShow(kept);
}

} // namespace
