#pragma once

// Keys of the values that the framework keeps through IZNPreferences.

namespace ZNPreferenceKeys {

// Catalog keys of the preset categories that new photo and resize settings
// are saved into.
inline constexpr char kPhotoSettingsSaveCategory[] = "PhotoSettingsSaveCategory";
inline constexpr char kResizeSettingsSaveCategory[] = "ResizeSettingsSaveCategory";
inline constexpr char kLastPresetExportPath[] = "ZNLastPresetExportPath";
inline constexpr char kEffectsModuleTabNameSelected[] = "ZNEffectsModuleTabNameSelected";
inline constexpr char kCloudConnectUserID[] = "ZNCloudConnectUserID";
inline constexpr char kCloudConnectFirstRun[] = "ZNCloudConnectFirstRun";
inline constexpr char kLastBrowserColumnMode[] = "ZNLastBrowserColumnMode";
inline constexpr char kMigration10StartedKey[] = "ZNMigration10Started";
inline constexpr char kMigration10FinishedKey[] = "ZNMigration10Finished";
inline constexpr char kPresetBrowserViewMode[] = "ZNPresetBrowserViewMode";

// What the editor remembers of the photos it opens: setting "RecentList2"
// puts the key at the front of the recent photos; "LastOpenPath" is the
// last photo opened; "LastPreviewZoomSettingV3" the view's zoom x 100.
inline constexpr char kRecentList2[] = "RecentList2";
inline constexpr char kLastOpenPath[] = "LastOpenPath";
inline constexpr char kLastPreviewZoom[] = "LastPreviewZoomSettingV3";

// Flags the editor reads: whether a filter pane previews its mask while the
// pointer rests on the pane's mask button.
inline constexpr char kShowMaskPreviewHover[] = "ShowMaskPreviewHover";
// Whether a persona's filter panes start collapsed when they are first shown.
inline constexpr char kDevelopPanesFirstShow[] = "DevelopPanesFirstShow";

} // namespace ZNPreferenceKeys
