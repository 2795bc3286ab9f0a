#pragma once

// The non-destructive settings service: the edit settings of every photo,
// by settings key, in a SQLite store; the settings sidecars beside the
// photos; and change messages on a bus of its own. One shared service
// exists from the first sharedInstanceAddRef until shutdown; afterwards
// sharedInstanceAddRef gives null. Reference counted.
//
// Settings keys. A key names the module that wrote the settings and its
// release: a module id followed by the release number in decimal (no digits
// for release 0). The parameters list, per module, the keys this program can
// read, newest first (setPhotoSettingPresetTypes); the first key of the
// kZNTYLPluginIDProcess entry is the current key, under which this program
// writes. Rules:
//   - The empty key means the current key. Without a list for
//     kZNTYLPluginIDProcess there is no current key and the empty key is
//     used as it is.
//   - getSettingForPhotoCopy with findOlder set (getSettingForPhotoCopy2's
//     first flag) falls back, when nothing is stored under the key, to the
//     keys after it in the readable list that holds it, in list order, so a
//     photo edited by an earlier release opens with its edits.
//   - getNewerTypeExistsForPhoto is true when the photo holds a key whose
//     module has readable keys but whose release is above all of them.
//   - getSettingTypesForPhoto lists the keys stored for the photo.
// A photo id is its catalog GUID or its path (a text holding a slash or
// backslash), which the resolver turns into the GUID. No record is not an
// error: 0 with a null out. Unknown GUIDs give 0 and null, an empty id 1005.
//
// Sidecars: one file per folder and base name (kSidecarExtension), whose
// place the resolver gives (ZNNDSidecarFile holds the format). A store
// writes the photo's sidecar when asked and when sidecar writing is on; the
// store is updated even when the sidecar cannot be written, and the write's
// error is returned.
//
// Messages: 203 after settings were stored, 208 after they were removed,
// posted once the store has committed and with no lock of the service held,
// so a listener may call back into the service from receive.
//
// Threads: every operation may be called on any thread. Reads use a
// connection of the calling thread; writes go through one connection, one at
// a time; pause makes writers wait (not fail) until resume.

#include "platform/core/CBaseCore.h"
#include "platform/core/ZNCoreRef.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/IZNNDServiceListener.h"
#include "platform/qtcore/services/ZNNDPresetWrapper.h"
#include "platform/qtcore/services/ZNNDServiceParams.h"
#include "platform/qtcore/services/ZNNDUtilities.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QMutex>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtGui/QImage>

#include <functional>
#include <memory>

class ZNExploreService;
class ZNNDStore;
struct PCStackSettings;

class ZNNDService : public CBaseCore {
public:
    // Plug-in ids of the modules, as byte strings.
    static const char *const kZNTYLPluginIDBrowse;
    static const char *const kZNTYLPluginIDBrowseLight;
    static const char *const kZNTYLPluginIDDevelop;
    static const char *const kZNTYLPluginIDEmpty;
    static const char *const kZNTYLPluginIDExactoEffects;
    static const char *const kZNTYLPluginIDExactoLayers;
    static const char *const kZNTYLPluginIDExactoMask;
    static const char *const kZNTYLPluginIDExactoPortrait;
    static const char *const kZNTYLPluginIDExactoResize;
    static const char *const kZNTYLPluginIDExport;
    static const char *const kZNTYLPluginIDHDR;
    static const char *const kZNTYLPluginIDHome;
    static const char *const kZNTYLPluginIDHushline;
    static const char *const kZNTYLPluginIDLocalAdjustments;
    static const char *const kZNTYLPluginIDProcess;
    static const char *const kZNTYLPluginIDReplaceSky;
    static const char *const kZNTYLPluginIDResize;
    static const char *const kZNTYLPluginIDRestore;
    // The extension of a photo's settings sidecar file, dot included.
    static const char *const kSidecarExtension;
    // The store's folder inside the service data folder, and its file.
    static const char *const kStoreFolderName;   // "Core"
    static const char *const kStoreFileName;     // "NDSettings.db"
    static const int kSchemaVersion;

    // Called with each record copySettingsForPhotos stores for the
    // destination, before it is stored; a non-zero result stops the copy.
    using CopyCallback = std::function<int(ZNNDPresetWrapper *settings)>;

    static ZNNDService *sharedInstanceAddRef();
    // Stops the shared service: its bus ends, its store closes, and
    // sharedInstanceAddRef gives null from now on. Twice is harmless.
    static int shutdown();
    // Lets sharedInstanceAddRef make a service again after shutdown, for
    // tests that start and stop the application more than once.
    static void resetForTesting();

