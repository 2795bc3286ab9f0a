#include "app/shell/ELGettingStartedToolbox.h"

#include "ELGuiAppFixture.h"
#include "app/settings/ELSettings.h"
#include "platform/widgets/VemoMessageBox.h"

#include <QtCore/QUrlQuery>
#include <gtest/gtest.h>

namespace {

const char *const kDeclinedKeys[] = {"ShownTipsBrowse", "ShownTipsDevelop", "ShownTipsLocal",  "ShownTipsEffects",
                                     "ShownTipsSky",    "ShownTipsPortrait", "ShownTipsResize", "ShownTipsRestore"};

class GettingStartedToolboxTest : public ELGuiAppFixture
{
protected:
    void SetUp() override
    {
        ELGuiAppFixture::SetUp();
        settings = ELSettings::sharedInstance();
        ASSERT_NE(settings, nullptr);
        for (const char *key : kDeclinedKeys)
            settings->remove(QLatin1String(key));
        for (const char *key : {"HasAskedUserToShowTips", "ShownTipsInHomeModule", "TestGuidehallUrl"})
            settings->remove(QLatin1String(key));
        VemoMessageBox::setTestResponder([this](VemoMessageBoxRequest &request) {
            asked.append(request.text);
            return int(answer);
        });
    }
    void TearDown() override
    {
        VemoMessageBox::setTestResponder(nullptr);
        ELGuiAppFixture::TearDown();
    }

    ELSettings *settings = nullptr;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    QStringList asked;
    ELGettingStartedToolbox toolbox;
};

TEST_F(GettingStartedToolboxTest, DecliningTipsSettlesEveryModuleAndIsAskedOnce)
{
    settings->setValue("ShownTipsInHomeModule", true);
    answer = QMessageBox::No;
    EXPECT_FALSE(toolbox.askShowModuleTips(QStringLiteral("Develop")));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.at(0).contains(QStringLiteral("the Develop module")));
    for (const char *key : kDeclinedKeys)
        EXPECT_TRUE(settings->boolValue(key, false)) << key;
    EXPECT_FALSE(settings->boolValue("ShownTipsInHomeModule", true));
    EXPECT_TRUE(settings->boolValue("HasAskedUserToShowTips", false));

    // Asked once per user: every later module may show its tips.
    EXPECT_TRUE(toolbox.askShowModuleTips(QStringLiteral("Home")));
    EXPECT_EQ(asked.size(), 1);
}

TEST_F(GettingStartedToolboxTest, AcceptingTipsChangesNoModuleFlag)
{
    EXPECT_TRUE(toolbox.askShowModuleTips(QStringLiteral("Develop")));
    EXPECT_EQ(asked.size(), 1);
    EXPECT_FALSE(settings->contains(QStringLiteral("ShownTipsDevelop")));
    EXPECT_TRUE(settings->boolValue("HasAskedUserToShowTips", false));
}

TEST_F(GettingStartedToolboxTest, AddressesComeFromTheConfiguredSiteOnly)
{
    EXPECT_TRUE(toolbox.learningHubUrl().isEmpty());
    EXPECT_FALSE(toolbox.openUserGuides());

    toolbox.setSiteBase(QStringLiteral("http://127.0.0.1:8080/"));
    const QUrl hub = toolbox.learningHubUrl();
    EXPECT_EQ(hub.path(), QStringLiteral("/learning-hub/"));
    const QUrlQuery query(hub);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("product")), ELHostConfig::sharedInstance()->productShortName());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("version")), ELHostConfig::sharedInstance()->versionString());
    EXPECT_FALSE(query.hasQueryItem(QStringLiteral("res")));

    // A test address is used as it stands, without the product query.
    settings->setValue("TestGuidehallUrl", QStringLiteral("http://127.0.0.1:9000/hub"));
    EXPECT_EQ(toolbox.learningHubUrl(), QUrl(QStringLiteral("http://127.0.0.1:9000/hub")));
}

} // namespace
