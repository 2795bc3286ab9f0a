#include "app/settings/ELPerCameraDefaultSettings.h"

#include "app/settings/ELSettings.h"
#include "platform/qtcore/NaturalStringCompare.h"
#include "platform/qtcore/ZNQtStringUtils.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <algorithm>

namespace {

const char kVersion[] = "version";
const char kCameraArray[] = "camera_array";
const char kCameraName[] = "camera_name";
const char kCameraSerial[] = "camera_sn";
const char kPresetUuid[] = "preset_uuid";
const char kFileTypes[] = "file_types";

QString textOf(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

} // namespace

ELPerCameraDefaultSettings *ELPerCameraDefaultSettings::sharedInstance()
{
    static ELPerCameraDefaultSettings *instance = new ELPerCameraDefaultSettings;
    return instance;
}

ELPerCameraDefaultSettings::ELPerCameraDefaultSettings(ELSettings *settings)
    : mSettings(settings)
{
}

ELPerCameraDefaultSettings::~ELPerCameraDefaultSettings()
{
    clear();
}

ELSettings *ELPerCameraDefaultSettings::settings() const
{
    return mSettings ? mSettings : ELSettings::sharedInstance();
}

void ELPerCameraDefaultSettings::setCameraListSource(CameraListSource source)
{
    mCameraListSource = std::move(source);
}

void ELPerCameraDefaultSettings::setPresetCheck(PresetCheck check)
{
    mPresetCheck = std::move(check);
}

QList<QPair<QString, QString>> ELPerCameraDefaultSettings::catalogCameras() const
{
    QList<QPair<QString, QString>> cameras;
    if (!mCameraListSource)
        return cameras;
    const QStringList entries = ZNQtStringUtils::trimStringList(mCameraListSource(), true, true);
    for (const QString &entry : entries) {
        const QStringList parts = entry.split(QStringLiteral("||"), Qt::KeepEmptyParts, Qt::CaseSensitive);
        if (parts.size() == 2)
            cameras.append({parts.at(0), parts.at(1)});
    }
    return cameras;
}

void ELPerCameraDefaultSettings::insertLocked(Record *record)
{
    std::unique_ptr<Record> owned(record);
    const Key key = owned->makeKey();
    if (mRecords.find(key) == mRecords.end())
        mRecords.emplace(key, std::move(owned));
}

void ELPerCameraDefaultSettings::load()
{
    loadPreferences();
    loadNewCameras();
}

void ELPerCameraDefaultSettings::loadPreferences()
{
    clear();
    const ELSettings *store = settings();
    const QByteArray saved = store ? store->perCameraDefaultSettings() : QByteArray();
    if (saved.isEmpty()) {
        createInitialCameraSettings();
        return;
    }
    const QJsonObject top = QJsonDocument::fromJson(saved).object();
    const QJsonArray cameras = top.value(QLatin1String(kCameraArray)).toArray();
    for (const QJsonValue &value : cameras) {
        const QJsonObject camera = value.toObject();
        QString presetId = textOf(camera, kPresetUuid);
        int fileType = textOf(camera, kFileTypes).toInt();
        if (!presetId.isEmpty() && mPresetCheck && !mPresetCheck(presetId.toUtf8())) {
            // The preset was deleted: the camera keeps its row, without it.
            presetId.clear();
            fileType = Record::kRaw;
        }
        auto *record = new Record(textOf(camera, kCameraName), textOf(camera, kCameraSerial), presetId, fileType);
        QMutexLocker lock(&mMutex);
        insertLocked(record);
    }
}

void ELPerCameraDefaultSettings::createInitialCameraSettings()
{
    const QList<QPair<QString, QString>> cameras = catalogCameras();
    QMutexLocker lock(&mMutex);
    mRecords.clear();
    for (const auto &[model, serial] : cameras)
        insertLocked(new Record(model, serial, QString(), Record::kRaw));
}

void ELPerCameraDefaultSettings::loadNewCameras()
{
    const QList<QPair<QString, QString>> cameras = catalogCameras();
    QMutexLocker lock(&mMutex);
    for (const auto &[model, serial] : cameras) {
        const bool known = std::any_of(mRecords.begin(), mRecords.end(), [&](const auto &entry) {
            return entry.second->getCameraModel() == model && entry.second->getCameraSerialNumber() == serial;
        });
        if (!known)
            insertLocked(new Record(model, serial, QString(), Record::kRaw));
    }
}

void ELPerCameraDefaultSettings::clear()
{
    QMutexLocker lock(&mMutex);
    mRecords.clear();
}

bool ELPerCameraDefaultSettings::isFeatureEnabled() const
{
    QMutexLocker lock(&mMutex);
    return !mRecords.empty();
}

QList<ELPerCameraDefaultSettings::Record *> ELPerCameraDefaultSettings::getPerCameraSettingsForView()
{
    loadNewCameras();
    QList<Record *> copies;
    {
        QMutexLocker lock(&mMutex);
        for (const auto &entry : mRecords)
            copies.append(entry.second->copy());
    }
    std::sort(copies.begin(), copies.end(), [](const Record *a, const Record *b) {
        return NaturalStringCompare(a->getCameraModel(), b->getCameraModel()) < 0;
    });
    return copies;
}

void ELPerCameraDefaultSettings::setPerCameraDefaultSettingsToApply(const QList<Record *> &records)
{
    clear();
    QMutexLocker lock(&mMutex);
    for (const Record *record : records) {
        // Cameras without a preset come back through loadNewCameras.
        if (!record || record->getCameraModel().isEmpty() || record->presetId().isEmpty())
            continue;
        insertLocked(record->copy());
    }
}

void ELPerCameraDefaultSettings::persistPerCameraDefaultSettings()
{
    QJsonObject top;
    top.insert(QLatin1String(kVersion), QStringLiteral("1.0"));
    QMutexLocker lock(&mMutex);
    QJsonArray cameras;
    for (const auto &entry : mRecords) {
        const Record &record = *entry.second;
        QJsonObject camera;
        camera.insert(QLatin1String(kCameraName), record.getCameraModel());
        camera.insert(QLatin1String(kCameraSerial), record.getCameraSerialNumber());
        camera.insert(QLatin1String(kPresetUuid), QString::fromUtf8(record.getPresetUuid()));
        camera.insert(QLatin1String(kFileTypes), QString::number(record.fileType()));
        cameras.append(camera);
    }
    top.insert(QLatin1String(kCameraArray), cameras);
    if (ELSettings *store = settings()) {
        store->setPerCameraDefaultSettings(QJsonDocument(top).toJson(QJsonDocument::Indented));
        store->writeCachedGroup();
    }
}

QByteArray ELPerCameraDefaultSettings::getPresetUUidForCameraKey(Key key) const
{
    if (key.model.isEmpty())
        return QByteArray();
    QMutexLocker lock(&mMutex);
    QByteArray preset;
    auto found = mRecords.find(key);
    if (found != mRecords.end())
        preset = found->second->getPresetUuid();
    if (preset.isEmpty()) {
        // A "both" entry serves raw and JPEG photos alike.
        key.fileType = Record::kBoth;
        found = mRecords.find(key);
        if (found != mRecords.end())
            preset = found->second->getPresetUuid();
    }
    return preset;
}
