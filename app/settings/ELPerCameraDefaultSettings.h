#pragma once

// The per-camera default presets: for every camera the catalog knows (model
// and serial number), an optional develop preset and the kind of files it
// is for (raw, JPEG or both). A photo without develop settings of its own
// gets its camera's preset. One store for the program; the main window's
// start-up loads it, the preferences dialog edits copies of its records and
// hands them back. It lives in the settings store as the cached value
// "PerCameraDefaultSettings": JSON text with "version" "1.0" and a
// "camera_array" of {"camera_name", "camera_sn", "preset_uuid",
// "file_types"} objects, the file type as decimal text.
//
// Thread-safe: every access to the records goes through the store's mutex
// and callers only ever get copies.

#include "app/settings/ZNQtPerCameraDefaultSettingsForCamera.h"

#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <functional>
#include <map>
#include <memory>

class ELSettings;

class ELPerCameraDefaultSettings : public QObject
{
    Q_OBJECT
public:
    using Record = ZNQtPerCameraDefaultSettingsForCamera;
    using Key = ZNQtPerCameraDefaultSettingsForCamera::Key;
    // The catalog's cameras, each "<model>||<serial number>".
    using CameraListSource = std::function<QStringList()>;
    // Whether the settings service still has the preset of this id.
    using PresetCheck = std::function<bool(const QByteArray &presetUuid)>;

    // Created on first use, without a parent; lives until the process ends.
    static ELPerCameraDefaultSettings *sharedInstance();

    // settings: the store holding the saved form; null means the shared one.
    explicit ELPerCameraDefaultSettings(ELSettings *settings = nullptr);
    ~ELPerCameraDefaultSettings() override;

    // Where the catalog's camera list comes from; without one the catalog
    // lists no camera.
    void setCameraListSource(CameraListSource source);
    // How saved presets are checked at load; without a check they are kept.
    void setPresetCheck(PresetCheck check);

    // loadPreferences, then loadNewCameras: the start-up load.
    void load();
    // Rebuilds the records from the saved form; with nothing ever saved,
    // one record per catalog camera (no preset, raw). A saved preset that no
    // longer exists is dropped and its record set back to raw.
    void loadPreferences();
    void createInitialCameraSettings();
    // Adds a record (no preset, raw) for each catalog camera that has none
    // of any file type.
    void loadNewCameras();
    void clear();
    // Whether the store holds any record.
    bool isFeatureEnabled() const;

    // Copies of every record for the preferences table, catalog cameras
    // added first, in natural order of the camera model. The caller owns them.
    QList<Record *> getPerCameraSettingsForView();
    // Replaces the records by copies of the given ones that name a camera
    // and a preset (the first of equal keys wins). Not taken over.
    void setPerCameraDefaultSettingsToApply(const QList<Record *> &records);
    // Writes the saved form into the settings store's cached value and the
    // cached group into the store.
    void persistPerCameraDefaultSettings();

    // The preset for a camera key: the exact key's, else the camera's "both"
    // entry's; empty for a key without model or when neither has a preset.
    QByteArray getPresetUUidForCameraKey(Key key) const;

private:
    ELSettings *settings() const;
    // The usable catalog cameras as (model, serial number).
    QList<QPair<QString, QString>> catalogCameras() const;
    // Under the mutex: the first record of a key stays.
    void insertLocked(Record *record);

    ELSettings *mSettings;
    CameraListSource mCameraListSource;
    PresetCheck mPresetCheck;
    mutable QMutex mMutex;
    std::map<Key, std::unique_ptr<Record>, Record::KeyOrder> mRecords;
};