    // A service of its own, not the shared one (tests and tools); the caller
    // holds its one reference.
    static ZNNDService *createStandalone();

    ~ZNNDService() override;

    // Keeps a reference on both, then opens (or makes) the store in the
    // params' service data folder (1005 without one). A store that cannot be opened as a database is
    // moved aside and made anew (wasDatabaseRestored); a store written by a
    // newer program gives 1084 and the service stays uninitialised. Posts
    // 200. (The bad photo settings are quarantined by updateCorruptSettings.)
    int initialize(ZNExploreService *exploreService, ZNNDServiceParams *params);
    bool isInitialized() const;
    ZNNDServiceParams *params() const;
    // Closes the store and stops the bus of this service (shutdown does it
    // for the shared one).
    void close();

    // Writers wait from pause until resume, readers go on; between the two
    // the store's file in kStoreFolderName is complete and may be copied.
    int pause();
    int resume();
    // Whether the store of a service data folder is a sound database of
    // ours (sane false when it is missing or damaged); 0 or 1005.
    static int verifyDatabase(const ZNQtPath &serviceDataFolder, bool &sane);
    // True when initialize found the store damaged and made a new one.
    bool wasDatabaseRestored() const;
    // This computer's id, made once and kept in the store's folder.
    static QString machineUUID();
    void setWriteSidecars(bool write);
    bool writeSidecars() const;

    void addListener(IZNNDServiceListener *listener, qint64 intervalMs = 0);
    void removeListener(IZNNDServiceListener *listener);

    // --- Photo settings ---
    // out receives a new reference or null. findOlder: see the key rules.
    // includeNotLoadable: quarantined settings come back marked not
    // loadable; without it they count as absent.
    int getSettingForPhotoCopy(const QString &id, const QByteArray &key, ZNNDPresetWrapper *&out,
                               bool findOlder = false);
    int getSettingForPhotoCopy(const QString &id, ZNNDPresetWrapper *&out, const QByteArray &key = QByteArray(),
                               bool findOlder = false);
    int getSettingForPhotoCopy2(const QString &id, const QByteArray &key, ZNNDPresetWrapper *&out, bool findOlder,
                                bool includeNotLoadable);
    // Stores a copy of settings for the photo under key. touch: the stored
    // copy gets the current time as modified and this computer as last-edit
    // machine (a user's edit); without it the caller's fields are kept.
    // writeSidecar: the photo's sidecar is rewritten too (when sidecar
    // writing is on). A record without uuid gets one. context travels in
    // the 203 message.
    int setSettingForPhoto(const QString &id, const QByteArray &key, ZNNDPresetWrapper *settings, bool touch,
                           bool writeSidecar, const QString &context);
    // Removes the photo's settings under key (0 when there are none; 208
    // only when something was removed).
    int removeSettingForPhoto(const QString &id, const QByteArray &key, bool writeSidecar, const QString &context);
    // Removes every setting of the photo and its entry in its sidecar;
    // the 208 messages carry the context "deletePhoto" and sender.
    int deletePhoto(const QString &id, const QString &sender);
    // Stores a copy of every setting of source for destination (each passed
    // through callback first, when there is one), with its sidecar.
    int copySettingsForPhotos(const QString &sourceId, const QString &destinationId,
                              const CopyCallback &callback = CopyCallback());
    static bool hasPhotoSettings(const ZNNDPresetWrapper *settings);
    int getSettingTypesForPhoto(const QString &id, QStringList &types);
    int getNewerTypeExistsForPhoto(const QString &id, bool &exists);
    // Quarantines the settings of the photos named; unknown GUIDs are
    // skipped. They come back marked not loadable until stored anew.
    int updateCorruptSettings(const QList<ZNNDServiceParams::BadPhotoSetting> &settings);

    // The current key, and key with the empty key taken as the current one.
    QByteArray currentSettingsKey() const;
    QByteArray resolveKey(const QByteArray &key) const;

    // --- Sidecars ---
    // Rewrites the photo's entry in its sidecar: its settings (when
    // settings) and metadata from the metadata tools (when metadata), the
    // other part kept as it is.
    int updateSidecar(const QString &id, bool settings, bool metadata);
    // Brings the photo's settings and metadata up to date from its sidecar:
    // an entry modified after the stored settings wins; forced (flag bit
    // kUpdateForce) takes the sidecar whatever the times. A missing sidecar
    // is 0; a malformed one 1001 with nothing changed.
    static constexpr int kUpdateForce = 0x1;
    int updateFromSidecarByPhotoPath(const ZNQtPath &path, int flags);
    // The sidecar of an image file: its folder, its base name, kSidecarExtension.
    int createSidecarPathForImage(const ZNQtPath &image, ZNQtPath &sidecar) const;
    // Forgets the sidecar modification times the store keeps (a fresh
    // catalog re-reads every sidecar).
    int deleteAllSidecarMetadata();

