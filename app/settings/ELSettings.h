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
//  - cached values are members, filled by readCachedGroup() and written back
//    together by writeCachedGroup(); their getters and setters touch only
//    the member;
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

#include "app/shell/ELFileListPersister.h"
#include "edit/tools/ELDocEditOptions.h"
#include "platform/core/IZNDialogSettings.h"
#include "platform/core/IZNShortcutSettings.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/widgets/IVemoPanePreferences.h"
#include "platform/widgets/IVemoTabbedWidgetPreferences.h"

#include <QtCore/QLocale>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QPoint>
#include <QtCore/QSize>
#include <QtCore/QVariant>

class BRViewLocation;
class QTemporaryDir;
class TYLSettings;
class ZNBookmark;
class ZNExploreKey;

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
    // settings go into.
    ZNExploreKey photoSettingsSaveCategory() const;
    void setPhotoSettingsSaveCategory(const ZNExploreKey &category);
    ZNExploreKey resizeSettingsSaveCategory() const;
    void setResizeSettingsSaveCategory(const ZNExploreKey &category);

    // ---- Cached values
    // Host editor hand-over options (also written to the edit-options file).
    int lightroomColorspace() const { return mLightroomColorspace; }
    void setLightroomColorspace(int value) { mLightroomColorspace = value; }
    int lightroomFileType() const { return mLightroomFileType; }
    void setLightroomFileType(int value) { mLightroomFileType = value; }
    int lightroomBitDepth() const { return mLightroomBitDepth; }
    void setLightroomBitDepth(int value) { mLightroomBitDepth = value; }
    int lightroomResolutionUnits() const { return mLightroomResolutionUnits; }
    void setLightroomResolutionUnits(int value) { mLightroomResolutionUnits = value; }
    int lightroomResolution() const { return mLightroomResolution; }
    void setLightroomResolution(int value) { mLightroomResolution = value; }
    bool lightroomStackWithOriginal() const { return mLightroomStackWithOriginal; }
    void setLightroomStackWithOriginal(bool value) { mLightroomStackWithOriginal = value; }
    bool lightroomUseOriginalWithSinglePSD() const { return mLightroomUseOriginalWithSinglePSD; }
    void setLightroomUseOriginalWithSinglePSD(bool value) { mLightroomUseOriginalWithSinglePSD = value; }
    bool lightroomAskEveryTime() const { return mLightroomAskEveryTime; }
    void setLightroomAskEveryTime(bool value) { mLightroomAskEveryTime = value; }

    // Browsers and presets.
    ZNQtPath lastOpenPath() const { return mLastOpenPath; }
    void setLastOpenPath(const ZNQtPath &path) { mLastOpenPath = path; }
    int lastBrowserColumnMode() const { return mLastBrowserColumnMode; }
    void setLastBrowserColumnMode(int value) { mLastBrowserColumnMode = value; }
    int presetBrowserViewMode() const { return mPresetBrowserViewMode; }
    void setPresetBrowserViewMode(int value) { mPresetBrowserViewMode = value; }
    QString lastPresetExportPath() const { return mLastPresetExportPath; }
    void setLastPresetExportPath(const QString &path) { mLastPresetExportPath = path; }
    QString effectsModuleTabNameSelected() const { return mEffectsModuleTabNameSelected; }
    void setEffectsModuleTabNameSelected(const QString &name) { mEffectsModuleTabNameSelected = name; }
    int es10MigrateStarted() const { return mES10MigrateStarted; }
    void setES10MigrateStarted(int value) { mES10MigrateStarted = value; }
    int es10MigrateFinished() const { return mES10MigrateFinished; }
    void setES10MigrateFinished(int value) { mES10MigrateFinished = value; }

    // Held objects: the getters return the held pointer without a new
    // reference (may be null).
    ZNBookmark *pluginsPathBookmark() const { return mPluginsPathBM; }
    ZNBookmark *lastBrowsedPathBookmark() const { return mLastBrowsedPathBM; }
    ZNBookmark *memoryCachePathBookmark() const { return mMemoryCachePath; }
    ZNBookmark *dropboxPathBookmark() const { return mDropboxPathBM; }
    ZNBookmark *googleDriveBookmark() const { return mGoogleDrivePathBM; }
    ZNBookmark *oneDriveBookmark() const { return mSkyDrivePathBM; }
    BRViewLocation *browseLastBrowsedPath() const { return mBrowseLastBrowsedPath; }
    // Takes a reference to the new location, then gives up the old one.
    void setBrowseLastBrowsedPath(BRViewLocation *location);

    // Document edit options, as a copy.
    ELDocEditOptions docEditOptions() const { return mDocEditOptions; }
    void setDocEditOptions(const ELDocEditOptions &options) { mDocEditOptions = options; }
    void saveDocEditOptions();
    void reloadDocEditOptions();

    // File lists.
    ELFileListPersister &recentFiles() { return mRecentFiles; }
    ELFileListPersister &externalEditors() { return mExternalEditors; }
    ELFileListPersister &subfolderViewRoots() { return mSubfolderViewRoots; }
    void clearRecentFiles() { mRecentFiles.clear(); }
    void clearExternalEditors() { mExternalEditors.clear(); }
    void externalEditorPaths(QStringList &out) const { mExternalEditors.paths(out); }
    void hideExternalEditor(const QString &path) { mExternalEditors.hidePath(path); }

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

    // Steps of the cached read and write, by key group.
    void readCachedBrowsing();
    void readCachedHostEditors();
    void readCachedLists();
    void readCachedBookmarks();
    void readCloudFolderBookmark(const char *bookmarkKey, const char *plainKey, bool removeWhenPathSet,
                                 ZNBookmark *&member);
    void writeCachedBrowsing();
    void writeCachedHostEditors();
    void writeCachedLists();
    void writeCachedBookmarks();

    static int defaultLightroomFileType();

    mutable QRecursiveMutex mStoreMutex;
    TYLSettings *mStore = nullptr;

    QPoint mMainWindowPosition{-1, -1};
    QSize mMainWindowSize{-1, -1};
    uint mMainWindowState = 2;

    // The interface language chosen for this run only; AnyLanguage: none.
    QLocale::Language mRunLanguage = QLocale::AnyLanguage;
    // Default output folder of a sandboxed process, made on first use.
    QTemporaryDir *mTemporaryDir = nullptr;

    // Cached values, with their built-in starting values.
    int mLightroomColorspace = 1;
    int mLightroomFileType = 0;
    int mLightroomBitDepth = 16;
    int mLightroomResolutionUnits = 1;
    int mLightroomResolution = 300;
    bool mLightroomStackWithOriginal = true;
    bool mLightroomUseOriginalWithSinglePSD = true;
    bool mLightroomAskEveryTime = true;

    ZNQtPath mLastOpenPath;
    int mLastBrowserColumnMode = 2;
    int mPresetBrowserViewMode = 0;
    QString mLastPresetExportPath;
    QString mEffectsModuleTabNameSelected;
    int mES10MigrateStarted = 0;
    int mES10MigrateFinished = 0;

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
};
