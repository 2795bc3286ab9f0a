#pragma once

// The parameters of the non-destructive settings service: its folders, the
// catalog it works with, and the objects it calls back. Reference counted;
// created with one reference for the creator. Objects handed in are kept
// with a reference of their own (the preset processor is shared).

#include "platform/core/CBaseCore.h"
#include "platform/qtcore/ZNQtPath.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <memory>

class IZNNDServicePresetProcessor;
class IZNNDSidecarPathResolver;
class ZNNDPhotoMetadataTools;

class ZNNDServiceParams : public CBaseCore {
public:
    // A photo whose settings once crashed the program.
    struct BadPhotoSetting {
        QString guid;
        QString text;
        friend bool operator==(const BadPhotoSetting &a, const BadPhotoSetting &b)
        {
            return a.guid == b.guid && a.text == b.text;
        }
    };
    // Called with a file and a message when the service wants to tell the user.
    using ErrorDialogCallback = std::function<void(const ZNQtPath &path, const QString &message)>;

    ZNNDServiceParams() = default;
    ~ZNNDServiceParams() override;

    bool writeSidecars = true;
    ZNQtPath serviceDataFolder;
    ZNQtPath userPresetsFolder;
    ZNQtPath commonPresetsFolder;   // empty: no common presets
    ZNQtPath factoryPresetsFolder;
    QString databaseGuid;

    void setPresetProcessor(std::shared_ptr<IZNNDServicePresetProcessor> processor) { mPresetProcessor = std::move(processor); }
    std::shared_ptr<IZNNDServicePresetProcessor> presetProcessor() const { return mPresetProcessor; }
    void setSidecarPathResolver(IZNNDSidecarPathResolver *resolver);
    IZNNDSidecarPathResolver *sidecarPathResolver() const { return mResolver; }
    void setPhotoMetadataTools(ZNNDPhotoMetadataTools *tools);
    ZNNDPhotoMetadataTools *photoMetadataTools() const { return mMetadataTools; }
    void setErrorDialogCallback(ErrorDialogCallback callback) { mErrorDialog = std::move(callback); }
    const ErrorDialogCallback &errorDialogCallback() const { return mErrorDialog; }

    // The settings keys (document versions) each module's photo settings may have.
    void setPhotoSettingPresetTypes(const QByteArray &moduleID, const QList<QByteArray> &keys) { mPresetTypes.insert(moduleID, keys); }
    QHash<QByteArray, QList<QByteArray>> photoSettingPresetTypes() const { return mPresetTypes; }
    void setBadPhotoSettings(const QList<BadPhotoSetting> &settings) { mBadPhotoSettings = settings; }
    QList<BadPhotoSetting> badPhotoSettings() const { return mBadPhotoSettings; }

private:
    std::shared_ptr<IZNNDServicePresetProcessor> mPresetProcessor;
    IZNNDSidecarPathResolver *mResolver = nullptr;
    ZNNDPhotoMetadataTools *mMetadataTools = nullptr;
    ErrorDialogCallback mErrorDialog;
    QHash<QByteArray, QList<QByteArray>> mPresetTypes;
    QList<BadPhotoSetting> mBadPhotoSettings;
};
