#pragma once

// The application's settings store: one object for the whole process,
// reached through sharedInstance(), which every part of the program asks for
// typed values by key. The values live in the settings product's INI file
// of the current user.
//
// Conventions of the accessors (every key group follows them):
//  - a key is a constant text in upper camel case; its getter is the key
//    with the first letter lowered, its setter "set" followed by the key;
//  - a direct getter reads value(key, default) and converts the result, a
//    direct setter calls setValue(key, value); neither writes the file: the
//    store's deferred write or the next sync() does;
//  - cached values are members (ELCachedSettings and the held objects),
//    filled by readCachedGroup() and written back together by
//    writeCachedGroup(), row by row of one key table (cachedKeys(), in
//    ELSettingsCachedKeys.cpp) that gives each key its member, default and
//    rules; their getters and setters touch only the member;
//  - the store emits no signals: setters whose change others must see emit
//    through ELEmitter after storing.
//
// The INI object is shared by every thread that reads settings, so every
// access to it, the deferred write included, goes through one lock. The
// cached members are plain members without a lock.
//
// Besides its own accessors the store keeps, in the same file, the state of
// the framework's shortcut manager, dialogs, pane containers and tabbed
// widgets through the four interfaces it implements, and it writes two small
// XML property lists for programs outside this one: the host editor's edit
// options and the interface language.

#include "app/settings/ELCachedSettings.h"
#include "app/shell/ELFileListPersister.h"
#include "edit/tools/ELDocEditOptions.h"
#include "platform/core/IZNDialogSettings.h"
#include "platform/core/IZNShortcutSettings.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/widgets/IVemoPanePreferences.h"
#include "platform/widgets/IVemoTabbedWidgetPreferences.h"
#include "platform/widgets/ZNCoreViewMode.h"

#include <QtCore/QLocale>
#include <QtGui/QColor>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QPoint>
#include <QtCore/QSize>
#include <QtCore/QVariant>

#include <string>
#include <type_traits>
#include <vector>

class BRViewLocation;
class QTemporaryDir;
class TYLSettings;
class ZNBookmark;
struct ELCachedKey;
struct ZNCoreMLDeviceID;

// Scalars by value, everything else by reference.
template <typename T>
using ELSettingsArg = std::conditional_t<std::is_scalar_v<T>, T, const T &>;

// The getter and setter of a cached value: the getter is named like the
// member, the setter "set" followed by the key; neither touches the store.
#define EL_CACHED_VALUE(Type, getter, Key)                                                                   \
    Type getter() const { return mCached.getter; }                                                           \
    void set##Key(ELSettingsArg<Type> value) { mCached.getter = value; }

