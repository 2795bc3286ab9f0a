#pragma once

// One camera's default develop preset: the camera (model and serial number
// as the catalog's metadata gives them), the preset's id (empty for none)
// and the kind of files the preset is meant for.

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstdint>

class ZNQtPerCameraDefaultSettingsForCamera
{
public:
    enum FileType : int32_t { kRaw = 0, kJpg = 1, kBoth = 2 };

    // A camera and file kind. Keys are equal when their texts are equal, so
    // model "AB" with serial "C" and model "A" with serial "BC" are one key.
    struct Key
    {
        QString model;
        QString serialNumber;
        int32_t fileType = kRaw;

        // Model, serial number and file type in decimal, run together.
        QString text() const { return model + serialNumber + QString::number(fileType); }
        bool operator==(const Key &other) const { return text() == other.text(); }
    };
    // The order of the store's map: descending key text, compared by UTF-16
    // code units.
    struct KeyOrder
    {
        bool operator()(const Key &a, const Key &b) const { return b.text() < a.text(); }
    };

    ZNQtPerCameraDefaultSettingsForCamera(const QString &model, const QString &serialNumber, const QString &presetId,
                                          int32_t fileType)
        : mModel(model), mSerialNumber(serialNumber), mPresetId(presetId), mFileType(fileType)
    {
    }

    QString getCameraModel() const { return mModel; }
    QString getCameraSerialNumber() const { return mSerialNumber; }
    // The preset id as text; empty when the camera has no preset.
    QString presetId() const { return mPresetId; }
    void setPresetId(const QString &presetId) { mPresetId = presetId; }
    // The preset id in the settings service's 8-bit form; empty for none.
    QByteArray getPresetUuid() const { return mPresetId.toUtf8(); }
    int32_t fileType() const { return mFileType; }
    void setFileType(int32_t fileType) { mFileType = fileType; }

    Key makeKey() const { return Key{mModel, mSerialNumber, mFileType}; }
    // A new record that the caller owns.
    ZNQtPerCameraDefaultSettingsForCamera *copy() const { return new ZNQtPerCameraDefaultSettingsForCamera(*this); }

private:
    QString mModel;
    QString mSerialNumber;
    QString mPresetId;
    int32_t mFileType;
};
