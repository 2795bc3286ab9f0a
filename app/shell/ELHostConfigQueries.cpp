// The host configuration's feature queries: which product of the family
// offers what. Every answer is worked out again on each call from the
// configured product name (and, where it matters, the build mode and the
// platform); nothing is cached.

#include "app/shell/ELHostConfig.h"

#include "platform/core/ZNProduct.h"
#include "platform/corefoundation/CFString.h"
#include "platform/qtcore/ZNQtSysInfo.h"

#include <QtCore/QLatin1String>

namespace {

// One letter per product that has a test of its own. The browser, the
// layered editor and the free effects edition have none: a set only
// includes them when it is written as "every product but ...".
enum Letter : unsigned {
    S = 1u << 0, // photo suite
    E = 1u << 1, // effects
    H = 1u << 2, // HDR
    P = 1u << 3, // portrait
    N = 1u << 4, // noise reduction
    K = 1u << 5, // sky replacement
    R = 1u << 6, // resize
    W = 1u << 7, // keyword
    M = 1u << 8, // mobile
};

struct ProductTest {
    unsigned letter;
    bool (IZNHostConfig::*test)() const;
};

// The order in which an any-of tries the products; it stops at the first
// match.
const ProductTest kProductTests[] = {
    {S, &IZNHostConfig::productIsPhotoSuite},
    {E, &IZNHostConfig::productIsEffects},
    {H, &IZNHostConfig::productIsHDR},
    {P, &IZNHostConfig::productIsPortrait},
    {N, &IZNHostConfig::productIsHushline},
    {K, &IZNHostConfig::productIsSkyReplacement},
    {R, &IZNHostConfig::productIsResize},
    {W, &IZNHostConfig::productIsKeyword},
    {M, &IZNHostConfig::productIsMobile},
};

// How one query answers: true when the product is one of `letters` (or,
// with orPremium, the premium edition), negated for "every product but",
// and false outright in a store build or off macOS when so confined.
struct Rule {
    unsigned letters = 0;
    bool except = false;
    bool orPremium = false;
    bool notInStore = false;
    bool macOnly = false;

    constexpr Rule orPremiumEdition() const { Rule r = *this; r.orPremium = true; return r; }
};

constexpr Rule anyOf(unsigned letters) { return Rule{letters}; }
constexpr Rule allBut(unsigned letters) { return Rule{letters, true}; }
constexpr Rule always() { return allBut(0); }
constexpr Rule never() { return anyOf(0); }
constexpr Rule nonStore(Rule r) { r.notInStore = true; return r; }
constexpr Rule macOnly(Rule r) { r.macOnly = true; return r; }

bool answers(const ELHostConfig &config, const Rule &rule)
{
    // Build-mode and platform conditions decide before any product test.
    if (rule.notInStore && config.storeBuild)
        return false;
    if (rule.macOnly && !ZNQtSysInfo::isMacPlatform())
        return false;
    bool match = false;
    for (const ProductTest &t : kProductTests) {
        if ((rule.letters & t.letter) && (config.*t.test)()) {
            match = true;
            break;
        }
    }
    if (!match && rule.orPremium)
        match = config.isPremiumEdition();
    return rule.except ? !match : match;
}

} // namespace