class ELSettings : public QObject,
                   public IZNShortcutSettings,
                   public IZNDialogSettings,
                   public IVemoPanePreferences,
                   public IVemoTabbedWidgetPreferences
{
    Q_OBJECT
    Q_INTERFACES(IZNShortcutSettings IZNDialogSettings IVemoPanePreferences IVemoTabbedWidgetPreferences)

public:
    // The process's store, created and loaded on the first call, which the
    // start-up makes on the main thread before other threads run (no lock).
    // Null only when the settings product has no store; start-up stops then.
    static ELSettings *sharedInstance();

    // A store on the given INI object, which it owns; not loaded yet. The
    // program uses sharedInstance(); tests make their own.
    explicit ELSettings(TYLSettings *store);
    ~ELSettings() override;

    // What the first use does after construction: reads the cached values
    // and the main window geometry, writes every cached value on a first
    // start, and writes the two property-list files.
    void load();

    // ---- Loading and saving
    // Writes the cached values, writes the store to its file, then the host
    // editor's edit-options file; returns that file's result.
    int sync();
    // Writes pending changes of the store to its file now.
    void flush();
    // The host editor's edit-options file in the product's data folder. 0 on
    // success or when there is no data folder, else the failing step's code.
    int writeSharedPreferencesFile();
    // Puts the eight edit-option entries of the host editor into the
    // dictionary.
    void lightroomEditOptions(CFMutableDictionaryRef dictionary) const;
    // "locale.plist" beside the product's data folder, for the host editor's
    // filter plug-in; nothing in a sandboxed process. 0 or the failing
    // step's code (logged unless it is a cancel).
    unsigned writeLocalePlist();
    // Puts "language" = the English name of the interface language into the
    // dictionary. 0.
    int addLanguageToDictionary(CFMutableDictionaryRef dictionary) const;
    // On a first start (no file yet): writes every cached value and the
    // file.
    void ensureSettingsFile();
    // Removes every key of every group and starts over from the defaults.
    void resetToDefaults();
    // Releases the held bookmarks and the view location.
    void releaseCachedObjects();
    // Fills every cached member from the store. Values with rules of their
    // own are written back at once: the edit options and the layout
    // placements when absent, and cloud folders of the earlier plain form.
    void readCachedGroup();
    // Copies every cached member into the store; does not write the file.
    void writeCachedGroup();
    // The store's file.
    QString fileName() const;

    // ---- Store access shared by all accessors
    QVariant value(const char *key, const QVariant &defaultValue = QVariant()) const;
    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const;
    void setValue(const char *key, const QVariant &value);
    void setValue(const QString &key, const QVariant &value);
    bool contains(const QString &key) const;
    void remove(const QString &key);
    bool boolValue(const char *key, bool defaultValue) const;
    // Reads the key's bytes as a bookmark. Absent or empty: out null, 0.
    // Otherwise out receives a new bookmark with one reference for the
    // caller, or stays null and the load's code is returned.
    int readBookmark(const char *key, ZNBookmark *&out) const;
    // As readBookmark; a bookmark read sets path to its path, as a folder.
    // The path is untouched otherwise.
    int readBookmarkPath(const char *key, ZNQtPath &path) const;
    // Stores the bytes of a bookmark of the path; nothing when none can be
    // made (an empty path).
    void saveBookmarkForPath(const char *key, const ZNQtPath &path);
    // Stores the bookmark's bytes; nothing for null.
    void saveBookmark(const char *key, const ZNBookmark *bookmark);

    // ---- IZNShortcutSettings ("ShortcutStyleID", "ShortcutExpandAll")
    QString shortcutStyleID() const override;
    void setShortcutStyleID(const QString &styleID) override;
    bool shortcutExpandAll() const override;
    void setShortcutExpandAll(bool expandAll) override;

    // ---- IZNDialogSettings ("<class>Geometry", "<class>SplitterState-<name>")
    void restoreDialogState(QWidget *dialog) override;
    void saveDialogState(QWidget *dialog) override;

    // ---- IVemoPanePreferences; the setters write the file at once.
    bool isPaneUserHidden(const QString &paneName) const override;
    void setPaneUserHidden(const QString &paneName, bool hidden) override;
    void setPaneExpanded(const QString &group, const QString &paneName, bool expanded) override;
    bool paneExpanded(const QString &group, const QString &paneName, bool &expanded) const override;
    // "<group>/<pane>/Expanded"; the blending-and-masking and styles panes
    // keep one state for every group under "ZNCoreStackPane".
    static QString paneExpandedKey(const QString &group, const QString &paneName);

    // ---- IVemoTabbedWidgetPreferences ("<key>/SortOrder", "<key>/SelectionOrder",
    // "<key>/UserHidden"); the setters leave the file to the deferred write.
    void setSortOrder(const QString &widgetKey, const QStringList &order) override;
    bool sortOrder(const QString &widgetKey, QStringList &order) const override;
    void setSelectionOrder(const QString &widgetKey, const QStringList &order) override;
    bool selectionOrder(const QString &widgetKey, QStringList &order) const override;
    void setUserHidden(const QString &widgetKey, const QStringList &tabs) override;
    bool userHidden(const QString &widgetKey, QStringList &tabs) const override;

    // ---- Main window geometry: members read at first use and by
    // loadMainWindowGeometry, written by saveMainWindowGeometry.
    QPoint mainWindowPosition() const { return mMainWindowPosition; }
    void setMainWindowPosition(const QPoint &position) { mMainWindowPosition = position; }
    QSize mainWindowSize() const { return mMainWindowSize; }
    void setMainWindowSize(const QSize &size) { mMainWindowSize = size; }
    uint mainWindowState() const { return mMainWindowState; }
    void setMainWindowState(uint state) { mMainWindowState = state; }
    void loadMainWindowGeometry();
    void saveMainWindowGeometry();

    // ---- Stored values read and written on every call
    // "Language": the English name of a supported language. The getter
    // falls back to the language set for this run, then English.
    QLocale::Language language() const;
    // Unsupported languages are ignored; runOnly keeps the store untouched.
    void setLanguage(QLocale::Language language, bool runOnly);
    int cloudConnectFirstRun() const;
    void setCloudConnectFirstRun(int firstRun);
    QString cloudConnectUserID() const;
    void setCloudConnectUserID(const QString &userID);
    // Catalog keys of the preset categories that new photo and resize
    // settings go into, under the shared preference keys' texts.
    ZNExploreKey photoSettingsSaveCategory() const;
    void setPhotoSettingsSaveCategory(const ZNExploreKey &category);
    ZNExploreKey resizeSettingsSaveCategory() const;
    void setResizeSettingsSaveCategory(const ZNExploreKey &category);

    // "UserApplicationTheme": base name, "-", accent ("dark-blue"). The
    // default depends on the product; a "base-" theme reads and stores as
    // "dark-".
    QString userApplicationTheme() const;
    void setUserApplicationTheme(const QString &theme);
    // "DeletePlusRAWFolderLaunch": returns the stored flag (default true)
    // and stores false, so only the first call on a store answers true.
    bool deletePlusRAWFolderLaunch();
    // The three "AIAccelerator" keys; (0, 0, 0) lets the library choose.
    ZNCoreMLDeviceID aiAcceleratorDevice() const;
    void setAIAccelerator(const ZNCoreMLDeviceID &device);
    // "LayersPaneNestLocation" and "StackInspectDocPos", read and written
    // at once; 2 (the default) becomes 1 for products without the docked
    // layout.
    int layersPaneNestLocation() const;
    void setLayersPaneNestLocation(int location);
    int stackInspectDocPos() const;
    void setStackInspectDocPos(int position);

    // Values the main window reads at start and writes as the user works.
    // "TileStoreType" (0): the image library's tile store; type 1 is no
    // longer offered and reads as 0.
    int tileStoreType() const;
    void setTileStoreType(int type);
    // "MemoryCacheShowPathNotExistWarning" (true): warn when the chosen
    // memory-cache folder cannot be used.
    bool memoryCacheShowPathNotExistWarning() const;
    void setMemoryCacheShowPathNotExistWarning(bool show);
    // "ShowRightBumper2026" (true).
    bool showRightBumper2026() const;
    void setShowRightBumper2026(bool show);
    // "PresetsPanelCollapsed" (false).
    bool presetsPanelCollapsed() const;
    void setPresetsPanelCollapsed(bool collapsed);
    // "LastQVBGridSetting" (7, stored as text).
    int lastQVBGridSetting() const;
    // The categories the preset and filter browsers showed last.
    ZNExploreKey presetBrowserLastCategoryV2() const;
    void setPresetBrowserLastCategoryV2(const ZNExploreKey &category);
    ZNExploreKey filterBrowserLastCategoryV2() const;
    void setFilterBrowserLastCategoryV2(const ZNExploreKey &category);
    // "aiStyleAdvisorFirstRun" (false): the advisor's welcome was shown.
    bool aiStyleAdvisorFirstRun() const;
    void setAiStyleAdvisorFirstRun(bool shown);
    // "PreviewBackgroundColor": an invalid colour when unset.
    QColor previewBackgroundColor() const;
    void setPreviewBackgroundColor(const QColor &color);
    bool hasPreviewBackgroundColor() const;
    // "PreviewQuality" (1).
    int previewQuality() const;
    // "ShowMaskView" (false).
    bool showMaskView() const;
    // "ShowLargeToolTips" (true).
    bool showLargeToolTips() const;
    // Without a key: true from construction.
    static bool viewControllerOption() { return true; }
    // "ZoomStopShortcutMag" (1.0): the magnification of the zoom shortcut's
    // stop, read back as the stop that best matches it (0 is fit).
    ZNCoreViewMode zoomStopShortcutViewMode() const;
    void setZoomStopShortcutMag(ZNCoreViewMode mode);
    // "AutoHideToolOptionsBar2" (false): the tool options bar lies over the
    // preview and slides away while the pointer is elsewhere.
    bool autoHideToolOptionsBar2() const;
    void setAutoHideToolOptionsBar2(bool autoHide);

    // ---- Layout: splitters and side panels, stored per layout and module.
    // The main splitter (left panel, centre, right panel) under
    // "SplitterSizes-Both", "-Left", "-Right" or "-None" after the side-panel
    // flags; default 320, 392, 312. Text that is no number reads 0.
    QList<int> mainSplitterSizes() const;
    // Stores the side-panel flags (a panel of size 0 is collapsed), then the
    // sizes under the key of the new layout. Anything but three sizes
    // stores nothing.
    void setMainSplitterSizes(const QList<int> &sizes);
    QString mainSplitterKey() const;
    // The filmstrip splitter (centre, filmstrip) under
    // "SplitterSizes-Filmstrip-Open" or "-Closed" after "FilmstripExpanded";
    // default 600, 160 open and 600, 0 closed.
    QList<int> filmstripSplitterSizes() const;
    // A filmstrip dragged shut (size 0) clears "FilmstripExpanded"; then the
    // sizes go under the key of the flag. Anything but two sizes stores
    // nothing.
    void setFilmstripSplitterSizes(const QList<int> &sizes);
    QString filmstripSplitterKey() const;
    bool filmstripExpanded() const;
    void setFilmstripExpanded(bool expanded);
    // The group of the active module's side-panel flags: its display name,
    // or its personality's in the resize module; "???" without a module.
    QString currentModuleGroup() const;
    // In the current module's group, default true; the setters emit the
    // application emitter's signal of the panel.
    bool leftSidePanelExpanded() const;
    void setLeftSidePanelExpanded(bool expanded);
    bool rightSidePanelExpanded() const;
    void setRightSidePanelExpanded(bool expanded);

    // ---- Folders worked out from stored values and the platform
    // The maker's per-user data folder with "ExactoBrowseCache".
    ZNQtPath defaultBrowseCacheLocation() const;
    // The product's per-user data folder; empty when there is none.
    QString defaultMemoryCacheLocation() const;
    // "BrowseDefaultPhotoLocation" when it exists, else the pictures folder.
    ZNQtPath browseDefaultPhotoLocation() const;
    void setBrowseDefaultPhotoLocation(const ZNQtPath &path) { mCached.browseDefaultPhotoLocation = path; }
    // A sandboxed process gets one temporary folder for the whole run;
    // otherwise as browseDefaultPhotoLocation.
    ZNQtPath defaultOutputFolder();
    // "LastOpenPath" when it is a folder, else its folder.
    ZNQtPath lastOpenFolder() const;
    ZNQtPath cachedFolderPath() const { return mCached.lastOpenPath; }
    ZNQtPath defaultPhotoLocation() const;

    // ---- Quick-export compression: the cached text "lzw", "zip" or "none"
    // and the codes 205, 204 and 0.
    static int compressionFromText(const QString &text);
    static QString compressionToText(int code);
    int quickExportCompressionCode() const { return compressionFromText(mCached.lastQuickExportCompressionType); }
    void setLastQuickExportCompressionType(int code) { mCached.lastQuickExportCompressionType = compressionToText(code); }
    QString lastQuickExportCompressionType() const { return mCached.lastQuickExportCompressionType; }

    // ---- Lists of catalog keys: a data stream of the keys without a count;
    // decoding keeps the valid keys and stops at the end or at bytes that
    // are no key.
    static QByteArray encodeExploreKeyList(const QList<ZNExploreKey> &keys);
    static QList<ZNExploreKey> decodeExploreKeyList(const QByteArray &bytes);

    // ---- Recent photos ("RecentList2") and recent folders
    // ("RecentContainerList"), most recent first. Adding a key puts it at
    // the front: an invalid key changes nothing, earlier equal entries go,
    // and a list that held kRecentListLimit or more entries before the call
    // also loses its last one, so the list never grows past the limit.
    // Replacing a list applies that rule to the given keys from the last to
    // the first: the given order stays, invalid keys and repeats drop out,
    // and the first nine distinct keys are kept. Only the members change;
    // the cached write stores them.
    static constexpr int kRecentListLimit = 9;
    static void addToFront(QList<ZNExploreKey> &list, const ZNExploreKey &key);
    static void replaceFromFront(QList<ZNExploreKey> &list, const std::vector<ZNExploreKey> &keys);
    void addRecentItem(const ZNExploreKey &key);
    void setRecentPhotos(const std::vector<ZNExploreKey> &keys);
    std::vector<ZNExploreKey> recentPhotos() const;
    void recentPhotos(std::vector<ZNExploreKey> &out) const { out = recentPhotos(); }
    std::vector<ZNExploreKey> recentItems() const { return recentPhotos(); }
    void clearRecentItems() { mCached.recentList2.clear(); }
    void addRecentFolderKey(const ZNExploreKey &key);
    void setRecentFolders(const std::vector<ZNExploreKey> &keys);
    std::vector<ZNExploreKey> recentFolders() const;
    void recentFolders(std::vector<ZNExploreKey> &out) const { out = recentFolders(); }
    void clearRecentFolderKeys() { mCached.recentContainerList.clear(); }

    // ---- Cached values: members filled by readCachedGroup, written back by
    // writeCachedGroup; the getters and setters touch only the member.
    EL_CACHED_VALUE(bool, productIsFirstLaunch, ProductIsFirstLaunch)
    EL_CACHED_VALUE(bool, showWelcome, ShowWelcome)
    EL_CACHED_VALUE(int, fontSize, FontSize)
    EL_CACHED_VALUE(int, applicationLaunchCount, ApplicationLaunchCount)
    EL_CACHED_VALUE(bool, singleEditModePreference, SingleEditModePreference)
    EL_CACHED_VALUE(bool, showFirstRunBrowse, ShowFirstRunBrowse)
    EL_CACHED_VALUE(bool, showFirstRunEdit, ShowFirstRunEdit)
    EL_CACHED_VALUE(bool, showFirstRunResize, ShowFirstRunResize)
    EL_CACHED_VALUE(QString, effectsModuleTabNameSelected, EffectsModuleTabNameSelected)
    EL_CACHED_VALUE(int, presetBrowserViewMode, PresetBrowserViewMode)
    EL_CACHED_VALUE(int, eS10MigrateStarted, ES10MigrateStarted)
    EL_CACHED_VALUE(int, eS10MigrateFinished, ES10MigrateFinished)
    EL_CACHED_VALUE(QString, lastMarketingMsgDate, LastMarketingMsgDate)
    EL_CACHED_VALUE(QString, marketingMsgTestUrl, MarketingMsgTestUrl)
    EL_CACHED_VALUE(std::string, hostPluginID2026, HostPluginID2026)
    std::string hostPluginId() const { return mCached.hostPluginID2026; }
    EL_CACHED_VALUE(bool, tSPreview, TSPreview)
    EL_CACHED_VALUE(bool, writeNonDestructiveSidecars, WriteNonDestructiveSidecars)
    EL_CACHED_VALUE(bool, applyLensCorrectionToRaw, ApplyLensCorrectionToRaw)
    EL_CACHED_VALUE(bool, disableBaseCorrectionOnRawV2, DisableBaseCorrectionOnRawV2)
    EL_CACHED_VALUE(bool, showMaskPreviewHover, ShowMaskPreviewHover)
    EL_CACHED_VALUE(bool, developPanesFirstShow, DevelopPanesFirstShow)

    EL_CACHED_VALUE(ZNQtPath, lastOpenPath, LastOpenPath)
    EL_CACHED_VALUE(ZNQtPath, autoImportWatchedFolderPath, AutoImportWatchedFolderPath)
    EL_CACHED_VALUE(QList<ZNExploreKey>, recentList2, RecentList2)
    EL_CACHED_VALUE(QList<ZNExploreKey>, recentContainerList, RecentContainerList)

    EL_CACHED_VALUE(int, lastBrowserColumnMode, LastBrowserColumnMode)
    EL_CACHED_VALUE(QString, lastBrowsedTab, LastBrowsedTab)
    EL_CACHED_VALUE(ZNExploreKey, browseMostSelectedKey, BrowseMostSelectedKey)
    EL_CACHED_VALUE(QList<ZNExploreKey>, browseSelectedKeys, BrowseSelectedKeys)
    // The browse grid's sort: type code, direction, folders before photos.
    EL_CACHED_VALUE(int, browseSortType, BrowseSortType)
    EL_CACHED_VALUE(bool, browseSortAscending, BrowseSortAscending)
    EL_CACHED_VALUE(bool, browseSortSubfolderAtTheTop, BrowseSortSubfolderAtTheTop)
    EL_CACHED_VALUE(float, lastPreviewZoomSettingV3, LastPreviewZoomSettingV3)
    float lastPreviewZoom() const { return mCached.lastPreviewZoomSettingV3; }
    void setLastPreviewZoom(float zoom) { mCached.lastPreviewZoomSettingV3 = zoom; }
    EL_CACHED_VALUE(ZNQtPath, browseDiskCacheLocation, BrowseDiskCacheLocation)
    EL_CACHED_VALUE(int, browseDiskCacheSize, BrowseDiskCacheSize)
    EL_CACHED_VALUE(int, diskCacheWriteQueueSizePercent, DiskCacheWriteQueueSizePercent)
    EL_CACHED_VALUE(int, timeBetweenPolledScans, TimeBetweenPolledScans)
    // 90 and 10 percent of the browse disk cache, truncated.
    int diskCacheTargetSize() const { return int(mCached.browseDiskCacheSize * 0.9); }
    int exportCacheSize() const { return int(mCached.browseDiskCacheSize * 0.1); }
    static int defaultBrowseDiskCacheSize() { return 5000; }

    EL_CACHED_VALUE(double, zNImageCacheMemoryPercent, ZNImageCacheMemoryPercent)
    EL_CACHED_VALUE(double, zNImageCachMemoryAbsolute, ZNImageCachMemoryAbsolute)
    EL_CACHED_VALUE(int, previewServiceMaxMemCachSizePercent, PreviewServiceMaxMemCachSizePercent)
    EL_CACHED_VALUE(int, maxVRAMUsageHintPercent, MaxVRAMUsageHintPercent)
    EL_CACHED_VALUE(int, runExploreServiceConsistencyCheck, RunExploreServiceConsistencyCheck)

    EL_CACHED_VALUE(uint32_t, maskToggleMode, MaskToggleMode)
    EL_CACHED_VALUE(int, redEyeToolSize, RedEyeToolSize)
    EL_CACHED_VALUE(int, legacyCropResolutionUnits, LegacyCropResolutionUnits)

    // The folder of the last quick export; the start module sets it to the
    // folder of the photo it last recorded as recent.
    EL_CACHED_VALUE(QString, lastQuickExportDir, LastQuickExportDir)
    EL_CACHED_VALUE(int, lastQuickExportJpegQuality, LastQuickExportJpegQuality)
    // The quick export dialog's other remembered choices: file type (0 means
    // JPEG), folder item ("same-folder", "desktop" or "recent"), bit depth
    // (other than 8 and 16: the document's), colour profile name, TIFF
    // transparency, flattening and the after-saving target id.
    EL_CACHED_VALUE(int, lastQuickExportFileType, LastQuickExportFileType)
    EL_CACHED_VALUE(QString, lastQuickExportDestinationMode, LastQuickExportDestinationMode)
    EL_CACHED_VALUE(int, lastQuickExportBitDepth, LastQuickExportBitDepth)
    EL_CACHED_VALUE(QString, lastQuickExportColorProfile, LastQuickExportColorProfile)
    EL_CACHED_VALUE(bool, lastQuickExportRemoveTransparency, LastQuickExportRemoveTransparency)
    EL_CACHED_VALUE(bool, lastQuickExportFlattenLayers, LastQuickExportFlattenLayers)
    EL_CACHED_VALUE(QString, lastQuickExportAfterSaving, LastQuickExportAfterSaving)
    // The export dialogs' recent folders ("ExportDlgMRUPaths": Base64 of a
    // JSON object whose array "paths" holds them), newest first, at most
    // five; empty entries are skipped. Adding puts the folder first and
    // drops equal entries; it is stored at once.
    static constexpr int kExportMRULimit = 5;
    std::vector<ZNQtPath> exportMRUPaths() const;
    void addExportMRUPath(const ZNQtPath &folder);
    EL_CACHED_VALUE(QString, lastPresetExportPath, LastPresetExportPath)
    // The export dialog's choices. The enabled presets ("ExportDlgEnabledPresets":
    // Base64 of indented JSON {"presets": [ids]}) and the last used preset
    // ("ExportDlgLastPreset") are stored at once; unreadable values read as
    // none.
    QList<QByteArray> exportDlgEnabledPresets() const;
    void setExportDlgEnabledPresets(const QList<QByteArray> &ids);
    QByteArray exportDlgLastPreset() const;
    void setExportDlgLastPreset(const QByteArray &id);
    // Whether the dialog warns before exporting with several presets; true
    // when absent. Stored at once.
    bool exportShowMultiplePresetWarning() const;
    void setExportShowMultiplePresetWarning(bool show);
    // The user's answer about an export preset's script command (1 may run,
    // 0 may not, -1 never asked), kept per command text. Stored at once.
    int exportScriptDecision(const QString &command) const;
    void setExportScriptDecision(const QString &command, bool approved);
    EL_CACHED_VALUE(bool, exportInBackground, ExportInBackground)
    EL_CACHED_VALUE(QByteArray, exportDlgGeometry, ExportDlgGeometry)
    // Above 0 the export dialog offers its logging box, checked.
    EL_CACHED_VALUE(int, browseDebug, BrowseDebug)
    EL_CACHED_VALUE(QByteArray, batchSettingsBM, BatchSettingsBM)
    // The per-camera default presets as JSON text (ELPerCameraDefaultSettings).
    EL_CACHED_VALUE(QByteArray, perCameraDefaultSettings, PerCameraDefaultSettings)
    EL_CACHED_VALUE(bool, photoshopTargetLayer, PhotoshopTargetLayer)
    EL_CACHED_VALUE(bool, photoshopStartWithLastUsedSettings, PhotoshopStartWithLastUsedSettings)
    // Host editor hand-over options (also written to the edit-options file).
    EL_CACHED_VALUE(int, lightroomColorspace, LightroomColorspace)
    EL_CACHED_VALUE(int, lightroomFileType, LightroomFileType)
    EL_CACHED_VALUE(int, lightroomBitDepth, LightroomBitDepth)
    EL_CACHED_VALUE(int, lightroomResolutionUnits, LightroomResolutionUnits)
    EL_CACHED_VALUE(int, lightroomResolution, LightroomResolution)
    EL_CACHED_VALUE(bool, lightroomStackWithOriginal, LightroomStackWithOriginal)
    EL_CACHED_VALUE(bool, lightroomUseOriginalWithSinglePSD, LightroomUseOriginalWithSinglePSD)
    EL_CACHED_VALUE(bool, lightroomAskEveryTime, LightroomAskEveryTime)

    EL_CACHED_VALUE(QString, softProofProfileName, SoftProofProfileName)
    EL_CACHED_VALUE(int, softProofRenderIntent, SoftProofRenderIntent)
    EL_CACHED_VALUE(bool, softProofGamutCheck, SoftProofGamutCheck)
    EL_CACHED_VALUE(bool, softProofSimulatePaperAndInk, SoftProofSimulatePaperAndInk)

    // The sRGB profile's display name, looked up by the cached read.
    QString sRGBProfileName() const { return mSRGBProfileName; }
    // Constant answers of this edition.
    static bool tagwiseEnabled() { return true; }
    static bool gpuRenderEnabled() { return true; }
    static float videoCardStrength() { return 0.5f; }

    // Held objects: the getters return the held pointer without a new
    // reference (may be null); the setters take a reference to the new
    // object before they give up the old one, and the cached write stores
    // only what is held.
    ZNBookmark *pluginsPathBookmark() const { return mPluginsPathBM; }
    void setPluginsPathBookmark(ZNBookmark *bookmark);
    ZNBookmark *lastBrowsedPathBookmark() const { return mLastBrowsedPathBM; }
    void setLastBrowsedPathBookmark(ZNBookmark *bookmark);
    ZNBookmark *memoryCacheBookmark() const { return mMemoryCachePath; }
    void setMemoryCacheBookmark(ZNBookmark *bookmark);
    ZNBookmark *dropboxPathBookmark() const { return mDropboxPathBM; }
    void setDropboxPathBookmark(ZNBookmark *bookmark);
    ZNBookmark *googleDriveBookmark() const { return mGoogleDrivePathBM; }
    void setGoogleDriveBookmark(ZNBookmark *bookmark);
    ZNBookmark *oneDriveBookmark() const { return mSkyDrivePathBM; }
    void setOneDriveBookmark(ZNBookmark *bookmark);
    BRViewLocation *browseLastBrowsedPath() const { return mBrowseLastBrowsedPath; }
    void setBrowseLastBrowsedPath(BRViewLocation *location);

    // Document edit options, as a copy.
    ELDocEditOptions docEditOptions() const { return mDocEditOptions; }
    void setDocEditOptions(const ELDocEditOptions &options) { mDocEditOptions = options; }

    // File lists.
    ELFileListPersister &recentFiles() { return mRecentFiles; }
    ELFileListPersister &externalEditors() { return mExternalEditors; }
    ELFileListPersister &subfolderViewRoots() { return mSubfolderViewRoots; }
    void clearRecentFiles() { mRecentFiles.clear(); }
    void clearExternalEditors() { mExternalEditors.clear(); }
    void externalEditorPaths(QStringList &out) const { mExternalEditors.paths(out); }
    void hideExternalEditor(const QString &path) { mExternalEditors.hidePath(path); }

    // Reading or writing one value of the cached group alone, as the whole
    // read or write does. The file lists read only non-empty bytes and add
    // to what the list holds; the edit options are written at once when
    // nothing is stored.
    void reloadDocEditOptions();
    void saveDocEditOptions();
    void reloadRecentFiles();
    void saveRecentFiles();
    void reloadExternalEditors();
    void saveExternalEditors();
    void reloadSubfolderViewRoots();
    void saveSubfolderViewRoots();
    // Any row of the key table by its key; false for a key not in it.
    bool reloadCachedKey(const char *key);
    bool saveCachedKey(const char *key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Runs fn(store) under the store's lock.
    template <typename Fn>
    decltype(auto) withStore(Fn &&fn) const
    {
        QMutexLocker locker(&mStoreMutex);
        return fn(*mStore);
    }

    // The cached keys in the order of the cached read; the write goes
    // through the same rows.
    static const std::vector<ELCachedKey> &cachedKeys();
    void readCachedKey(const ELCachedKey &row);
    void writeCachedKey(const ELCachedKey &row);
    const ELCachedKey *findCachedKey(const char *key) const;

    // Steps and rules of the cached rows.
    void readSRGBProfileName();
    void completeLastOpenPath();
    void completeLastBrowsedTab();
    void normaliseQuickExportCompression();
    void readCloudFolders();
    void writeCloudFolders();
    void readCloudFolderBookmark(const char *bookmarkKey, const char *plainKey, bool removeWhenPathSet,
                                 ZNBookmark *&member);
    void readBrowseLastBrowsedPath();
    void writeBrowseLastBrowsedPath();
    void completeBrowseDiskCacheLocation();
    void completeBrowseDefaultPhotoLocation();
    void readPluginsPathBookmark();
    void writePluginsPathBookmark();
    void readLastBrowsedPathBookmark();
    void writeLastBrowsedPathBookmark();
    void readMemoryCacheBookmark();
    void writeMemoryCacheBookmark();
    void readBundleDefaultStyles();
    void writeBundleDefaultStyles();
    void placeLayoutPanesOnFirstStart();

    static QVariant defaultLightroomFileType(const ELSettings &);
    static QVariant defaultSingleEditMode(const ELSettings &);
    static QVariant defaultCropResolutionUnits(const ELSettings &);
    static QVariant defaultSoftProofProfile(const ELSettings &);
    static QVariant defaultHostPluginID(const ELSettings &);
    static bool writesHostPluginID(const ELSettings &);

    // The value 2 of the layout placements is 1 for products without the
    // docked layout.
    static int placementForProduct(int placement);
    QList<int> splitterSizes(const QString &key, const QStringList &defaults) const;
    void storeSplitterSizes(const QString &key, const QList<int> &sizes);
    void setSidePanelExpanded(const char *key, bool expanded);

    mutable QRecursiveMutex mStoreMutex;
    TYLSettings *mStore = nullptr;

    QPoint mMainWindowPosition{-1, -1};
    QSize mMainWindowSize{-1, -1};
    uint mMainWindowState = 2;

    // The interface language chosen for this run only; AnyLanguage: none.
    QLocale::Language mRunLanguage = QLocale::AnyLanguage;
    // Default output folder of a sandboxed process, made on first use.
    QTemporaryDir *mTemporaryDir = nullptr;

    ELCachedSettings mCached;
    QString mSRGBProfileName;

    ZNBookmark *mPluginsPathBM = nullptr;
    ZNBookmark *mLastBrowsedPathBM = nullptr;
    ZNBookmark *mMemoryCachePath = nullptr;
    ZNBookmark *mDropboxPathBM = nullptr;
    ZNBookmark *mGoogleDrivePathBM = nullptr;
    ZNBookmark *mSkyDrivePathBM = nullptr;
    BRViewLocation *mBrowseLastBrowsedPath = nullptr;

    ELDocEditOptions mDocEditOptions;
    ELFileListPersister mRecentFiles;
    ELFileListPersister mExternalEditors;
    ELFileListPersister mSubfolderViewRoots;

public:
    // ---- Stored values that the service start-up steps read, read on every
    // call (ELSettingsStartupServices.cpp).
    // The AI keywording options: "WriteTagwiseToXmp" (default true only for
    // the keywording product) and the "Tagwise_" keys, named without the
    // underscore.
    bool writeTagwiseToXmp() const;
    bool tagwiseUseGPS() const;
    bool tagwiseAddSeasons() const;
    bool tagwiseScanPhotographicProperties() const;
    bool tagwiseScanFaces() const;
    bool tagwiseScanHistogramProperties() const;
    bool tagwiseScanObjects() const;
    bool tagwiseEstimateAge() const;
    bool tagwiseEstimateGender() const;
    bool tagwiseScanFolderNames() const;
    bool tagwiseAddRelatedTerms() const;
    bool tagwiseAddResultsToStandardKeywords() const;
    QString tagwiseHomeHemisphere() const;
    // "RestoreApplyResizeAtAllMagnifications", default false.
    bool restoreApplyResizeAtAllMagnifications() const;
    // "DefaultRestoreStyleName", default "Faithful".
    QString defaultRestoreStyleName() const;
    // "CloudConnectNoAI", default false; "CloudConnectSyncPresets", default
    // true.
    bool cloudConnectNoAI() const;
    bool cloudConnectSyncPresets() const;
    // "TestInferenceUrl": the server of the remote inference service, empty
    // (no server) by default.
    QString testInferenceUrl() const;
    // "AutomaticallyEmbedMetadata": default true only for the keywording
    // product.
    bool automaticallyEmbedMetadata() const;
    // The browse preview sizing: "MagicSizePreviewFactor" (default 3.0),
    // "MagicSizePreviewFactorBig" (default 1.0), "CatalogFitSize" (default
    // 0).
    double magicSizePreviewFactor() const;
    double magicSizePreviewFactorBig() const;
    int catalogFitSize() const;
    // "CrashReportUserName" and "CrashReportUserEmail", empty by default;
    // the setters store an empty text as a null string.
    QString crashReportUserName() const;
    void setCrashReportUserName(const QString &name);
    QString crashReportUserEmail() const;
    void setCrashReportUserEmail(const QString &email);
};
