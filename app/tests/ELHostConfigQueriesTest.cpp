#include "app/shell/ELHostConfig.h"

#include "platform/core/ZNProduct.h"
#include "platform/corefoundation/CFString.h"
#include "platform/qtcore/ZNQtSysInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Every product of the family, by registry id, with the letter the
// expectations below use. Lower-case letters are the products without a
// test of their own: browser, layered editor, free effects edition.
struct Product {
    int id;
    char letter;
};

const Product kProducts[] = {
    {1, 'S'}, {2, 'S'}, {3, 'E'}, {4, 'P'}, {16, 'H'}, {18, 'N'}, {19, 'K'},
    {20, 'R'}, {22, 'W'}, {101, 'b'}, {102, 'l'}, {103, 'M'}, {104, 'f'},
};

QByteArray configText(int id, int buildMode)
{
    return "<------," + QByteArray::number(id) + ",01,0" + QByteArray::number(buildMode) + ",------>\r\n";
}

// "SEH": true exactly for those products; "~RW": true for every product
// but those; "*": always; "": never.
bool expectedFor(const char *set, char letter)
{
    if (std::strcmp(set, "*") == 0)
        return true;
    if (set[0] == '~')
        return std::strchr(set + 1, letter) == nullptr;
    return std::strchr(set, letter) != nullptr;
}

struct Row {
    const char *name;
    bool (ELHostConfig::*query)() const;
    const char *set;
};
#define ROW(fn, set) Row{#fn, &ELHostConfig::fn, set}