// The feature table: which products answer true to each query that has a
// product set of its own. Queries that answer another query are forwards,
// further down.
#define EL_HOST_FEATURES(X)                                                  \
    /* interface operations, in slot order */                                \
    X(hasViewModeButtons, anyOf(S | W))                                      \
    X(query17, anyOf(S | H))                                                 \
    X(query18, anyOf(S | E | H | P | K))                                     \
    X(query19, anyOf(S | P))                                                 \
    X(query20, anyOf(S | E | H))                                             \
    X(hasResizeModule, anyOf(S | R))                                         \
    X(hasLayersPanel, anyOf(S | E | H | N))                                  \
    X(query24, anyOf(S | N))                                                 \
    X(query25, anyOf(S | K))                                                 \
    X(query26, allBut(H | N | R | W))                                        \
    X(hasRecommendedPresets, anyOf(S | E))                                   \
    X(query30, anyOf(S | E | H))                                             \
    X(hasFillLayers, anyOf(S | E | H))                                       \
    X(query34, anyOf(S | H))                                                 \
    X(query37, anyOf(S | E | H | P))                                         \
    X(query38, anyOf(S | E | H))                                             \
    X(query39, anyOf(S | E | H | P | N | K | R))                             \
    X(query40, anyOf(S | E | H))                                             \
    X(query43, anyOf(S | E | H | N | K))                                     \
    X(query44, anyOf(S | E | H | P | N | K))                                 \
    X(query45, anyOf(S | E | H | P | N | K))                                 \
    X(query46, anyOf(S | P))                                                 \
    X(query47, never())                                                      \
    X(query48, anyOf(S | E | H))                                             \
    X(query49, anyOf(S | E | H | N))                                         \
    X(query50, anyOf(S | H))                                                 \
    X(query51, anyOf(S | E | H | P | K | R | W))                             \
    X(hasShareMenu, anyOf(S | E | H | P | K | R))                            \
    X(query53, anyOf(S | E | H | P | R | W))                                 \
    X(query57, anyOf(S | W))                                                 \
    X(query58, anyOf(S | W))                                                 \
    X(query64, anyOf(S | R))                                                 \
    X(query65, anyOf(S | E | H | P | K | R))                                 \
    X(query66, anyOf(S | E | H | P | N | K | R | W))                         \
    X(query68, never())                                                      \
    X(query69, anyOf(S | P))                                                 \
    X(query70, anyOf(S | H))                                                 \
    X(query71, anyOf(S | N | R))                                             \
    X(query72, anyOf(S | E | H | P | N | K))                                 \
    X(query73, anyOf(S | E | H | P | K))                                     \
    X(query75, anyOf(S | K))                                                 \
    X(query76, anyOf(S | P | R))                                             \
    X(query78, anyOf(S | H | N))                                             \
    X(query79, anyOf(S | E | H))                                             \
    X(query80, anyOf(S | E | H | P | R))                                     \
    X(query81, anyOf(S | E))                                                 \
    X(query82, anyOf(S | E | H))                                             \
    X(query83, anyOf(S | E))                                                 \
    X(query84, anyOf(S | E))                                                 \
    X(query85, anyOf(S | E))                                                 \
    X(query86, anyOf(S | E))                                                 \
    X(query87, anyOf(S | E))                                                 \
    X(query88, anyOf(S | E))                                                 \
    X(query89, anyOf(S | E))                                                 \
    X(query90, anyOf(S | E | H))                                             \
    X(query91, anyOf(S | E))                                                 \
    X(query92, anyOf(S | E | H))                                             \
    X(query93, anyOf(S | E))                                                 \
    X(query94, anyOf(S | E))                                                 \
    X(query95, anyOf(S | E | H))                                             \
    X(query96, anyOf(S | E))                                                 \
    X(query97, anyOf(S | E | H))                                             \
    X(query98, anyOf(S | E))                                                 \
    X(query99, anyOf(S | E | H))                                             \
    X(query100, anyOf(S | E))                                                \
    X(query101, anyOf(S | E))                                                \
    X(query102, anyOf(S | E))                                                \
    X(query103, anyOf(S | E))                                                \
    X(query104, anyOf(S | E))                                                \
    X(query105, anyOf(S | E))                                                \
    X(query106, anyOf(S | E))                                                \
    X(query107, anyOf(S | E | H))                                            \
    X(query108, anyOf(S | E))                                                \
    X(query109, anyOf(S | E))                                                \
    X(query110, anyOf(S | E))                                                \
    X(query111, anyOf(S | E))                                                \
    X(query112, anyOf(S | E))                                                \
    X(query113, anyOf(S | E))                                                \
    X(query114, anyOf(S | E))                                                \
    X(query115, anyOf(S | E | H))                                            \
    X(query116, anyOf(S | E))                                                \
    X(query117, anyOf(S | E))                                                \
    X(query119, anyOf(S | E | P | N | K))                                    \
    X(hasSnapshots, always())                                                \
    X(query121, anyOf(S | E))                                                \
    /* the program's own queries */                                          \
    X(isPhotoSuiteProduct, anyOf(S))                                         \
    X(isPhotoSuite, anyOf(S))                                                \
    X(isPhotoSuiteForPreferences, anyOf(S))                                  \
    X(isSuiteOrHdrProductForDetails, anyOf(S | H))                           \
    X(isSuiteOrHdrProductForBrowse, anyOf(S | H))                            \
    X(isSuiteOrResizeProduct, anyOf(S | R))                                  \
    X(offersShareMenu, anyOf(S | R))                                         \
    X(isResizeOrHushlineProduct, anyOf(N | R))                               \
    X(isSingleToolProduct, anyOf(E | H | P | N | K | R))                     \
    X(isSuiteResizeOrHushlineProduct, anyOf(S | N | R))                      \
    X(isSuiteResizeOrKeywordProduct, anyOf(S | R | W))                       \
    X(isSuiteResizeHushlineOrKeywordProduct, anyOf(S | N | R | W))           \
    X(isHdrOrPortraitProduct, anyOf(H | P))                                  \
    X(isEffectsHdrOrPortraitProduct, anyOf(E | H | P))                       \
    X(isSuiteEffectsResizeOrHdrProduct, anyOf(S | E | H | R))                \
    X(hasEffectsModules, anyOf(S | E | H | P | K))                           \
    X(isProductInEditorGroup, anyOf(S | E | H | P | N | K))                  \
    X(defaultsToSingleEditMode, anyOf(S | H | P | K | R))                    \
    X(hasModuleToolButton, anyOf(S | E | H | P | K | R))                     \
    X(isSuiteEffectsResizeHdrPortraitOrHushlineProduct, anyOf(S | E | H | P | N | R)) \
    X(showQuickSlideshow, anyOf(S | E | H | P | R | W))                      \
    X(usesLocalServer, anyOf(S | E | H | P | N | K | R | W))                 \
    X(showManageExtras, anyOf(S | E | H | P | N | K | R | W))                \
    X(isNotResizeProduct, allBut(R))                                         \
    X(isNotKeywordProduct, allBut(W))                                        \
    X(isNotKeywordProductForPreferences, allBut(W))                          \
    X(isNotKeywordProductForBrowse, allBut(W))                               \
    X(isNotResizeOrKeywordProduct, allBut(R | W))                            \
    X(isMacSingleToolProduct, macOnly(anyOf(E | P | N | K).orPremiumEdition())) \
    X(isModuleProduct, nonStore(anyOf(E | H | P | N | K | R).orPremiumEdition())) \
    X(isModuleProductWithoutHdr, nonStore(anyOf(E | P | N | K | R).orPremiumEdition())) \
    X(isNonStoreEditorProduct, nonStore(anyOf(S | E | H | P | N | K)))       \
    X(isNonStoreSuiteOrToolProduct, nonStore(anyOf(S | E | H | P | N | K | R))) \
    /* further queries with product sets of their own */                    \
    X(offersAddLayerFromFile, anyOf(S | E | H))                              \
    X(offersTextLayers, anyOf(S | H))                                        \
    X(hasTransformSetting, anyOf(S | E | H))                                 \
    X(hasOpenAsLayers, anyOf(S | E | H | N))                                 \
    X(hasTethering, anyOf(S))                                                \
    X(hasPanorama, anyOf(S))                                                 \
    X(hasHDR, anyOf(S))                                                      \
    X(hasFocusStack, anyOf(S))                                               \
    X(hasTimelapse, anyOf(S))                                                \
    X(hasDeviceImport, anyOf(S | W))                                         \
    X(hasPhotoSift, anyOf(S | W))                                            \
    X(hasEditSinglePhoto, anyOf(S | R))                                      \
    X(offersExportWithPreset, anyOf(S | E | H | P | R))                      \
    X(hasPresetModules, anyOf(S | E | H | P | R))                            \
    X(offersPrint, anyOf(S | E | H | P | K | R | W))                         \
    X(offersSoftProofing, anyOf(S | E | H | P | K | R))                      \
    X(offersPresetBrowserMenu, anyOf(S | E | H | P))                         \
    X(offersDeleteCommands, anyOf(S | E | H))                                \
    X(offersMaskMenu, anyOf(S | E | H | N | K))                              \
    X(hasSyncSettings, anyOf(S | N | R))                                     \
    X(hasCopyPasteSettings, anyOf(S | P | R))                                \
    X(hasTagwiseCloudSync, anyOf(S | N | R))                                 \
    X(hasHushlineModule, anyOf(S | N))                                       \
    X(isPhotoSuiteFamily, anyOf(S | E | H | P | R))                          \
    X(isSuiteEffectsOrHdrProduct, anyOf(S | E | H))                          \
    X(isSuiteOrEffectsProduct, anyOf(S | E))                                 \
    X(isSuiteOrSkyProduct, anyOf(S | K))                                     \
    X(showsFilesPreferences, anyOf(S | E | H | P | N | K | R))               \
    X(supportsCropTool, anyOf(S | E | H | P | N | K | R))                    \
    X(supportsRetouchTools, anyOf(S | E | H | P | N | K))                    \
    X(supportsLiquifyTool, anyOf(S | P))                                     \
    X(supportsPortraitTools, anyOf(S | P))                                   \
    X(supportsMaskingBrushes, anyOf(S | E | H | N | K))                      \
    X(supportsMoveTool, anyOf(S | E | H))                                    \
    X(supportsSegmentAnything, anyOf(S | E | H))                             \
    X(supportsSegmentAnythingMask, anyOf(S | E | H | N))