    // File-operation helpers.
    // Whether a sidecar may go with the selected photos: false when a photo
    // of its folder with its base name stays behind.
    int canRemoveCorvelSidecar(const ZNQtPath &sidecar, const QList<ZNQtPath> &selected,
                               const QStringList &folderContents, bool &canRemove) const;
    // The file names in the sidecar's folder.
    int loadFolderContentsHelper(const ZNQtPath &sidecar, QStringList &folderContents) const;
    int sidecarDeleted(const ZNQtPath &sidecar);
    // Drops the entries of photos that no longer lie beside the sidecar;
    // deletes the file when none is left.
    int pruneSidecar(const ZNQtPath &sidecar);
    // A photo moved: its settings are written into the sidecar at its new place.
    int updatePath(const ZNQtPath &oldPath, const ZNQtPath &newPath);

    // The edit bit field of decoded develop settings (0: no edits).
    static int stackSettingsToBitfield(const PCStackSettings *settings);

    // --- Presets and categories (ZNNDServicePresets.cpp) ---
    // Records go in and out as copies; a save stores the caller's record as
    // it is (a preset without uuid gets one, set on the caller's record).
    // Messages (202 preset saved, 204 deleted, 205 category added, 206
    // category changed or deleted, 210 ingest completed) are posted after
    // the commit, with no lock held, carrying sender so that a listener can
    // skip its own changes. An empty uuid or name where one is needed: 1005.
    static const char *const kRawPresetExtension;        // ".znp"
    static const char *const kRawResizePresetExtension;  // ".znr"
    // flag kSaveReplace replaces a stored preset of the same uuid; without
    // it such a save is refused with 1005.
    static constexpr int kSaveReplace = 1;
    int savePreset(ZNNDPresetWrapper *preset, int flag, const QString &sender);
    int getPresetCopy(const QByteArray &uuid, ZNNDPresetWrapper *&out);
    int presetExists(const QByteArray &uuid, bool &exists);
    // An unknown uuid is 0 with nothing posted. flag is kept for callers.
    int deletePreset(const QByteArray &uuid, int flag, const QString &sender);
    int deletePreset(ZNNDPresetWrapper *preset, int flag, const QString &sender);
    // Empty name or plug-in id and usage 0 match everything.
    struct PresetSearch {
        QString name;
        QByteArray pluginID;
        int usage = 0;
    };
    int searchPresets(const PresetSearch &search, ZNNDPresetIterator *&out);
    // includeHidden: presets the user hid are listed too.
    int presetsByCategoryCopy(const QByteArray &categoryUUID, bool includeHidden, ZNNDPresetIterator *&out);

    // A category without uuid gets one. 1005 for an empty name, a category
    // made its own ancestor, or a second top-level kFavoritesCategoryName.
    int saveCategory(ZNNDPresetCategory *category, const QString &sender);
    int getCategoryCopy(int usage, const QByteArray &key, const QByteArray &pluginID, ZNNDPresetCategory *&out);
    int getCategoryByUUIDCopy(const QByteArray &uuid, ZNNDPresetCategory *&out);
    int getCategoryByNameCopy(const QString &name, const QByteArray &parentUUID, int usage,
                              ZNNDPresetCategory *&out);
    int categoriesByUsageCopy(int usage, ZNNDCategoryIterator *&out);
    int categoriesByTypeCopy(const QString &type, ZNNDCategoryIterator *&out);
    int childCategoriesCopy(const QByteArray &parentUUID, ZNNDCategoryIterator *&out);
    // Removes the category and its sub-categories and their memberships;
    // the presets stay. Unknown uuid: 0.
    int deleteCategory(const QByteArray &uuid, int flag, const QString &sender);
    int deleteCategory(ZNNDPresetCategory *category, int flag, const QString &sender);
    // The category's preview image (null when none).
    int readCategoryPreview(const QByteArray &uuid, QImage &image);
    int writeCategoryPreview(const QByteArray &uuid, const QImage &image);