// Answers that depend on the product only.
const Row kProductRows[] = {
    // Interface operations 5 to 122, in slot order.
    ROW(productIsPhotoSuite, "S"), ROW(isPremiumEdition, "S"), ROW(productIsMobile, "M"),
    ROW(productIsResize, "R"), ROW(productIsEffects, "E"), ROW(productIsHDR, "H"),
    ROW(productIsPortrait, "P"), ROW(productIsHushline, "N"), ROW(productIsSkyReplacement, "K"),
    ROW(productIsKeyword, "W"), ROW(hasViewModeButtons, "SW"), ROW(hasHomeModule, "S"),
    ROW(query17, "SH"), ROW(query18, "SEHPK"), ROW(query19, "SP"), ROW(query20, "SEH"),
    ROW(hasResizeModule, "SR"), ROW(hasRestoreModule, "S"), ROW(hasLayersPanel, "SEHN"),
    ROW(query24, "SN"), ROW(query25, "SK"), ROW(query26, "~HNRW"), ROW(query27, "S"),
    ROW(hasRecommendedPresets, "SE"), ROW(hasCloudSync, "S"), ROW(query30, "SEH"),
    ROW(hasMergeLayersButton, "SEHN"), ROW(hasAlignLayers, "SEHN"), ROW(hasFillLayers, "SEH"),
    ROW(query34, "SH"), ROW(query35, "SEHN"), ROW(query36, "SEHNK"), ROW(query37, "SEHP"),
    ROW(query38, "SEH"), ROW(query39, "SEHPNKR"), ROW(query40, "SEH"), ROW(query41, "S"),
    ROW(query42, "SP"), ROW(query43, "SEHNK"), ROW(query44, "SEHPNK"), ROW(query45, "SEHPNK"),
    ROW(query46, "SP"), ROW(query47, ""), ROW(query48, "SEH"), ROW(query49, "SEHN"),
    ROW(query50, "SH"), ROW(query51, "SEHPKRW"), ROW(hasShareMenu, "SEHPKR"),
    ROW(query53, "SEHPRW"), ROW(query54, "S"), ROW(query55, "S"), ROW(query56, "S"),
    ROW(query57, "SW"), ROW(query58, "SW"), ROW(query59, "S"), ROW(query60, "S"),
    ROW(query61, "S"), ROW(query62, "S"), ROW(query63, "S"), ROW(query64, "SR"),
    ROW(query65, "SEHPKR"), ROW(query66, "SEHPNKRW"), ROW(query67, "S"), ROW(query68, ""),
    ROW(query69, "SP"), ROW(query70, "SH"), ROW(query71, "SNR"), ROW(query72, "SEHPNK"),
    ROW(query73, "SEHPK"), ROW(query74, "SP"), ROW(query75, "SK"), ROW(query76, "SPR"),
    ROW(query77, "S"), ROW(query78, "SHN"), ROW(query79, "SEH"), ROW(query80, "SEHPR"),
    ROW(query81, "SE"), ROW(query82, "SEH"), ROW(query83, "SE"), ROW(query84, "SE"),
    ROW(query85, "SE"), ROW(query86, "SE"), ROW(query87, "SE"), ROW(query88, "SE"),
    ROW(query89, "SE"), ROW(query90, "SEH"), ROW(query91, "SE"), ROW(query92, "SEH"),
    ROW(query93, "SE"), ROW(query94, "SE"), ROW(query95, "SEH"), ROW(query96, "SE"),
    ROW(query97, "SEH"), ROW(query98, "SE"), ROW(query99, "SEH"), ROW(query100, "SE"),
    ROW(query101, "SE"), ROW(query102, "SE"), ROW(query103, "SE"), ROW(query104, "SE"),
    ROW(query105, "SE"), ROW(query106, "SE"), ROW(query107, "SEH"), ROW(query108, "SE"),
    ROW(query109, "SE"), ROW(query110, "SE"), ROW(query111, "SE"), ROW(query112, "SE"),
    ROW(query113, "SE"), ROW(query114, "SE"), ROW(query115, "SEH"), ROW(query116, "SE"),
    ROW(query117, "SE"), ROW(query119, "SEPNK"), ROW(hasSnapshots, "*"), ROW(query121, "SE"),
    ROW(query122, "SEHN"),
    // The program's own queries.
    ROW(isPhotoSuiteProduct, "S"), ROW(isPhotoSuite, "S"), ROW(isPhotoSuiteForPreferences, "S"),
    ROW(isPhotoSuiteForBrowseMenus, "S"), ROW(isSuiteOrHdrProduct, "SH"),
    ROW(isSuiteOrHdrProductForDetails, "SH"), ROW(isSuiteOrHdrProductForBrowse, "SH"),
    ROW(hasPortraitModule, "SP"), ROW(isSuiteOrPortraitProductForBrowse, "SP"),
    ROW(isSuiteOrResizeProduct, "SR"), ROW(offersShareMenu, "SR"),
    ROW(isResizeOrHushlineProduct, "NR"), ROW(isSuiteResizeOrHushlineProduct, "SNR"),
    ROW(isSuiteResizeOrKeywordProduct, "SRW"), ROW(isSuiteResizeHushlineOrKeywordProduct, "SNRW"),
    ROW(isHdrOrPortraitProduct, "HP"), ROW(isEffectsHdrOrPortraitProduct, "EHP"),
    ROW(isSuiteEffectsResizeOrHdrProduct, "SEHR"), ROW(hasEffectsModules, "SEHPK"),
    ROW(isProductInEditorGroup, "SEHPNK"), ROW(defaultsToSingleEditMode, "SHPKR"),
    ROW(hasModuleToolButton, "SEHPKR"), ROW(isSuiteEffectsResizeHdrPortraitOrHushlineProduct, "SEHPNR"),
    ROW(showQuickSlideshow, "SEHPRW"), ROW(usesLocalServer, "SEHPNKRW"),
    ROW(showManageExtras, "SEHPNKRW"), ROW(isNotResizeProduct, "~R"), ROW(isNotKeywordProduct, "~W"),
    ROW(isNotKeywordProductForPreferences, "~W"), ROW(isNotKeywordProductForBrowse, "~W"),
    ROW(isNotResizeOrKeywordProduct, "~RW"),
    // The same questions as other parts of the program name them.
    ROW(isEffectsProduct, "E"), ROW(isHdrProduct, "H"), ROW(isHDRProduct, "H"),
    ROW(isPortraitProduct, "P"), ROW(isHushlineProduct, "N"), ROW(isNoiseReductionProduct, "N"),
    ROW(isSkyProduct, "K"), ROW(isSkyReplacementProduct, "K"), ROW(isResizeProduct, "R"),
    ROW(isKeywordProduct, "W"),
    ROW(isLeftPanelProduct, "SEHPRW"), ROW(offersLeftPanel, "SEHPRW"), ROW(offersBrowserPanel, "SEHPRW"),
    ROW(hasBrowserPanel, "SEHPRW"), ROW(hasBrowserPanelToggle, "SEHPRW"), ROW(allowsLeftNesting, "SEHPRW"),
    ROW(isSuiteEffectsResizeHdrPortraitOrKeywordProduct, "SEHPRW"),
    ROW(isSuiteHdrHushlineOrEffectsProduct, "SEHN"), ROW(offersLayerMenu, "SEHN"),
    ROW(offersPropertiesPanel, "SEHN"), ROW(hasPropertiesPanel, "SEHN"), ROW(offersLayersConduit, "SEHN"),
    ROW(offersMergeLayers, "SEHN"), ROW(canMergeLayers, "SEHN"), ROW(offersAlignLayers, "SEHN"),
    ROW(canAlignLayers, "SEHN"), ROW(offersColorFillLayers, "SEH"), ROW(canAddColorFillLayers, "SEH"),
    ROW(offersAddLayerFromFile, "SEH"), ROW(canAddLayersFromFiles, "SEH"), ROW(offersTextLayers, "SH"),
    ROW(canAddTextLayers, "SH"), ROW(hasTransformSetting, "SEH"), ROW(hasOpenAsLayers, "SEHN"),
    ROW(isSuiteOrKeywordProduct, "SW"), ROW(hasAutoMark, "SW"), ROW(hasBrowseCatalog, "SW"),
    ROW(showsSettingsMenu, "S"), ROW(isSuiteOrEditingToolProduct, "SEHPKR"),
    ROW(hasNestedEditButton, "SEHPKR"), ROW(isSuiteOrModuleProduct, "SEHPNKR"),
    ROW(isSuiteOrPortraitProduct, "SP"), ROW(isSuiteResizeHdrPortraitOrSkyProduct, "SHPKR"),
    ROW(hasRecommendedPresetTools, "SE"), ROW(offersNewSnapshot, "*"), ROW(offersAutoAdvance, "S"),
    ROW(offersDualMode, "S"), ROW(hasDualMode, "S"), ROW(offersNewCanvas, "S"), ROW(hasNewCanvas, "S"),
    ROW(hasTethering, "S"), ROW(hasPanorama, "S"), ROW(hasHDR, "S"), ROW(hasFocusStack, "S"),
    ROW(hasTimelapse, "S"), ROW(hasDeviceImport, "SW"), ROW(hasPhotoSift, "SW"),
    ROW(hasEditSinglePhoto, "SR"), ROW(offersExportWithPreset, "SEHPR"), ROW(hasExportPresets, "SEHPR"),
    ROW(hasPresets, "SEHPR"), ROW(hasPresetModules, "SEHPR"), ROW(offersPrint, "SEHPKRW"),
    ROW(hasPrint, "SEHPKRW"), ROW(offersSoftProofing, "SEHPKR"), ROW(hasSoftProofing, "SEHPKR"),
    ROW(offersPresetBrowserMenu, "SEHP"), ROW(hasPresetBrowserLayouts, "SEHP"),
    ROW(offersDeleteCommands, "SEH"), ROW(offersMaskMenu, "SEHNK"), ROW(hasSyncSettings, "SNR"),
    ROW(hasCopyPasteSettings, "SPR"), ROW(hasTagwiseCloudSync, "SNR"), ROW(hasHushlineModule, "SN"),
    ROW(isPhotoSuiteFamily, "SEHPR"), ROW(isSuiteEffectsOrHdrProduct, "SEH"),
    ROW(isSuiteOrEffectsProduct, "SE"), ROW(isSuiteOrSkyProduct, "SK"),
    ROW(hasGlimmeraAutoDevelop, "S"), ROW(showsColorLabelPreferences, "S"),
    ROW(showsBrowseBehaviorPreferences, "S"), ROW(showsPerCameraDefaults, "S"),
    ROW(showsBrowseCachePreferences, "S"), ROW(showsMigrationCachePreferences, "S"),
    ROW(showsCloudSyncPreferences, "S"), ROW(showsRawPlusJpgPreferences, "S"),
    ROW(showsScrollWheelPreference, "~W"), ROW(showsFilesPreferences, "SEHPNKR"),
    ROW(supportsAIQuickMask, ""), ROW(supportsCropTool, "SEHPNKR"), ROW(supportsRetouchTools, "SEHPNK"),
    ROW(supportsHealingBrush, "SEHPNK"), ROW(supportsLiquifyTool, "SP"), ROW(supportsPortraitTools, "SP"),
    ROW(supportsMaskingBrushes, "SEHNK"), ROW(supportsMoveTool, "SEH"), ROW(supportsSegmentAnything, "SEH"),
    ROW(supportsSegmentAnythingMask, "SEHN"), ROW(supportsTextTool, "S"),
    // Flags of the load.
    ROW(allowsConduitPSD, "~Rb"), ROW(canExport, "SRbHPW"), ROW(hasAnalytics, "*"),
    ROW(isAnalyticsEnabled, "*"), ROW(helpImproveEnabled, "*"), ROW(showsImprovementProgramEntry, "*"),
};

