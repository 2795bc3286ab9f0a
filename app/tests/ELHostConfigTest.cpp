#include "app/shell/ELHostConfig.h"

#include "platform/core/ZNProduct.h"
#include "platform/corefoundation/CFString.h"
#include "platform/qtcore/services/ZNNDService.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct LoadCase {
    const char *text;
    int result;
};

class HostConfigLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(HostConfigLoad, ResultOfTheConfigurationText)
{
    ELHostConfig config;
    const LoadCase &c = GetParam();
    EXPECT_EQ(config.loadText(c.text), c.result) << c.text;
    EXPECT_EQ(config.loaded, c.result == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostConfigLoad,
    ::testing::Values(LoadCase{"<------,18,03,00,------>\r\n", 0},
                      LoadCase{"<------,18,3,0,------>", 0},      // no leading zeros
                      LoadCase{"<------,018,0003,00,------>", 0}, // more leading zeros
                      LoadCase{"<------,18,03,------>", -1},      // four fields
                      LoadCase{"<------,18,03,00,00,------>", -1},// six fields
                      LoadCase{"", -1},
                      LoadCase{"<------,9999,03,00,------>", -1}, // unknown product
                      LoadCase{"<------,abc,03,00,------>", -1},  // no number: id 0
                      LoadCase{"<------,18,03,01,------>", 0},    // store build, store edition
                      LoadCase{"<------,18,03,02,------>", 0},    // beta build
                      LoadCase{"<------,18,09,01,------>", -1},   // store build, no store edition
                      LoadCase{"<------,104,01,00,------>", 0})); // the free edition

TEST(HostConfig, NoiseReductionProductAsShipped)
{
    ELHostConfig config;
    ASSERT_EQ(config.loadText("<------,18,03,00,------>\r\n"), 0);
    EXPECT_TRUE(config.productIsHushline());
    EXPECT_FALSE(config.isPremiumEdition());
    EXPECT_EQ(config.firstModuleID(), QByteArray(ZNNDService::kZNTYLPluginIDBrowseLight));
    EXPECT_FALSE(config.hasBrowseModule);
    EXPECT_FALSE(config.offersExport);
    EXPECT_TRUE(config.pluginsEnabled);
    EXPECT_TRUE(config.honoursConduitPsd);
    EXPECT_TRUE(config.autoUpdateAllowed);
    EXPECT_TRUE(config.analyticsAllowed);
    EXPECT_FALSE(config.storeBuild);
    EXPECT_FALSE(config.betaBuild);
    for (bool available : config.languageAvailable)
        EXPECT_TRUE(available);
    EXPECT_EQ(config.buildMode, 0);
    EXPECT_FALSE(config.title().isEmpty());
    EXPECT_FALSE(config.title().endsWith(QLatin1String(" Beta")));
    EXPECT_TRUE(config.editionWord().isEmpty());
    EXPECT_EQ(config.productShortName(), QStringLiteral("noise"));
    EXPECT_TRUE(CFEqual(config.settingsProductID(), kZNProductHushline));
    EXPECT_EQ(gHostProductName, config.configuredProductName);
}

TEST(HostConfig, BuildModes)
{
    ELHostConfig beta;
    ASSERT_EQ(beta.loadText("<------,18,03,02,------>"), 0);
    EXPECT_TRUE(beta.betaBuild);
    EXPECT_TRUE(beta.title().endsWith(QLatin1String(" Beta")));

    ELHostConfig store;
    ASSERT_EQ(store.loadText("<------,18,03,01,------>"), 0);
    EXPECT_TRUE(store.storeBuild);
    EXPECT_FALSE(store.autoUpdateAllowed);
}

TEST(HostConfig, FreeEditionStartsInTheStartModule)
{
    ELHostConfig config;
    ASSERT_EQ(config.loadText("<,104,01,00,>"), 0);
    EXPECT_TRUE(config.freeEdition);
    EXPECT_FALSE(config.hasBrowseModule);
    EXPECT_EQ(config.firstModuleID(), QByteArray(ZNNDService::kZNTYLPluginIDBrowseLight));
}

TEST(HostConfig, ProductsDecideModulesAndMenus)
{
    struct Case {
        int id;
        bool browse;
        bool exportEntries;
        bool conduitPsd;
    } cases[] = {
        {1, true, true, true},    // photo suite
        {3, false, false, true},  // effects
        {4, false, true, true},   // portrait
        {16, false, true, true},  // HDR
        {18, false, false, true}, // noise reduction
        {19, false, false, true}, // sky replacement
        {20, false, true, false}, // resize
        {22, true, true, true},   // keyword
    };
    for (const Case &c : cases) {
        ELHostConfig config;
        ASSERT_EQ(config.loadText(QByteArray("<,") + QByteArray::number(c.id) + ",01,00,>"), 0) << c.id;
        EXPECT_EQ(config.hasBrowseModule, c.browse) << c.id;
        EXPECT_EQ(config.offersExport, c.exportEntries) << c.id;
        EXPECT_EQ(config.honoursConduitPsd, c.conduitPsd) << c.id;
    }
}

TEST(HostConfig, SettingsProductOfThePhotoSuiteIsTheLayeredEditor)
{
    ELHostConfig suite;
    ASSERT_EQ(suite.loadText("<,1,01,00,>"), 0);
    EXPECT_TRUE(CFEqual(suite.settingsProductID(), kZNProductExactoLayers));
    EXPECT_EQ(suite.editionWord(), QStringLiteral("Apex"));
    EXPECT_TRUE(suite.title().contains(QLatin1String(" Apex ")));
}

TEST(HostConfig, UnknownProductHasNoShortName)
{
    ELHostConfig config;
    EXPECT_EQ(config.productShortName(), QStringLiteral("unknown"));
}

TEST(HostConfig, DocumentVersionsOfTheNoiseReductionProduct)
{
    ELHostConfig config;
    ASSERT_EQ(config.loadText("<------,18,03,00,------>\r\n"), 0);
    ASSERT_EQ(config.documentVersionLabels.size(), 13);
    const QByteArray id(kELDocPluginIDHushline);
    EXPECT_EQ(config.documentVersionLabels.first().first, id + "12");
    EXPECT_EQ(config.documentVersionLabels.first().second, QStringLiteral("2027"));
    EXPECT_EQ(config.documentVersionLabels.last().first, id);
    EXPECT_EQ(config.documentVersionLabels.last().second, QStringLiteral("2022"));
    EXPECT_EQ(gCurrentSettingsKey, id + "12");
    EXPECT_EQ(config.moduleDocumentVersions.size(), 1);
    EXPECT_EQ(config.processDocumentVersions().size(), 13);
    EXPECT_EQ(config.documentVersionLabel(id + "6"), QStringLiteral("2024.5 Performance / Segment Anything"));
    EXPECT_EQ(config.documentVersionLabel(id + "1"), QStringLiteral("2022.1 User Snapshots"));
    EXPECT_TRUE(config.documentVersionLabel((id + "12").toUpper()).isEmpty());
}

TEST(HostConfig, DocumentVersionsOfThePhotoSuite)
{
    ELHostConfig config;
    ASSERT_EQ(config.loadText("<,1,01,00,>"), 0);
    EXPECT_EQ(config.documentVersionLabels.size(), 74);
    EXPECT_EQ(config.moduleDocumentVersions.size(), 2);
    const QByteArray edit(kELDocPluginIDEditModule);
    // The suite's own entry comes first; the effects part repeats two edit
    // module keys with empty labels.
    EXPECT_EQ(config.documentVersionLabel(edit + "2"), QStringLiteral("Suite 2019"));
    EXPECT_EQ(config.documentVersionLabel(edit), QStringLiteral("Suite 2018"));
    int unlabelled = 0;
    for (const auto &pair : config.documentVersionLabels)
        unlabelled += pair.second.isEmpty() ? 1 : 0;
    EXPECT_EQ(unlabelled, 2);
    EXPECT_EQ(config.documentVersionLabels.first().first, edit + "17");
    EXPECT_EQ(config.documentVersionLabels.last().first, QByteArray(kELDocPluginIDHushline));
}

TEST(HostConfig, VersionStringTakesTheBuildCounter)
{
    ELHostConfig config;
    ASSERT_EQ(config.loadText("<------,18,03,00,------>"), 0);
    const QString version = config.versionString();
    EXPECT_TRUE(version.startsWith(config.productVersion()));
}

TEST(HostConfig, LoadsTheEmbeddedResource)
{
    ELHostConfig config;
    EXPECT_EQ(config.load(), 0);
    EXPECT_TRUE(config.productIsHushline());
}

TEST(HostConfig, MissingFileGivesTheFileError)
{
    ELHostConfig config;
    const int result = config.loadFromFile(QStringLiteral("/nonexistent/HostConfig"));
    EXPECT_NE(result, 0);
    EXPECT_NE(result, -1);
    EXPECT_FALSE(config.loaded);
}

} // namespace
