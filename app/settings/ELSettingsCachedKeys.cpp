// The table of the cached keys: key, member, default and rules, in the order
// in which the cached read has always gone through the file. Rows whose
// value needs another row (the soft-proof default needs the sRGB name, the
// layout placements need the launch count) come after it.

#include "app/settings/ELCachedKey.h"
#include "app/settings/ELSettings.h"

#include "app/shell/ELHostConfig.h"
#include "platform/qtcore/services/ZNQtLocale.h"

QVariant ELSettings::defaultLightroomFileType(const ELSettings &)
{
    const ELHostConfig *config = ELHostConfig::sharedInstance();
    if (config->hasEffectsModules())
        return 4;
    return config->isHushlineProduct() ? 5 : 0;
}

QVariant ELSettings::defaultSingleEditMode(const ELSettings &)
{
    return ELHostConfig::sharedInstance()->isSuiteResizeHdrPortraitOrSkyProduct();
}

QVariant ELSettings::defaultCropResolutionUnits(const ELSettings &)
{
    // Centimetres where the metric unit is what users expect.
    return ZNQtLocale::isGermanLanguage() ? 2 : 1;
}

QVariant ELSettings::defaultSoftProofProfile(const ELSettings &settings)
{
    return settings.sRGBProfileName();
}

QVariant ELSettings::defaultHostPluginID(const ELSettings &)
{
    return QString::fromLatin1(ELHostConfig::sharedInstance()->hostPluginId());
}

bool ELSettings::writesHostPluginID(const ELSettings &)
{
    // The free edition always starts in its one module; it keeps no choice.
    return !ELHostConfig::sharedInstance()->freeEdition;
}