// Answers of a normal build that a store build turns off.
const Row kNonStoreRows[] = {
    ROW(isModuleProduct, "SEHPNKR"), ROW(isModuleProductWithoutHdr, "SEPNKR"),
    ROW(isNonStoreEditorProduct, "SEHPNK"), ROW(isNonStoreSuiteOrToolProduct, "SEHPNKR"),
    ROW(isNotStoreBuild, "*"), ROW(isAutoUpdateEnabled, "*"),
    ROW(showsPhotoshopPreferences, "SEPNKR"), ROW(showsPluginsPreferences, "SEHPNKR"),
    ROW(showsSidecarPreferences, "SEHPNK"),
};
#undef ROW

std::string describe(const Product &p, const Row &row)
{
    return std::string(row.name) + " for product " + std::to_string(p.id) + " (" + p.letter + ")";
}

class HostConfigQueries : public ::testing::TestWithParam<Product> {};

TEST_P(HostConfigQueries, AnswerPerProduct)
{
    const Product &p = GetParam();
    ELHostConfig config;
    ASSERT_EQ(config.loadText(configText(p.id, 0)), 0) << p.id;
    for (const Row &row : kProductRows)
        EXPECT_EQ((config.*row.query)(), expectedFor(row.set, p.letter)) << describe(p, row);
    for (const Row &row : kNonStoreRows)
        EXPECT_EQ((config.*row.query)(), expectedFor(row.set, p.letter)) << describe(p, row);
    EXPECT_FALSE(config.isStoreEdition());
    EXPECT_FALSE(config.isSuiteStoreEdition());
}