#define EL_DEFINE_FEATURE(name, rule)                                        \
    bool ELHostConfig::name() const                                          \
    {                                                                        \
        static constexpr Rule kRule = rule;                                  \
        return answers(*this, kRule);                                        \
    }
EL_HOST_FEATURES(EL_DEFINE_FEATURE)
#undef EL_DEFINE_FEATURE

// Queries that answer another query, called the same way outside callers
// would call it.
#define EL_HOST_FORWARDS(X)                                                  \
    /* interface operations */                                               \
    X(isPremiumEdition, productIsPhotoSuite)                                 \
    X(hasHomeModule, productIsPhotoSuite)                                    \
    X(hasRestoreModule, productIsPhotoSuite)                                 \
    X(query27, productIsPhotoSuite)                                          \
    X(hasCloudSync, productIsPhotoSuite)                                     \
    X(hasMergeLayersButton, hasLayersPanel)                                  \
    X(hasAlignLayers, hasLayersPanel)                                        \
    X(query35, hasLayersPanel)                                               \
    X(query36, query43)                                                      \
    X(query41, productIsPhotoSuite)                                          \
    X(query42, query19)                                                      \
    X(query54, productIsPhotoSuite)                                          \
    X(query55, productIsPhotoSuite)                                          \
    X(query56, productIsPhotoSuite)                                          \
    X(query59, productIsPhotoSuite)                                          \
    X(query60, productIsPhotoSuite)                                          \
    X(query61, productIsPhotoSuite)                                          \
    X(query62, productIsPhotoSuite)                                          \
    X(query63, productIsPhotoSuite)                                          \
    X(query67, productIsPhotoSuite)                                          \
    X(query74, query46)                                                      \
    X(query77, productIsPhotoSuite)                                          \
    X(query122, hasLayersPanel)                                              \
    /* the program's own queries */                                          \
    X(isSuiteOrHdrProduct, query17)                                          \
    X(hasPortraitModule, query19)                                            \
    X(isSuiteOrPortraitProductForBrowse, query46)                            \
    /* other names for the same questions */                                 \
    X(isEffectsProduct, productIsEffects)                                    \
    X(isHdrProduct, productIsHDR)                                            \
    X(isHDRProduct, productIsHDR)                                            \
    X(isPortraitProduct, productIsPortrait)                                  \
    X(isHushlineProduct, productIsHushline)                                  \
    X(isNoiseReductionProduct, productIsHushline)                            \
    X(isSkyProduct, productIsSkyReplacement)                                 \
    X(isSkyReplacementProduct, productIsSkyReplacement)                      \
    X(isResizeProduct, productIsResize)                                      \
    X(isKeywordProduct, productIsKeyword)                                    \
    X(isLeftPanelProduct, query53)                                           \
    X(offersLeftPanelArrow, query53)                                         \
    X(offersLeftPanel, query53)                                              \
    X(offersBrowserPanel, query53)                                           \
    X(hasBrowserPanel, query53)                                              \
    X(hasBrowserPanelToggle, query53)                                        \
    X(allowsLeftNesting, query53)                                            \
    X(isSuiteEffectsResizeHdrPortraitOrKeywordProduct, query53)              \
    X(isSuiteHdrHushlineOrEffectsProduct, hasLayersPanel)                    \
    X(offersLayerMenu, isSuiteHdrHushlineOrEffectsProduct)                   \
    X(offersPropertiesPanel, isSuiteHdrHushlineOrEffectsProduct)             \
    X(hasPropertiesPanel, offersPropertiesPanel)                             \
    X(offersLayersConduit, hasLayersPanel)                                   \
    X(offersMergeLayers, hasMergeLayersButton)                               \
    X(canMergeLayers, hasMergeLayersButton)                                  \
    X(offersAlignLayers, hasAlignLayers)                                     \
    X(canAlignLayers, hasAlignLayers)                                        \
    X(offersColorFillLayers, hasFillLayers)                                  \
    X(canAddColorFillLayers, hasFillLayers)                                  \
    X(canAddLayersFromFiles, offersAddLayerFromFile)                         \
    X(canAddTextLayers, offersTextLayers)                                    \
    X(isSuiteOrKeywordProduct, hasViewModeButtons)                           \
    X(hasAutoMark, hasViewModeButtons)                                       \
    X(hasBrowseCatalog, hasViewModeButtons)                                  \
    X(showsSettingsMenu, isPhotoSuiteForBrowseMenus)                         \
    X(isSuiteOrEditingToolProduct, hasShareMenu)                             \
    X(hasNestedEditButton, hasModuleToolButton)                              \
    X(isSuiteOrModuleProduct, query39)                                       \
    X(isSuiteOrPortraitProduct, hasPortraitModule)                           \
    X(isSuiteResizeHdrPortraitOrSkyProduct, defaultsToSingleEditMode)        \
    X(hasRecommendedPresetTools, hasRecommendedPresets)                      \
    X(offersNewSnapshot, hasSnapshots)                                       \
    X(offersAutoAdvance, productIsPhotoSuite)                                \
    X(offersDualMode, productIsPhotoSuite)                                   \
    X(hasDualMode, offersDualMode)                                           \
    X(offersNewCanvas, productIsPhotoSuite)                                  \
    X(hasNewCanvas, offersNewCanvas)                                         \
    X(hasExportPresets, offersExportWithPreset)                              \
    X(hasPresets, offersExportWithPreset)                                    \
    X(hasPrint, offersPrint)                                                 \
    X(hasSoftProofing, offersSoftProofing)                                   \
    X(hasPresetBrowserLayouts, offersPresetBrowserMenu)                      \
    X(hasGlimmeraAutoDevelop, isPhotoSuiteForPreferences)                    \
    X(showsColorLabelPreferences, isPhotoSuiteForPreferences)                \
    X(showsBrowseBehaviorPreferences, isPhotoSuiteForPreferences)            \
    X(showsPerCameraDefaults, isPhotoSuiteForPreferences)                    \
    X(showsBrowseCachePreferences, isPhotoSuiteForPreferences)               \
    X(showsMigrationCachePreferences, isPhotoSuiteForPreferences)            \
    X(showsCloudSyncPreferences, isPhotoSuiteForPreferences)                 \
    X(showsRawPlusJpgPreferences, isPhotoSuiteForPreferences)                \
    X(showsScrollWheelPreference, isNotKeywordProductForPreferences)         \
    X(showsPhotoshopPreferences, isModuleProductWithoutHdr)                  \
    X(showsPluginsPreferences, isNonStoreSuiteOrToolProduct)                 \
    X(showsSidecarPreferences, isNonStoreEditorProduct)                      \
    X(supportsAIQuickMask, query47)                                          \
    X(supportsHealingBrush, supportsRetouchTools)                            \
    X(supportsTextTool, productIsPhotoSuite)

