#include "edit/stylepreview/EXStylePreviewCtrlr.h"

#include <QtWidgets/QWidget>
#include <gtest/gtest.h>

namespace {

class StylePreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctrlr.setClassIDs({"zeta.glow", "alpha.glow", "ghost", "beta.grain"});
        ctrlr.setBundleInfoLookup([](const QString &classID) -> std::optional<EXStylePreviewCtrlr::FilterRecord> {
            if (classID == QLatin1String("ghost"))
                return std::nullopt;
            EXStylePreviewCtrlr::FilterRecord record;
            // Two bundles share the English name "Glow".
            const bool glow = classID.endsWith(QLatin1String("glow"));
            record.englishName = glow ? QStringLiteral("Glow") : QStringLiteral("Grain");
            record.displayName = QStringLiteral("Shown ") + classID;
            record.description = classID + QStringLiteral(" description");
            record.copyright = QStringLiteral("Credit");
            record.keywords = {classID};
            return record;
        });
        ASSERT_EQ(ctrlr.initialize(), 0);
    }

    QWidget browser;
    EXStylePreviewCtrlr ctrlr{&browser, 300};
};

TEST_F(StylePreviewTest, UnknownClassIdsStayListedButGetNoRecord)
{
    EXPECT_EQ(ctrlr.records().size(), 3u);
    EXPECT_EQ(ctrlr.records().count(QStringLiteral("ghost")), 0u);
    EXPECT_EQ(ctrlr.classIDs(), QStringList({"zeta.glow", "alpha.glow", "ghost", "beta.grain"}));
}

TEST_F(StylePreviewTest, AKnownNameIsCompletedFromTheSmallestClassId)
{
    EXStylePreviewCtrlr::Options options;
    options.name = QStringLiteral("Glow");
    ctrlr.getOptionsFromBundle(options);
    EXPECT_EQ(options.classID, QStringLiteral("alpha.glow"));
    EXPECT_EQ(options.name, QStringLiteral("Shown alpha.glow"));
    EXPECT_EQ(options.description, QStringLiteral("alpha.glow description"));
    EXPECT_EQ(options.keywords, QStringList({"alpha.glow"}));
    EXPECT_TRUE(ctrlr.preview()->isVisible());
    EXPECT_GE(ctrlr.preview()->minimumHeight(), 300);
    ctrlr.closePreview();
    EXPECT_FALSE(ctrlr.preview()->isVisible());
}

TEST_F(StylePreviewTest, AnUnknownNameStillShowsThePreviewAsUndefined)
{
    EXStylePreviewCtrlr::Options options;
    options.name = QStringLiteral("Sparkle");
    options.keywords = {QStringLiteral("stale")};
    ctrlr.getOptionsFromBundle(options);
    EXPECT_EQ(options.name, QStringLiteral("Sparkle"));
    EXPECT_EQ(options.description, QStringLiteral("Undefined"));
    EXPECT_EQ(options.copyright, QStringLiteral("Undefined"));
    EXPECT_TRUE(options.keywords.isEmpty());
    EXPECT_EQ(options.classID, QStringLiteral("undefined"));
    EXPECT_TRUE(ctrlr.preview()->isVisible());
}

} // namespace
