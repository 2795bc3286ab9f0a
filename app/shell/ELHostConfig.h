#pragma once

// Which product of the family this build is, in which edition and build mode,
// and every answer that follows from it. Read once at start-up from the
// embedded configuration text, before any other thread runs; afterwards it is
// only read, without a lock.

#include "platform/core/ZNProduct.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/qtcore/IZNHostConfig.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <string>

// The configured product name; the source name of most log calls.
extern CFStringRef gHostProductName;
// The newest document-version key: photo settings are read and written under it.
extern QByteArray gCurrentSettingsKey;

// Module identifiers recorded in documents, used in document-version keys.
extern const char *const kELDocPluginIDEditModule;
extern const char *const kELDocPluginIDEffects;
extern const char *const kELDocPluginIDHDR;
extern const char *const kELDocPluginIDPortrait;
extern const char *const kELDocPluginIDHushline;
extern const char *const kELDocPluginIDSkyReplacement;

class ELHostConfig : public IZNHostConfig
{
public:
    static ELHostConfig *sharedInstance();
    // The configuration text as embedded in the program.
    static const char *const kResourcePath;

    // A fresh, unloaded record; the program uses sharedInstance(), tests make
    // their own.
    ELHostConfig();
    ~ELHostConfig() override;

    // Reads kResourcePath. 0 on success, the file error code when the text
    // cannot be read, else -1 (see loadText).
    int load();
    int loadFromFile(const QString &path);
    // Parses one configuration line "<marker>,<product>,<edition>,<mode>,<marker>".
    int loadText(const QByteArray &text);

    // IZNHostConfig, in slot order.
    ZNProductRef product() const override;
    CFStringRef productName() const override;
    QString title() const override;
    QString editionWord() const override;
    bool productIsPhotoSuite() const override;
    bool isPremiumEdition() const override;
    bool productIsMobile() const override;
    bool productIsResize() const override;
    bool productIsEffects() const override;
    bool productIsHDR() const override;
    bool productIsPortrait() const override;
    bool productIsHushline() const override;
    bool productIsSkyReplacement() const override;
    bool productIsKeyword() const override;
    bool hasViewModeButtons() const override;
    bool hasHomeModule() const override;
    bool query17() const override;
    bool query18() const override;
    bool query19() const override;
    bool query20() const override;
    bool hasResizeModule() const override;
    bool hasRestoreModule() const override;
    bool hasLayersPanel() const override;
    bool query24() const override;
    bool query25() const override;
    bool query26() const override;
    bool query27() const override;
    bool hasRecommendedPresets() const override;
    bool hasCloudSync() const override;
    bool query30() const override;
    bool hasMergeLayersButton() const override;
    bool hasAlignLayers() const override;
    bool hasFillLayers() const override;
    bool query34() const override;
    bool query35() const override;
    bool query36() const override;
    bool query37() const override;
    bool query38() const override;
    bool query39() const override;
    bool query40() const override;
    bool query41() const override;
    bool query42() const override;
    bool query43() const override;
    bool query44() const override;
    bool query45() const override;
    bool query46() const override;
    bool query47() const override;
    bool query48() const override;
    bool query49() const override;
    bool query50() const override;
    bool query51() const override;
    bool hasShareMenu() const override;
    bool query53() const override;
    bool query54() const override;
    bool query55() const override;
    bool query56() const override;
    bool query57() const override;
    bool query58() const override;
    bool query59() const override;
    bool query60() const override;
    bool query61() const override;
    bool query62() const override;
    bool query63() const override;
    bool query64() const override;
    bool query65() const override;
    bool query66() const override;
    bool query67() const override;
    bool query68() const override;
    bool query69() const override;
    bool query70() const override;
    bool query71() const override;
    bool query72() const override;
    bool query73() const override;
    bool query74() const override;
    bool query75() const override;
    bool query76() const override;
    bool query77() const override;
    bool query78() const override;
    bool query79() const override;
    bool query80() const override;
    bool query81() const override;
    bool query82() const override;
    bool query83() const override;
    bool query84() const override;
    bool query85() const override;
    bool query86() const override;
    bool query87() const override;
    bool query88() const override;
    bool query89() const override;
    bool query90() const override;
    bool query91() const override;
    bool query92() const override;
    bool query93() const override;
    bool query94() const override;
    bool query95() const override;
    bool query96() const override;
    bool query97() const override;
    bool query98() const override;
    bool query99() const override;
    bool query100() const override;
    bool query101() const override;
    bool query102() const override;
    bool query103() const override;
    bool query104() const override;
    bool query105() const override;
    bool query106() const override;
    bool query107() const override;
    bool query108() const override;
    bool query109() const override;
    bool query110() const override;
    bool query111() const override;
    bool query112() const override;
    bool query113() const override;
    bool query114() const override;
    bool query115() const override;
    bool query116() const override;
    bool query117() const override;
    bool isItemAvailable(const QString &itemID) const override;
    bool query119() const override;
    bool hasSnapshots() const override;
    bool query121() const override;
    bool query122() const override;
    QHash<QByteArray, QList<QByteArray>> supportedDocumentVersions() const override;