TEST_P(HostConfigQueries, StoreBuildTurnsOffTheNonStoreAnswersOnly)
{
    const Product &p = GetParam();
    ELHostConfig config;
    if (p.letter == 'f') {
        // The free edition has no store edition, so no store build loads.
        EXPECT_EQ(config.loadText(configText(p.id, 1)), -1);
        return;
    }
    ASSERT_EQ(config.loadText(configText(p.id, 1)), 0) << p.id;
    for (const Row &row : kNonStoreRows)
        EXPECT_FALSE((config.*row.query)()) << describe(p, row);
    for (const Row &row : kProductRows)
        EXPECT_EQ((config.*row.query)(), expectedFor(row.set, p.letter)) << describe(p, row);
    EXPECT_TRUE(config.isStoreEdition());
    EXPECT_EQ(config.isSuiteStoreEdition(), p.letter == 'S') << p.id;
}

TEST_P(HostConfigQueries, MacOnlyQueriesAreOffElsewhere)
{
    if (ZNQtSysInfo::isMacPlatform())
        GTEST_SKIP() << "macOS answers by product";
    const Product &p = GetParam();
    ELHostConfig config;
    ASSERT_EQ(config.loadText(configText(p.id, 0)), 0) << p.id;
    EXPECT_FALSE(config.isMacSingleToolProduct()) << p.id;
    EXPECT_FALSE(config.isMacSingleToolNonStoreProduct()) << p.id;
}

INSTANTIATE_TEST_SUITE_P(AllProducts, HostConfigQueries, ::testing::ValuesIn(kProducts),
                         [](const ::testing::TestParamInfo<Product> &info) {
                             return "id" + std::to_string(info.param.id);
                         });

