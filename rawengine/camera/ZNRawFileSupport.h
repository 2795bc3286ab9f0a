#pragma once

// The engine's handle on one raw file, and the camera support data that all
// handles share.
//
// One object per file: parseFile reads the whole file into memory, makes the
// parser and the decoder that fits it and decides whether the file is
// supported (lastError() 4: understood but not supported; 0: not read or not
// parsed); decodeFile then decodes pixels and metadata, polling the shared
// cancel flag of ZNRawBase. An object is used by one thread at a time.
//
// The camera support data is three files written by the project's own data
// tool: the camera list ("cameras.xml", read by the decoders), the camera
// properties ("camera_spec.jsn": per camera its properties) and the ISO
// data ("iso_spec.jsn": white levels and noise profiles per ISO).
// They are loaded once per process and must not be reloaded while lookups
// run; lookups from several threads share two caches under one mutex.

#include "rawengine/core/RawkitExport.h"
#include "rawengine/processing/ZNRawBase.h"

#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <map>
#include <memory>
#include <utility>

class QJsonDocument;

namespace RawSpeed {
class CameraMetaData;
class FileMap;
class FileReader;
class RawDecoder;
class RawParser;
} // namespace RawSpeed

class RAWKIT_EXPORT ZNRawFileSupport : public ZNRawBase
{
public:
    struct CameraCacheEntry {
        bool found = false;
        QJsonObject camera; // the camera's whole element of the camera data
    };

    ZNRawFileSupport();
    ~ZNRawFileSupport() override;

    // Camera support data ---------------------------------------------------

    // (Re)loads the three files; scrambled: both JSON files are stored
    // scrambled. A piece that fails to load is left absent, and so are the
    // pieces after it. Reloading empties both caches.
    static bool loadCameraSupportFiles(const QString &camerasXmlPath, const QString &cameraSpecPath,
                                       const QString &isoSpecPath, bool scrambled);
    static bool hasCameraSupportFiles();
    // In the camera list and in the camera data (answers are cached).
    static bool isSupported(const QString &make, const QString &model);
    // Canonical names of the camera-list entry whose make and model are
    // exactly these.
    static bool canonicalMakeModelForCamera(const QString &make, const QString &model, QString &canonicalMake,
                                            QString &canonicalModel);
    // Lower-case camera id -> default crop (width, height) of every camera of
    // the camera data that has one.
    static void createDefaultCropSizeTable(std::map<QString, std::pair<int, int>> &table);

    // Finds the camera by id, or by make and model, and attaches its
    // properties to this object.
    bool fetchCameraInfo(const QString &id);
    bool fetchCameraInfoAlt(const QString &make, const QString &model);
    // One camera property: from the camera data, or for a DNG file (unless
    // fromDatabase) from the file's own tags as text.
    QVariant modelProperty(const QString &name, bool fromDatabase) const;
    // White level at exactly this ISO.
    bool getWhiteLevelFromISO(int iso, int &whiteLevel);
    // "s o" or "s0 o0 s1 o1 s2 o2", every value within [0, 1].
    bool extractNoiseProfile(const QString &text, double scale[3], double offset[3]) const;
    // The noise profile at this ISO, interpolated between neighbours; false
    // with the generic formula's values when none is known.
    bool getNoiseProfileFromISO(int iso, double scale[3], double offset[3]) const;

    // The file ------------------------------------------------------------------

    bool parseFile(const QString &path);
    bool decodeFile();
    void cancelDecoder() { mCancelRequested = true; }

    QString path() const { return mPath; }
    RawSpeed::RawDecoder *decoder() const { return mDecoder; }
    RawSpeed::RawParser *parser() const { return mParser; }
    QString altId() const { return mAltId; }
    QJsonObject cameraInfo() const { return mCameraInfo; }
    bool isDNG() const { return mIsDNG; }
    int lastError() const { return mLastError; }
    bool cancelRequested() const { return mCancelRequested; }
    void setDidCreateRawSource(bool v) { mDidCreateRawSource = v; }
    bool didCreateRawSource() const { return mDidCreateRawSource; }
    void setRAWDataCalibrated(bool v) { mRAWDataCalibrated = v; }
    bool isRAWDataCalibrated() const { return mRAWDataCalibrated; }

    // The loaded camera list (null before a load), for the decoders.
    static const RawSpeed::CameraMetaData *cameraMetadata();

private:
    static QString cameraMakeModelCacheKey(const QString &make, const QString &model);
    static QString cameraModelCacheKey(const QString &id);
    static void fallbackLoad();
    static bool searchCamera(const QString &make, const QString &model, QJsonObject &element);
    void attach(const QJsonObject &element);

    RawSpeed::FileReader *mReader = nullptr;
    RawSpeed::RawParser *mParser = nullptr;
    RawSpeed::RawDecoder *mDecoder = nullptr;
    RawSpeed::FileMap *mFileMap = nullptr;
    QString mPath;
    QString mAltId;
    QJsonObject mCameraInfo;
    bool mCancelRequested = false;
    bool mIsDNG = false;
    bool mRAWDataCalibrated = false;
    int mLastError = 0;
    QString mWhiteLevelAltId;
    int mWhiteLevel = 0;
    int mWhiteLevelISO = 0;
    bool mDidCreateRawSource = false;
    bool mParseStarted = false;

    static RawSpeed::CameraMetaData *mCameraMetadata;
    static QJsonDocument *mCameraSpecDoc;
    static QJsonDocument *mISOSpecDoc;
};