#define EL_DEFINE_FORWARD(name, target)                                      \
    bool ELHostConfig::name() const { return target(); }
EL_HOST_FORWARDS(EL_DEFINE_FORWARD)
#undef EL_DEFINE_FORWARD

// Product tests.

bool ELHostConfig::isProduct(CFStringRef name) const
{
    return configuredProductName && name && CFStringCompare(configuredProductName, name, 0) == kCFCompareEqualTo;
}

bool ELHostConfig::productIsPhotoSuite() const { return isProduct(kZNProductExactoPhotoSuite); }
bool ELHostConfig::productIsMobile() const { return isProduct(kZNProductMobile); }
bool ELHostConfig::productIsResize() const { return isProduct(kZNProductResize); }
bool ELHostConfig::productIsEffects() const { return isProduct(kZNProductExactoEffects); }
bool ELHostConfig::productIsHDR() const { return isProduct(kZNProductHDR); }
bool ELHostConfig::productIsPortrait() const { return isProduct(kZNProductExactoPortrait); }
bool ELHostConfig::productIsHushline() const { return isProduct(kZNProductHushline); }
bool ELHostConfig::productIsSkyReplacement() const { return isProduct(kZNProductReplaceSky); }
bool ELHostConfig::productIsKeyword() const { return isProduct(kZNProductKeyword); }