TEST(HostConfigItemAvailability, OneItemIsWithheldFromTheHdrProductOnly)
{
    const QString id = QStringLiteral("275a0b56-36bb-47b9-a9c8-05db1601efcd");
    ELHostConfig hdr;
    ASSERT_EQ(hdr.loadText(configText(16, 0)), 0);
    struct Case {
        QString itemID;
        bool available;
    } cases[] = {
        {id, false},
        {id.toUpper(), false},
        {QStringLiteral("275A0b56-36BB-47b9-A9c8-05db1601EFcd"), false},
        {id + QLatin1Char('0'), true},            // one character more
        {id.left(35), true},                      // one character less
        {QLatin1Char(' ') + id, true},
        {QStringLiteral("375a0b56-36bb-47b9-a9c8-05db1601efcd"), true},
        {QString(), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hdr.isItemAvailable(c.itemID), c.available) << c.itemID.toStdString();

    for (int product : {1, 3, 18, 20, 101, 104}) {
        ELHostConfig other;
        ASSERT_EQ(other.loadText(configText(product, 0)), 0) << product;
        EXPECT_TRUE(other.isItemAvailable(id)) << product;
        EXPECT_TRUE(other.isItemAvailable(id.toUpper())) << product;
    }
}

TEST(HostConfigQueriesState, AnswersFollowTheRecordOnEveryCall)
{
    ELHostConfig config;
    ASSERT_EQ(config.loadText(configText(18, 0)), 0);
    EXPECT_TRUE(config.isModuleProduct());
    EXPECT_TRUE(config.isAutoUpdateEnabled());

    config.autoUpdateAllowed = false;
    EXPECT_FALSE(config.isAutoUpdateEnabled());
    config.storeBuild = true;
    EXPECT_FALSE(config.isModuleProduct());
    EXPECT_FALSE(config.isNonStoreSuiteOrToolProduct());
    EXPECT_TRUE(config.isProductInEditorGroup());   // no store condition
    config.storeBuild = false;
    EXPECT_TRUE(config.isModuleProduct());

    // Another product name answers at once.
    const CFStringRef loadedName = config.configuredProductName;
    config.configuredProductName = kZNProductHDR;
    EXPECT_TRUE(config.productIsHDR());
    EXPECT_FALSE(config.productIsHushline());
    EXPECT_FALSE(config.query24());
    EXPECT_FALSE(config.isItemAvailable(QStringLiteral("275a0b56-36bb-47b9-a9c8-05db1601efcd")));
    config.configuredProductName = loadedName;
}

TEST(HostConfigQueriesState, ProductComparisonIsExact)
{
    ELHostConfig config;
    EXPECT_FALSE(config.isProduct(kZNProductHushline));   // not loaded
    EXPECT_FALSE(config.productIsPhotoSuite());
    ASSERT_EQ(config.loadText(configText(18, 0)), 0);
    EXPECT_TRUE(config.isProduct(kZNProductHushline));
    EXPECT_TRUE(config.isProduct(CFSTR("Hushline")));
    EXPECT_FALSE(config.isProduct(CFSTR("hushline")));
    EXPECT_FALSE(config.isProduct(CFSTR("Hushline ")));
    EXPECT_FALSE(config.isProduct(nullptr));
}

TEST(HostConfigQueriesState, OtherNamesOfTheIdentityAndSettingsKey)
{
    ELHostConfig config;
    ASSERT_EQ(config.loadText(configText(18, 0)), 0);
    const QString title = config.title();
    for (const QString &text : {config.applicationTitle(), config.appTitle(), config.appDisplayName(),
                                config.displayName(), config.productTitle(), config.productDisplayName()})
        EXPECT_EQ(text, title);
    EXPECT_EQ(config.configuredProduct(), config.productRef);
    for (CFStringRef id : {config.productID(), config.productIdentifier(), config.currentProductID()})
        EXPECT_TRUE(id && CFEqual(id, kZNProductHushline));
    EXPECT_EQ(config.hostPluginId(), config.firstModulePluginID);
    EXPECT_EQ(config.modulePluginID(), config.firstModulePluginID);

    // The newest key of the product's own table.
    const QByteArray newest = QByteArray(kELDocPluginIDHushline) + "12";
    for (const QByteArray &key : {ELHostConfig::preferredSettingsKey(), ELHostConfig::developSettingsVersionName(),
                                  ELHostConfig::documentIdentifierText(), ELHostConfig::editModulePluginID()})
        EXPECT_EQ(key, newest);
    EXPECT_EQ(config.settingsTypeName(newest.toStdString()), QStringLiteral("2027"));
    EXPECT_TRUE(config.settingsTypeName("unknown").isEmpty());

    // Without an application object the program runs standalone.
    EXPECT_TRUE(config.isStandaloneOrLightroomHost());
}

} // namespace