const std::vector<ELCachedKey> &ELSettings::cachedKeys()
{
    using C = ELCachedSettings;
    using K = ELCachedKey;
    using S = ELSettings;
    static const std::vector<ELCachedKey> rows = {
        {.key = "sRGBProfileName", .read = &S::readSRGBProfileName},
        {.key = "LastOpenPath", .member = &C::lastOpenPath, .afterRead = &S::completeLastOpenPath},

        {"LastBrowserColumnMode", &C::lastBrowserColumnMode, QStringLiteral("2")},
        {.key = "LastBrowsedTab",
         .member = &C::lastBrowsedTab,
         .defaultValue = QStringLiteral("My Catalogs"),
         .afterRead = &S::completeLastBrowsedTab},
        {"ShowWelcome", &C::showWelcome, true},

        {"LastQuickExportDir", &C::lastQuickExportDir, QString()},
        {"LastQuickExportJpegQuality", &C::lastQuickExportJpegQuality, 80},
        {.key = "LastQuickExportCompressionType",
         .member = &C::lastQuickExportCompressionType,
         .defaultValue = QStringLiteral("lzw"),
         .afterRead = &S::normaliseQuickExportCompression},
        {"LastQuickExportFileType", &C::lastQuickExportFileType, 0},
        {"LastQuickExportDestinationMode", &C::lastQuickExportDestinationMode, QStringLiteral("same-folder")},
        {"LastQuickExportBitDepth", &C::lastQuickExportBitDepth, -1},
        {"LastQuickExportColorProfile", &C::lastQuickExportColorProfile, QString()},
        {"LastQuickExportRemoveTransparency", &C::lastQuickExportRemoveTransparency, false},
        {"LastQuickExportFlattenLayers", &C::lastQuickExportFlattenLayers, false},
        {"LastQuickExportAfterSaving", &C::lastQuickExportAfterSaving, QStringLiteral("do-nothing")},
        {"LastPresetExportPath", &C::lastPresetExportPath, QString()},
        {"PresetBrowserViewMode", &C::presetBrowserViewMode, 0},
        {"ProductIsFirstLaunch", &C::productIsFirstLaunch, true},

        {.key = "CloudFolders", .read = &S::readCloudFolders, .write = &S::writeCloudFolders},

        {"FontSize", &C::fontSize, 0},
        {"RedEyeToolSize", &C::redEyeToolSize, QVariant(), nullptr, K::kWriteOnly},

        {"PhotoshopTargetLayer", &C::photoshopTargetLayer, true, nullptr, K::kBoolAsInteger},
        {"PhotoshopStartWithLastUsedSettings", &C::photoshopStartWithLastUsedSettings, true, nullptr,
         K::kBoolAsInteger},
        {"LightroomColorspace", &C::lightroomColorspace, 1},
        {"LightroomFileType", &C::lightroomFileType, QVariant(), &S::defaultLightroomFileType},
        {"LightroomBitDepth", &C::lightroomBitDepth, 16},
        {"LightroomResolutionUnits", &C::lightroomResolutionUnits, 1},
        {"LightroomResolution", &C::lightroomResolution, 300},
        {"LightroomStackWithOriginal", &C::lightroomStackWithOriginal, true},
        {"LightroomUseOriginalWithSinglePSD", &C::lightroomUseOriginalWithSinglePSD, true},
        {"LightroomAskEveryTime", &C::lightroomAskEveryTime, true},

        {"MaskToggleMode", &C::maskToggleMode, 0x636D5242u},

        {"ZNImageCacheMemoryPercent", &C::zNImageCacheMemoryPercent, 80.0},
        {"ZNImageCachMemoryAbsolute", &C::zNImageCachMemoryAbsolute, 0, nullptr, K::kReadOnly},

        {"BrowseMostSelectedKey", &C::browseMostSelectedKey, QVariant()},
        {"BrowseSelectedKeys", &C::browseSelectedKeys, QVariant()},
        {"RunExploreServiceConsistencyCheck", &C::runExploreServiceConsistencyCheck, 0},
        {"PreviewServiceMaxMemCachSizePercent", &C::previewServiceMaxMemCachSizePercent, 60},
        {"TimeBetweenPolledScans", &C::timeBetweenPolledScans, 300000},

        {"MaxVRAMUsageHintPercent", &C::maxVRAMUsageHintPercent, 80},
        {"BatchSettingsBM", &C::batchSettingsBM, QVariant()},
        {"ExportInBackground", &C::exportInBackground, true},
        {"ExportDlgGeometry", &C::exportDlgGeometry, QVariant()},
        {"BrowseDebug", &C::browseDebug, 0},
        {"PerCameraDefaultSettings", &C::perCameraDefaultSettings, QVariant()},

        {"LegacyCropResolutionUnits", &C::legacyCropResolutionUnits, QVariant(), &S::defaultCropResolutionUnits},
        {"WriteNonDestructiveSidecars", &C::writeNonDestructiveSidecars, true},

        {.key = "RecentFilesBM", .read = &S::reloadRecentFiles, .write = &S::saveRecentFiles},
        {"RecentList2", &C::recentList2, QVariant()},
        {"RecentContainerList", &C::recentContainerList, QVariant()},
        {.key = "DocEditOptions", .read = &S::reloadDocEditOptions, .write = &S::saveDocEditOptions},
        {.key = "ExternalEditorsBM", .read = &S::reloadExternalEditors, .write = &S::saveExternalEditors},
        {.key = "RootPathsThatSupportSubfolderViewEnabled",
         .read = &S::reloadSubfolderViewRoots,
         .write = &S::saveSubfolderViewRoots},

        {"ES10MigrateStarted", &C::eS10MigrateStarted, 0},
        {"ES10MigrateFinished", &C::eS10MigrateFinished, 0},
        {"EffectsModuleTabNameSelected", &C::effectsModuleTabNameSelected, QString()},
        {"ApplyLensCorrectionToRaw", &C::applyLensCorrectionToRaw, false},
        {"DisableBaseCorrectionOnRawV2", &C::disableBaseCorrectionOnRawV2, false},
        {"ShowMaskPreviewHover", &C::showMaskPreviewHover, true},
        {"DevelopPanesFirstShow", &C::developPanesFirstShow, true},

        {"BrowseSortSubfolderAtTheTop", &C::browseSortSubfolderAtTheTop, false},
        {"BrowseSortType", &C::browseSortType, 4},
        {"BrowseSortAscending", &C::browseSortAscending, true},
        {"LastPreviewZoomSettingV3", &C::lastPreviewZoomSettingV3, 0.0f},
        {.key = "BrowseLastBrowsedPath",
         .read = &S::readBrowseLastBrowsedPath,
         .write = &S::writeBrowseLastBrowsedPath},

        {.key = "BrowseDiskCacheLocation",
         .member = &C::browseDiskCacheLocation,
         .afterRead = &S::completeBrowseDiskCacheLocation},
        {.key = "BrowseDefaultPhotoLocation",
         .member = &C::browseDefaultPhotoLocation,
         .afterRead = &S::completeBrowseDefaultPhotoLocation},

        {"BrowseDiskCacheSize", &C::browseDiskCacheSize, 5000},
        {"DiskCacheWriteQueueSizePercent", &C::diskCacheWriteQueueSizePercent, QStringLiteral("25")},
        {.key = "PluginsPathBM", .read = &S::readPluginsPathBookmark, .write = &S::writePluginsPathBookmark},
        {"TSPreview", &C::tSPreview, QVariant(), nullptr, K::kCurrentAsDefault},

        {.key = "LastBrowsedPathBM",
         .read = &S::readLastBrowsedPathBookmark,
         .write = &S::writeLastBrowsedPathBookmark},
        {.key = "MemoryCachePath", .read = &S::readMemoryCacheBookmark, .write = &S::writeMemoryCacheBookmark},

        {"LastMarketingMsgDate", &C::lastMarketingMsgDate, QString()},
        {"MarketingMsgTestUrl", &C::marketingMsgTestUrl, QString()},

        {"SoftProofProfileName", &C::softProofProfileName, QVariant(), &S::defaultSoftProofProfile},
        {"SoftProofRenderIntent", &C::softProofRenderIntent, 1},
        {"SoftProofGamutCheck", &C::softProofGamutCheck, false},
        {"SoftProofSimulatePaperAndInk", &C::softProofSimulatePaperAndInk, false},
        {.key = "HostPluginID2026",
         .member = &C::hostPluginID2026,
         .defaultOf = &S::defaultHostPluginID,
         .writeIf = &S::writesHostPluginID},

        {"ApplicationLaunchCount", &C::applicationLaunchCount, 0},

        {"ShowFirstRun/ShowFirstRunBrowse", &C::showFirstRunBrowse, false},
        {"ShowFirstRun/ShowFirstRunEdit", &C::showFirstRunEdit, false},
        {"ShowFirstRun/ShowFirstRunResize", &C::showFirstRunResize, false},

        {"SingleEditModePreference", &C::singleEditModePreference, QVariant(), &S::defaultSingleEditMode},

        {.key = "BundleDefaultStyles", .read = &S::readBundleDefaultStyles, .write = &S::writeBundleDefaultStyles},
        {.key = "LayoutPlacements", .read = &S::placeLayoutPanesOnFirstStart},

        {"AutoImportWatchedFolderPath", &C::autoImportWatchedFolderPath, QVariant()},
    };
    return rows;
}