// Queries that combine a product answer with the build or the host.

bool ELHostConfig::isItemAvailable(const QString &itemID) const
{
    // The one item the HDR product does not offer; ids are matched without
    // regard to letter case.
    static const QLatin1String kWithheldFromHDR("275a0b56-36bb-47b9-a9c8-05db1601efcd");
    if (!productIsHDR())
        return true;
    return !(itemID.size() == kWithheldFromHDR.size() && itemID.toLower() == kWithheldFromHDR);
}

bool ELHostConfig::isPhotoSuiteForBrowseMenus() const
{
    return productIsPhotoSuite() && hasViewModeButtons();
}

bool ELHostConfig::isMacSingleToolNonStoreProduct() const
{
    return !storeBuild && isMacSingleToolProduct();
}

bool ELHostConfig::isNotStoreBuild() const { return !storeBuild; }

bool ELHostConfig::isAutoUpdateEnabled() const
{
    return !storeBuild && autoUpdateAllowed;
}

bool ELHostConfig::isSuiteStoreEdition() const
{
    return productIsPhotoSuite() && editionRef && ZNProductEditionGetType(editionRef) == kZNProductEditionTypeStore;
}

bool ELHostConfig::isStandaloneOrLightroomHost() const
{
    const int kind = hostKind();
    return kind == 0 || kind == 2;
}

// The settings key and its labels under other names.

QByteArray ELHostConfig::preferredSettingsKey() { return gCurrentSettingsKey; }
QByteArray ELHostConfig::developSettingsVersionName() { return gCurrentSettingsKey; }
QByteArray ELHostConfig::documentIdentifierText() { return gCurrentSettingsKey; }
QByteArray ELHostConfig::editModulePluginID() { return gCurrentSettingsKey; }

QString ELHostConfig::settingsTypeName(const std::string &key) const
{
    return documentVersionLabel(QByteArray::fromStdString(key));
}