    QByteArray firstModuleID() const { return firstModulePluginID; }
    QString productVersion() const;
    QString versionString() const;
    static QString releaseBranch() { return QStringLiteral("27.0"); }
    QString productShortName() const;
    QString execName() const;
    CFStringRef editionName() const;
    CFStringRef settingsProductID() const;
    QString userAppDataPath() const;
    bool isStoreBuild() const { return storeBuild; }
    int hostKind() const;
    bool showGpuPreferences() const;

    // Feature queries of the program's own code. Each tests the configured
    // product again on every call; store-build conditions come first.
    bool isPhotoSuiteProduct() const;
    bool isPhotoSuite() const;
    bool isPhotoSuiteForPreferences() const;
    bool isPhotoSuiteForBrowseMenus() const;
    bool isSuiteOrHdrProduct() const;
    bool isSuiteOrHdrProductForDetails() const;
    bool isSuiteOrHdrProductForBrowse() const;
    bool hasPortraitModule() const;
    bool isSuiteOrPortraitProductForBrowse() const;
    bool isSuiteOrResizeProduct() const;
    bool offersShareMenu() const;
    bool isResizeOrHushlineProduct() const;
    // The editions built around one tool: effects, HDR, portrait, noise
    // reduction, sky replacement, resize.
    bool isSingleToolProduct() const;
    bool isSuiteResizeOrHushlineProduct() const;
    bool isSuiteResizeOrKeywordProduct() const;
    bool isSuiteResizeHushlineOrKeywordProduct() const;
    bool isHdrOrPortraitProduct() const;
    bool isEffectsHdrOrPortraitProduct() const;
    bool isSuiteEffectsResizeOrHdrProduct() const;
    bool hasEffectsModules() const;
    bool isProductInEditorGroup() const;
    // The default of the "SingleEditModePreference" setting.
    bool defaultsToSingleEditMode() const;
    // The module manager adds its nested module tool button.
    bool hasModuleToolButton() const;
    bool isSuiteEffectsResizeHdrPortraitOrHushlineProduct() const;
    bool showQuickSlideshow() const;
    // The main window starts the local server.
    bool usesLocalServer() const;
    bool showManageExtras() const;
    bool isNotResizeProduct() const;
    bool isNotKeywordProduct() const;
    bool isNotKeywordProductForPreferences() const;
    bool isNotKeywordProductForBrowse() const;
    bool isNotResizeOrKeywordProduct() const;
    // Only ever true on macOS.
    bool isMacSingleToolProduct() const;
    bool isMacSingleToolNonStoreProduct() const;
    bool isModuleProduct() const;
    bool isModuleProductWithoutHdr() const;
    bool isNonStoreEditorProduct() const;
    bool isNonStoreSuiteOrToolProduct() const;
    bool isNotStoreBuild() const;
    // Guards the auto-update service and the update options.
    bool isAutoUpdateEnabled() const;
    bool isSuiteStoreEdition() const;
    // Host kind 0 (standalone) or 2 (started from Lightroom).
    bool isStandaloneOrLightroomHost() const;
    // Exact, case-sensitive comparison with the configured product name.
    bool isProduct(CFStringRef name) const;

