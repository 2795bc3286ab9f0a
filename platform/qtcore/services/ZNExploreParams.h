#pragma once

// The parameters of the catalog service: values under the keys below, the
// question to ask when the catalog is damaged, and the function that reads
// a photo's settings sidecar into the settings service.

#include "platform/qtcore/ZNQtPath.h"

#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>

class ZNExploreParams {
public:
    // Keys and the type of their values.
    static const char *const kIgnoreMetadataPaths;             // QStringList of folders
    static const char *const kEnableWatchedFolders;            // int 0/1
    static const char *const kTimeBetweenWatchedFolderScanMS;  // int
    static const char *const kTagwise_Enabled;                 // bool, as are the kTagwise_ keys below
    static const char *const kTagwise_WriteToXmp;
    static const char *const kTagwise_UseGPS;
    static const char *const kTagwise_AddSeasons;
    static const char *const kTagwise_ScanPhotographicProperties;
    static const char *const kTagwise_ScanFaces;
    static const char *const kTagwise_ScanHistogramProperties;
    static const char *const kTagwise_ScanObjects;
    static const char *const kTagwise_EstimateAge;
    static const char *const kTagwise_EstimateGender;
    static const char *const kTagwise_ScanFolderNames;
    static const char *const kTagwise_AddRelatedTerms;
    static const char *const kTagwise_AddResultsToStandardKeywords;
    static const char *const kTagwise_HomeHemisphere;          // QString
    static const char *const kDatastore;                       // int
    static const char *const kDatastoreType;                   // int
    static const char *const kRunConsistencyCheck;             // int
    static const char *const kMetadataFileExtensions;          // QStringList
    static const char *const kBadFilePaths;                    // QStringList
    static const char *const kDatastoreLocation;              // QString folder

    // Answers true when the user agrees to restore a damaged catalog.
    using RecoverQuestion = std::function<bool()>;
    // Reads the settings sidecar of the photo at path; returns a result code.
    using SidecarUpdater = std::function<int(const ZNQtPath &path, int flags)>;

    void setValue(const char *key, const QVariant &value) { mValues.insert(QString::fromLatin1(key), value); }
    QVariant value(const char *key, const QVariant &defaultValue = QVariant()) const
    {
        return mValues.value(QString::fromLatin1(key), defaultValue);
    }
    bool contains(const char *key) const { return mValues.contains(QString::fromLatin1(key)); }
    QStringList keys() const { return mValues.keys(); }

    void setRecoverQuestion(RecoverQuestion question) { mRecoverQuestion = std::move(question); }
    const RecoverQuestion &recoverQuestion() const { return mRecoverQuestion; }
    void setSidecarUpdater(SidecarUpdater updater) { mSidecarUpdater = std::move(updater); }
    const SidecarUpdater &sidecarUpdater() const { return mSidecarUpdater; }

private:
    QMap<QString, QVariant> mValues;
    RecoverQuestion mRecoverQuestion;
    SidecarUpdater mSidecarUpdater;
};
