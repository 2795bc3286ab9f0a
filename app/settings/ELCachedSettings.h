#pragma once

// The plain values of the settings store's cached group: one member per
// key, named like the key's getter (the key with its first letter lowered),
// holding its built-in value until the cached read fills it. The key table
// (ELSettings::cachedKeys) says under which key each member is stored, in
// which form and with which default; the held objects of the group
// (bookmarks, view location, file lists, edit options) are members of
// ELSettings itself.
//
// Adding a cached key: a member here, a row in the key table, and an
// EL_CACHED_VALUE line in ELSettings.h.

#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <cstdint>
#include <string>

struct ELCachedSettings
{
    // General, first start and product.
    bool productIsFirstLaunch = true;
    bool showWelcome = true;
    int fontSize = 0;
    int applicationLaunchCount = 0;
    bool singleEditModePreference = true;
    bool showFirstRunBrowse = false;
    bool showFirstRunEdit = false;
    bool showFirstRunResize = false;
    QString effectsModuleTabNameSelected;
    int presetBrowserViewMode = 0;
    int eS10MigrateStarted = 0;
    int eS10MigrateFinished = 0;
    QString lastMarketingMsgDate;
    QString marketingMsgTestUrl;
    std::string hostPluginID2026;
    bool tSPreview = true;
    bool writeNonDestructiveSidecars = true;
    bool applyLensCorrectionToRaw = false;
    bool disableBaseCorrectionOnRawV2 = false;
    // Filter panes preview a mask while the pointer rests on its button.
    bool showMaskPreviewHover = true;
    // A persona's panes start collapsed when first shown.
    bool developPanesFirstShow = true;

    // Folders and lists.
    ZNQtPath lastOpenPath;
    ZNQtPath autoImportWatchedFolderPath;
    QList<ZNExploreKey> recentList2;
    QList<ZNExploreKey> recentContainerList;

    // Browse module and catalog.
    int lastBrowserColumnMode = 2;
    QString lastBrowsedTab = QStringLiteral("My Catalogs");
    ZNExploreKey browseMostSelectedKey;
    QList<ZNExploreKey> browseSelectedKeys;
    int browseSortType = 4;
    bool browseSortAscending = true;
    bool browseSortSubfolderAtTheTop = false;
    float lastPreviewZoomSettingV3 = 0.0f;
    ZNQtPath browseDiskCacheLocation;
    ZNQtPath browseDefaultPhotoLocation;
    int browseDiskCacheSize = 5000;
    int diskCacheWriteQueueSizePercent = 25;
    int timeBetweenPolledScans = 300000;

    // Caches and diagnostics.
    double zNImageCacheMemoryPercent = 80.0;
    double zNImageCachMemoryAbsolute = 0.0;
    int previewServiceMaxMemCachSizePercent = 60;
    int maxVRAMUsageHintPercent = 80;
    int runExploreServiceConsistencyCheck = 0;

    // Editing tools. The red-eye size is written by every cached write but
    // never read, so it only holds what the tool sets during a run; it
    // starts at the tool's usual size.
    uint32_t maskToggleMode = 0x636D5242; // 'cmRB'
    int redEyeToolSize = 50;
    int legacyCropResolutionUnits = 1;

    // Export and host editors.
    QString lastQuickExportDir;
    int lastQuickExportJpegQuality = 80;
    QString lastQuickExportCompressionType = QStringLiteral("lzw");
    int lastQuickExportFileType = 0;
    QString lastQuickExportDestinationMode = QStringLiteral("same-folder");
    int lastQuickExportBitDepth = -1;
    QString lastQuickExportColorProfile;
    bool lastQuickExportRemoveTransparency = false;
    bool lastQuickExportFlattenLayers = false;
    QString lastQuickExportAfterSaving = QStringLiteral("do-nothing");
    QString lastPresetExportPath;
    QByteArray batchSettingsBM;
    bool exportInBackground = true;
    QByteArray exportDlgGeometry;
    int browseDebug = 0;
    QByteArray perCameraDefaultSettings;
    bool photoshopTargetLayer = true;
    bool photoshopStartWithLastUsedSettings = true;
    int lightroomColorspace = 1;
    int lightroomFileType = 0;
    int lightroomBitDepth = 16;
    int lightroomResolutionUnits = 1;
    int lightroomResolution = 300;
    bool lightroomStackWithOriginal = true;
    bool lightroomUseOriginalWithSinglePSD = true;
    bool lightroomAskEveryTime = true;

    // Soft proof.
    QString softProofProfileName;
    int softProofRenderIntent = 1;
    bool softProofGamutCheck = false;
    bool softProofSimulatePaperAndInk = false;
};