    // The same questions under the names other parts of the program ask
    // them by. Most answer one of the queries above; the rest have product
    // sets of their own, kept in the one feature table.
    // Identity and texts.
    QString applicationTitle() const { return title(); }
    QString appTitle() const { return title(); }
    QString appDisplayName() const { return title(); }
    QString displayName() const { return title(); }
    QString productTitle() const { return title(); }
    QString productDisplayName() const { return title(); }
    ZNProductRef configuredProduct() const { return product(); }
    CFStringRef productID() const { return productName(); }
    CFStringRef productIdentifier() const { return productName(); }
    CFStringRef currentProductID() const { return productName(); }
    QByteArray hostPluginId() const { return firstModuleID(); }
    QByteArray modulePluginID() const { return firstModuleID(); }
    bool isStoreEdition() const { return isStoreBuild(); }
    // The key photo settings are read and written under.
    static QByteArray preferredSettingsKey();
    static QByteArray developSettingsVersionName();
    static QByteArray documentIdentifierText();
    static QByteArray editModulePluginID();
    QString settingsTypeName(const std::string &key) const;
    // Flags of the load.
    bool allowsConduitPSD() const { return honoursConduitPsd; }
    bool canExport() const { return offersExport; }
    bool hasAnalytics() const { return analyticsAllowed; }
    bool isAnalyticsEnabled() const { return analyticsAllowed; }
    bool helpImproveEnabled() const { return analyticsAllowed; }
    bool showsImprovementProgramEntry() const { return analyticsAllowed; }
    // Product tests.
    bool isEffectsProduct() const;
    bool isHdrProduct() const;
    bool isHDRProduct() const;
    bool isPortraitProduct() const;
    bool isHushlineProduct() const;
    bool isNoiseReductionProduct() const;
    bool isSkyProduct() const;
    bool isSkyReplacementProduct() const;
    bool isResizeProduct() const;
    bool isKeywordProduct() const;
    // Browser (left) panel and its nesting.
    bool isLeftPanelProduct() const;
    bool offersLeftPanel() const;
    bool offersBrowserPanel() const;
    bool hasBrowserPanel() const;
    bool hasBrowserPanelToggle() const;
    bool allowsLeftNesting() const;
    bool isSuiteEffectsResizeHdrPortraitOrKeywordProduct() const;
    // Layers.
    bool isSuiteHdrHushlineOrEffectsProduct() const;
    bool offersLayerMenu() const;
    bool offersPropertiesPanel() const;
    bool hasPropertiesPanel() const;
    bool offersLayersConduit() const;
    bool offersMergeLayers() const;
    bool canMergeLayers() const;
    bool offersAlignLayers() const;
    bool canAlignLayers() const;
    bool offersColorFillLayers() const;
    bool canAddColorFillLayers() const;
    bool offersAddLayerFromFile() const;
    bool canAddLayersFromFiles() const;
    bool offersTextLayers() const;
    bool canAddTextLayers() const;
    bool hasTransformSetting() const;
    bool hasOpenAsLayers() const;
    // Modules, menus and panes.
    bool isSuiteOrKeywordProduct() const;
    // The main window's left-panel arrow.
    bool offersLeftPanelArrow() const;
    bool hasAutoMark() const;
    bool hasBrowseCatalog() const;
    bool showsSettingsMenu() const;
    bool isSuiteOrEditingToolProduct() const;
    bool hasNestedEditButton() const;
    bool isSuiteOrModuleProduct() const;
    bool isSuiteOrPortraitProduct() const;
    bool isSuiteResizeHdrPortraitOrSkyProduct() const;
    bool hasRecommendedPresetTools() const;
    bool offersNewSnapshot() const;
    bool offersAutoAdvance() const;
    bool offersDualMode() const;
    bool hasDualMode() const;
    bool offersNewCanvas() const;
    bool hasNewCanvas() const;
    bool hasTethering() const;
    bool hasPanorama() const;
    bool hasHDR() const;
    bool hasFocusStack() const;
    bool hasTimelapse() const;
    bool hasDeviceImport() const;
    bool hasPhotoSift() const;
    bool hasEditSinglePhoto() const;
    bool offersExportWithPreset() const;
    bool hasExportPresets() const;
    bool hasPresets() const;
    bool hasPresetModules() const;
    bool offersPrint() const;
    bool hasPrint() const;
    bool offersSoftProofing() const;
    bool hasSoftProofing() const;
    bool offersPresetBrowserMenu() const;
    bool hasPresetBrowserLayouts() const;
    bool offersDeleteCommands() const;
    bool offersMaskMenu() const;
    bool hasSyncSettings() const;
    bool hasCopyPasteSettings() const;
    bool hasTagwiseCloudSync() const;
    bool hasHushlineModule() const;
    bool isPhotoSuiteFamily() const;
    bool isSuiteEffectsOrHdrProduct() const;
    bool isSuiteOrEffectsProduct() const;
    bool isSuiteOrSkyProduct() const;
    // Preference pages and groups.
    bool hasGlimmeraAutoDevelop() const;
    bool showsColorLabelPreferences() const;
    bool showsBrowseBehaviorPreferences() const;
    bool showsPerCameraDefaults() const;
    bool showsBrowseCachePreferences() const;
    bool showsMigrationCachePreferences() const;
    bool showsCloudSyncPreferences() const;
    bool showsRawPlusJpgPreferences() const;
    bool showsScrollWheelPreference() const;
    bool showsFilesPreferences() const;
    bool showsPhotoshopPreferences() const;
    bool showsPluginsPreferences() const;
    bool showsSidecarPreferences() const;
    // Tools of the edit module.
    bool supportsAIQuickMask() const;
    bool supportsCropTool() const;
    bool supportsRetouchTools() const;
    bool supportsHealingBrush() const;
    bool supportsLiquifyTool() const;
    bool supportsPortraitTools() const;
    bool supportsMaskingBrushes() const;
    bool supportsMoveTool() const;
    bool supportsSegmentAnything() const;
    bool supportsSegmentAnythingMask() const;
    bool supportsTextTool() const;