    // Preset files (ZNNDPresetFile). writePreset writes preset with
    // category and those of its ancestors found in categories.
    int writePreset(ZNNDPresetWrapper *preset, const ZNQtPath &path, ZNNDPresetCategory *category,
                    const QMap<QByteArray, ZNNDPresetCategory *> &categories);
    // The plug-in ids of the file's presets, without repeats.
    static int readTypesFromFile(const ZNQtPath &path, QStringList &types);
    // Called with each preset of a file before it is stored; false skips it.
    using PresetFilter = std::function<bool(ZNNDPresetWrapper *preset)>;
    // Stores the file's presets (a stored uuid is replaced). With
    // categoryUUID they become members of that category only; without, the
    // file's categories are stored (known ones are kept) and the presets
    // keep their memberships. count: the presets stored.
    int ingestPreset(const ZNQtPath &path, const QByteArray &categoryUUID, int &count,
                     const PresetFilter &filter = PresetFilter());
    // The factory presets folder of the params, on a first launch or when a
    // preset file there is newer than the last ingest; its presets are built
    // in. Posts 210 when it ingested.
    int ingestPresets(bool firstLaunch);
    // Every preset file (kRawPresetExtension, kRawResizePresetExtension)
    // that is a regular file inside folder (recursive: and its sub-folders;
    // symbolic links are never followed). A file refused (1001) is skipped
    // and the others ingested; the first failure is the result. factory
    // marks the presets built in. Posts 210 at the end.
    int ingestPresets(const ZNQtPath &folder, int *count, bool recursive, bool factory);
    // Hands a saved preset to the shared presets folder's copy (the common
    // presets manager reads it from there). Thin: writes it as a preset file
    // into the params' common presets folder when one is set.
    int writeCommviDirava(ZNNDPresetWrapper *preset, const QString &sender);

private:
    std::shared_ptr<ZNNDStore> presetStore() const;
    void postPresetMessage(uint32_t kind, const ZNNDPresetWrapper *preset, const QByteArray &uuid,
                           const QString &sender, const QString &context = QString());
    void postCategoryMessage(uint32_t kind, const QByteArray &uuid, const QString &sender);
    int ingestFile(const std::shared_ptr<ZNNDStore> &store, const ZNQtPath &path, const QByteArray &categoryUUID,
                   bool factory, const QString &uuidSeed, int &count, const PresetFilter &filter,
                   const QString &sender);

private:
    struct Snapshot;

    ZNNDService();
    Snapshot snapshot() const;
    ZNMessageBus<ZNNDServiceMsg> *busAddRef() const;
    void post(const ZNNDServiceMsg &message);
    void postPhotoMessage(uint32_t kind, const QString &guid, const QByteArray &key, ZNNDPresetWrapper *settings,
                          const QString &context, const QString &sender);
    int writeSidecarFor(const Snapshot &snap, const QString &guid, bool settings, bool metadata);
    static QByteArray currentKeyOf(const ZNNDServiceParams *params);
    static QList<QByteArray> readableListFor(const ZNNDServiceParams *params, const QByteArray &key);
    static int resolveId(const ZNNDServiceParams *params, const QString &id, QString &guid);
    // The snapshot and GUID a per-photo operation works with: resolveId's
    // failure, or 1026 when the store is not open. guid stays empty for a
    // path the catalog does not know.
    int openPhoto(const QString &id, Snapshot &snap, QString &guid) const;
    // After a record of guid was stored or removed: its sidecar rewritten
    // (when asked and sidecars are written) and listeners told. The
    // sidecar's result.
    int settingsChanged(const Snapshot &snap, const QString &guid, bool writeSidecar, uint32_t kind,
                        const QByteArray &key, ZNNDPresetWrapper *settings, const QString &context);
    static int sidecarPathFor(const ZNNDServiceParams *params, const QString &guid, ZNQtPath &sidecar,
                              QString &entryName);
    // On a fresh store, the first miss of guid imports its sidecar; true
    // when a sidecar was there and read, so the caller asks the store again.
    bool importSidecarOnce(const Snapshot &snap, const QString &guid);
    static void reportError(const ZNNDServiceParams *params, const ZNQtPath &path, const QString &message);

    mutable QMutex mMutex;
    ZNExploreService *mExploreService = nullptr;
    ZNNDServiceParams *mParams = nullptr;
    std::shared_ptr<ZNNDStore> mStore;
    ZNMessageBus<ZNNDServiceMsg> *mBus = nullptr;
    bool mWriteSidecars = true;
    bool mRestored = false;
    // A store made this run (none was there, or a damaged one was set
    // aside) knows nothing of the sidecars beside the photos; a photo asked
    // for and not found reads its sidecar once (mSidecarChecked).
    bool mFreshStore = false;
    QSet<QString> mSidecarChecked;
};