    // Sample photos. The product's sample photo comes from the "Samples"
    // folder of the user's extras, else from the one in the program's data
    // folder; it is copied into "Corvel Samples" in the user's pictures
    // folder under its name with blanks for underscores.
    QString samplePhotoName() const;
    // The copy's path, copied when it is missing (never overwritten); empty
    // when there is no sample to copy or the copy failed.
    QString samplePhotoPath() const;
    // Copies every "*Corvel Sample*" file of the samples folders into the
    // pictures folder, replacing copies there. Failures are not reported.
    void installSamplePhotos() const;
    // Where the samples are looked for, in order, and where they go.
    QStringList sampleSourceFolders() const;
    static QString sampleTargetFolder();
    // The two copies with their folders given.
    static QString copySamplePhoto(const QStringList &sourceFolders, const QString &name,
                                   const QString &targetFolder);
    static void copySamplePhotos(const QStringList &sourceFolders, const QString &targetFolder);

    // Document versions.
    void buildDocumentVersionTables();
    QString documentVersionLabel(const QByteArray &key) const;
    QList<QByteArray> processDocumentVersions() const;

    // Public flags: read directly by the rest of the program, written only by
    // the load.
    bool loaded = false;
    CFStringRef configuredProductName = nullptr;
    ZNProductRef productRef = nullptr;
    ZNProductEditionRef editionRef = nullptr;
    int buildMode = 0;
    QByteArray productPluginID;
    bool autoUpdateAllowed = true;
    bool freeEdition = false;
    bool analyticsAllowed = true;
    bool storeBuild = false;
    bool betaBuild = false;
    bool hasBrowseModule = false;
    bool offersExport = false;
    bool languageAvailable[10] = {};
    QByteArray firstModulePluginID;
    bool honoursConduitPsd = true;
    bool pluginsEnabled = true;
    QHash<QByteArray, QList<QByteArray>> moduleDocumentVersions;
    QList<QPair<QByteArray, QString>> documentVersionLabels;

private:
    int productNumber() const;

    ELHostConfig(const ELHostConfig &) = delete;
    ELHostConfig &operator=(const ELHostConfig &) = delete;
};
