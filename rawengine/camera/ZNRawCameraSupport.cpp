// The camera support data shared by every ZNRawFileSupport: loading the
// three files, the camera lookups with their caches, camera properties, and
// white levels and noise profiles per ISO.

#include "rawengine/camera/CameraDataScramble.h"
#include "rawengine/camera/ZNRawFileSupport.h"
#include "rawengine/core/ZNRawDebug.h"
#include "rawengine/decoders/CameraMetaData.h"
#include "rawengine/decoders/RawDecoder.h"
#include "rawengine/decoders/RawExceptions.h"
#include "rawengine/decoders/RawParser.h"
#include "rawengine/decoders/TiffEntry.h"
#include "rawengine/decoders/TiffIFD.h"

#include "platform/core/ZNMutex.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonValue>

#include <cmath>
#include <mutex>
#include <string>

RawSpeed::CameraMetaData *ZNRawFileSupport::mCameraMetadata = nullptr;
QJsonDocument *ZNRawFileSupport::mCameraSpecDoc = nullptr;
QJsonDocument *ZNRawFileSupport::mISOSpecDoc = nullptr;

namespace {

using CameraCache = QHash<QString, ZNRawFileSupport::CameraCacheEntry>;

ZNMutexRef cacheMutex()
{
    static ZNMutexRef mutex = ZNMutexCreate();
    return mutex;
}

CameraCache &makeModelCache()
{
    static CameraCache cache;
    return cache;
}

CameraCache &modelCache()
{
    static CameraCache cache;
    return cache;
}

bool cacheLookup(CameraCache &cache, const QString &key, ZNRawFileSupport::CameraCacheEntry &entry)
{
    StMutexLocker lock(cacheMutex());
    const auto it = cache.constFind(key);
    if (it == cache.constEnd())
        return false;
    entry = *it;
    return true;
}

void cacheStore(CameraCache &cache, const QString &key, bool found, const QJsonObject &camera)
{
    StMutexLocker lock(cacheMutex());
    cache.insert(key, ZNRawFileSupport::CameraCacheEntry{found, camera});
}

// A JSON file read whole, unscrambled when asked, parsed without reporting
// errors (text that does not parse gives an empty document). Null when the
// file cannot be opened.
QJsonDocument *readJson(const QString &path, bool scrambled)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    QByteArray bytes = file.readAll();
    if (scrambled)
        RawkitCameraData::scramble(bytes.data(), static_cast<std::size_t>(bytes.size()));
    return new QJsonDocument(QJsonDocument::fromJson(bytes));
}

std::string toStd(const QString &text)
{
    return text.toStdString();
}

QString fromStd(const std::string &text)
{
    return QString::fromStdString(text);
}

bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Numbers of the DNG branch: general notation, six significant digits.
QString number(double value)
{
    return QString::number(value, 'g', 6);
}

bool isNumericType(RawSpeed::TiffDataType type)
{
    switch (type) {
    case RawSpeed::TIFF_SHORT: case RawSpeed::TIFF_LONG: case RawSpeed::TIFF_RATIONAL: case RawSpeed::TIFF_SSHORT:
    case RawSpeed::TIFF_SLONG: case RawSpeed::TIFF_SRATIONAL: case RawSpeed::TIFF_FLOAT: case RawSpeed::TIFF_DOUBLE:
        return true;
    default:
        return false;
    }
}

enum class DngForm { First, FirstShort, FirstInt, All, Exactly3, Exactly9, Mixed };

struct DngProperty {
    const char *name;
    std::uint16_t tag;
    DngForm form;
    std::uint32_t count; // values taken by the Mixed form
};

constexpr DngProperty kDngProperties[] = {
    {"BaselineExposure", 50730, DngForm::First, 1},
    {"BaselineNoise", 50731, DngForm::First, 1},
    {"NoiseProfile", 51041, DngForm::All, 0},
    {"AnalogBalance", 50727, DngForm::Exactly3, 3},
    {"CalibrationIlluminant1", 50778, DngForm::FirstShort, 1},
    {"CalibrationIlluminant2", 50779, DngForm::FirstShort, 1},
    {"ColorMatrix1", 50721, DngForm::Exactly9, 9},
    {"ColorMatrix2", 50722, DngForm::Exactly9, 9},
    {"ForwardMatrix1", 50964, DngForm::Exactly9, 9},
    {"ForwardMatrix2", 50965, DngForm::Exactly9, 9},
    {"CameraCalibration1", 50723, DngForm::Exactly9, 9},
    {"CameraCalibration2", 50724, DngForm::Exactly9, 9},
    {"DefaultScale", 50718, DngForm::Mixed, 2},
    {"DefaultCropOrigin", 50719, DngForm::Mixed, 2},
    {"DefaultCropSize", 50720, DngForm::Mixed, 2},
    {"ActiveArea", 50829, DngForm::Mixed, 4},
    {"WhiteLevel", 50717, DngForm::FirstInt, 1},
};

QString dngText(const RawSpeed::TiffEntry &e, const DngProperty &p)
{
    QString out;
    switch (p.form) {
    case DngForm::First:
        return e.count >= 1 ? number(e.getFloat(0)) : QString();
    case DngForm::FirstShort:
        return e.count >= 1 ? QString::number(e.getShort(0)) : QString();
    case DngForm::FirstInt:
        return e.count >= 1 ? QString::number(e.getInt(0)) : QString();
    case DngForm::All:
        for (std::uint32_t i = 0; i < e.count; ++i)
            out += number(e.getFloat(i)) + QLatin1Char(' ');
        return out;
    case DngForm::Exactly3:
        if (e.count != 3 || !isNumericType(e.type))
            return QString();
        [[fallthrough]];
    case DngForm::Exactly9:
        if (e.count != p.count)
            return QString();
        for (std::uint32_t i = 0; i < e.count; ++i)
            out += number(e.getFloat(i)) + QLatin1Char(' ');
        return out;
    case DngForm::Mixed:
        if (e.count < p.count)
            return QString();
        for (std::uint32_t i = 0; i < p.count; ++i) {
            if (e.type == RawSpeed::TIFF_RATIONAL || e.type == RawSpeed::TIFF_SRATIONAL)
                out += number(e.getFloat(i)) + QLatin1Char(' ');
            else if (e.type == RawSpeed::TIFF_SHORT || e.type == RawSpeed::TIFF_LONG)
                out += QString::number(e.getInt(i)) + QLatin1Char(' ');
        }
        return out;
    }
    return QString();
}

} // namespace

const RawSpeed::CameraMetaData *ZNRawFileSupport::cameraMetadata()
{
    return mCameraMetadata;
}

QString ZNRawFileSupport::cameraMakeModelCacheKey(const QString &make, const QString &model)
{
    return make.trimmed().toUpper() + QLatin1Char(' ') + model.trimmed().toUpper();
}

QString ZNRawFileSupport::cameraModelCacheKey(const QString &id)
{
    return id.trimmed().toUpper();
}

bool ZNRawFileSupport::loadCameraSupportFiles(const QString &camerasXmlPath, const QString &cameraSpecPath,
                                              const QString &isoSpecPath, bool scrambled)
{
    if (mCameraMetadata) {
        delete mCameraMetadata;
        mCameraMetadata = nullptr;
        StMutexLocker lock(cacheMutex());
        makeModelCache().clear();
        modelCache().clear();
    }
    // What fails is left absent, and so is everything loaded after it.
    delete mCameraSpecDoc;
    mCameraSpecDoc = nullptr;
    delete mISOSpecDoc;
    mISOSpecDoc = nullptr;

    try {
        mCameraMetadata = new RawSpeed::CameraMetaData(camerasXmlPath.toStdWString().c_str());
    } catch (const RawSpeed::CameraMetadataException &e) {
        znrawDebug() << "failed to get cameras " << e.what();
        return false;
    }
    mCameraSpecDoc = readJson(cameraSpecPath, scrambled);
    if (!mCameraSpecDoc)
        return false;
    mISOSpecDoc = readJson(isoSpecPath, scrambled);
    if (!mISOSpecDoc)
        return false;
    znrawDebug() << "mCamerSpecDoc is empty? " << mCameraSpecDoc->isEmpty();
    return true;
}

void ZNRawFileSupport::fallbackLoad()
{
    // Normally the engine's initialisation has loaded the data before any
    // object exists. A process that skipped it loads the files next to the
    // program once; the lock keeps two first objects from loading together.
    static std::once_flag once;
    std::call_once(once, [] {
        if (mCameraMetadata && mCameraSpecDoc)
            return;
        // The program's folder; also for tools that run without an
        // application object.
        const QString programFolder = QCoreApplication::instance()
                                          ? QCoreApplication::applicationDirPath()
                                          : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
        const QString folder = programFolder + QStringLiteral("/../");
        if (!mCameraMetadata) {
            try {
                mCameraMetadata =
                    new RawSpeed::CameraMetaData((folder + QStringLiteral("cameras.xml")).toUtf8().constData());
            } catch (const RawSpeed::CameraMetadataException &e) {
                znrawDebug() << "faild to get cameras " << e.what();
            }
        }
        if (!mCameraSpecDoc)
            mCameraSpecDoc = readJson(folder + QStringLiteral("camera_spec.jsn"), false);
    });
}

bool ZNRawFileSupport::hasCameraSupportFiles()
{
    return mCameraMetadata && mCameraSpecDoc;
}

bool ZNRawFileSupport::searchCamera(const QString &make, const QString &model, QJsonObject &element)
{
    const std::string wantMake = toStd(make.trimmed().toUpper());
    const std::string wantModel = toStd(model.trimmed().toUpper());
    const RawSpeed::Camera *found = nullptr;
    mCameraMetadata->forEachCamera([&](const RawSpeed::Camera &cam) {
        if (found || toStd(fromStd(cam.make).toUpper()) != wantMake)
            return;
        znrawDebug() << cam.model.c_str();
        if (toStd(fromStd(cam.model).toUpper()) == wantModel
            || toStd(fromStd(cam.canonical_model).toUpper()) == wantModel)
            found = &cam;
    });
    if (!found)
        return false;

    const QString candidates[4] = {
        fromStd(found->canonical_make).trimmed() + QLatin1Char(' ') + fromStd(found->canonical_id).trimmed(),
        model.trimmed().toUpper(),
        make.trimmed().toUpper() + QLatin1Char(' ') + model.trimmed().toUpper(),
        fromStd(found->canonical_id).trimmed(),
    };
    znrawDebug() << "Searching for" << candidates[0] << candidates[1] << candidates[2] << candidates[3];
    const QJsonArray cameras = mCameraSpecDoc->array();
    for (const QJsonValue &value : cameras) {
        const QJsonObject camera = value.toObject();
        const QString id = camera.value(QLatin1String("id")).toString();
        const QString idAlt = camera.value(QLatin1String("idAlt")).toString();
        for (const QString &candidate : candidates) {
            if (sameText(candidate, id) || sameText(candidate, idAlt)) {
                element = camera;
                return true;
            }
        }
    }
    return false;
}

bool ZNRawFileSupport::isSupported(const QString &make, const QString &model)
{
    if (!mCameraMetadata || !mCameraSpecDoc)
        return false;
    const QString key = cameraMakeModelCacheKey(make, model);
    CameraCacheEntry entry;
    if (cacheLookup(makeModelCache(), key, entry))
        return entry.found;
    QJsonObject camera;
    const bool found = searchCamera(make, model, camera);
    cacheStore(makeModelCache(), key, found, camera);
    return found;
}

void ZNRawFileSupport::attach(const QJsonObject &element)
{
    mCameraInfo = element.value(QLatin1String("data")).toArray().at(0).toObject();
    mAltId = element.value(QLatin1String("idAlt")).toString();
}

bool ZNRawFileSupport::fetchCameraInfoAlt(const QString &make, const QString &model)
{
    if (!mCameraMetadata || !mCameraSpecDoc)
        return false;
    const QString key = cameraMakeModelCacheKey(make, model);
    CameraCacheEntry entry;
    if (!cacheLookup(makeModelCache(), key, entry)) {
        entry.found = searchCamera(make, model, entry.camera);
        cacheStore(makeModelCache(), key, entry.found, entry.camera);
    }
    if (!entry.found)
        return false;
    attach(entry.camera);
    return true;
}

bool ZNRawFileSupport::fetchCameraInfo(const QString &id)
{
    if (!mCameraSpecDoc)
        return false;
    const QString key = cameraModelCacheKey(id);
    CameraCacheEntry entry;
    if (cacheLookup(modelCache(), key, entry) && (entry.found || !mIsDNG)) {
        if (!entry.found)
            return false;
    } else {
        if (id.trimmed().isEmpty())
            return false;
        znrawDebug() << "Searching for " << id;
        bool found = false;
        const QJsonArray cameras = mCameraSpecDoc->array();
        for (const QJsonValue &value : cameras) {
            const QJsonObject camera = value.toObject();
            if (sameText(camera.value(QLatin1String("id")).toString(), id)
                || sameText(camera.value(QLatin1String("idAlt")).toString(), id)) {
                entry = CameraCacheEntry{true, camera};
                found = true;
                break;
            }
        }
        if (!found) {
            // A DNG carries its own camera data.
            if (mIsDNG)
                return true;
            cacheStore(modelCache(), key, false, QJsonObject());
            return false;
        }
        cacheStore(modelCache(), key, true, entry.camera);
    }
    attach(entry.camera);
    znrawDebug() << "Found camera id" << entry.camera.value(QLatin1String("id")).toString() << "AltId"
                 << entry.camera.value(QLatin1String("idAlt")).toString();
    return true;
}

bool ZNRawFileSupport::canonicalMakeModelForCamera(const QString &make, const QString &model,
                                                   QString &canonicalMake, QString &canonicalModel)
{
    if (!mCameraMetadata)
        return false;
    const RawSpeed::Camera *camera = mCameraMetadata->findCamera(toStd(make), toStd(model));
    if (!camera)
        return false;
    canonicalMake = fromStd(camera->canonical_make);
    canonicalModel = fromStd(camera->canonical_model);
    return true;
}

void ZNRawFileSupport::createDefaultCropSizeTable(std::map<QString, std::pair<int, int>> &table)
{
    if (!mCameraSpecDoc)
        return;
    const QJsonArray cameras = mCameraSpecDoc->array();
    for (const QJsonValue &value : cameras) {
        const QJsonObject camera = value.toObject();
        const QJsonObject info = camera.value(QLatin1String("data")).toArray().at(0).toObject();
        const QString text = info.value(QLatin1String("DefaultCropSize")).toVariant().toString();
        if (text.isEmpty())
            continue;
        const QStringList parts = text.split(QLatin1Char(' '), Qt::KeepEmptyParts);
        if (parts.size() < 2)
            continue;
        table[camera.value(QLatin1String("id")).toString().toLower()] = {parts[0].toInt(nullptr, 10),
                                                                        parts[1].toInt(nullptr, 10)};
    }
}

QVariant ZNRawFileSupport::modelProperty(const QString &name, bool fromDatabase) const
{
    if (!mIsDNG || fromDatabase) {
        const auto it = mCameraInfo.constFind(name);
        return it == mCameraInfo.constEnd() ? QVariant() : it->toVariant();
    }
    if (!mParser)
        return QString();
    const DngProperty *property = nullptr;
    for (const DngProperty &p : kDngProperties) {
        if (name == QLatin1String(p.name))
            property = &p;
    }
    if (!property)
        return QString();
    // The file's TIFF structure is parsed afresh by a decoder of our own.
    try {
        const std::unique_ptr<RawSpeed::RawDecoder> decoder = mParser->makeDecoder(nullptr);
        const RawSpeed::TiffIFD *root = decoder->rootDirectory();
        const RawSpeed::TiffEntry *entry = root ? root->findEntryDeep(property->tag) : nullptr;
        return entry ? dngText(*entry, *property) : QString();
    } catch (const std::runtime_error &) {
        // A file whose tags cannot be read has no value for the name.
        return QString();
    }
}

bool ZNRawFileSupport::getWhiteLevelFromISO(int iso, int &whiteLevel)
{
    if (mIsDNG)
        return false;
    if (sameText(mWhiteLevelAltId, mAltId) && iso == mWhiteLevelISO) {
        if (mWhiteLevel <= 0)
            return false;
        whiteLevel = mWhiteLevel;
        return true;
    }
    if (!mISOSpecDoc)
        return false;
    znrawDebug() << "Searching for" << mAltId;
    const QJsonArray cameras = mISOSpecDoc->array();
    for (const QJsonValue &value : cameras) {
        const QJsonObject camera = value.toObject();
        const QString idAlt = camera.value(QLatin1String("idAlt")).toString();
        if (!sameText(idAlt, mAltId))
            continue;
        const QJsonArray data = camera.value(QLatin1String("data")).toArray();
        for (const QJsonValue &row : data) {
            const QJsonObject entry = row.toObject();
            if (entry.value(QLatin1String("ISO")).toInt() != iso || !entry.contains(QLatin1String("WhiteLevel")))
                continue;
            const int level = entry.value(QLatin1String("WhiteLevel")).toInt();
            mWhiteLevelAltId = idAlt;
            mWhiteLevel = level;
            mWhiteLevelISO = iso;
            if (level <= 0)
                return false;
            whiteLevel = level;
            znrawDebug() << "getWhiteLevelFromISO " << iso << level;
            return true;
        }
    }
    return false;
}

bool ZNRawFileSupport::extractNoiseProfile(const QString &text, double scale[3], double offset[3]) const
{
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    double values[6];
    if (parts.size() == 2) {
        for (int c = 0; c < 3; ++c) {
            values[2 * c] = parts[0].toDouble();
            values[2 * c + 1] = parts[1].toDouble();
        }
    } else if (parts.size() == 6) {
        for (int i = 0; i < 6; ++i)
            values[i] = parts[i].toDouble();
    } else {
        return false;
    }
    bool valid = true;
    for (int c = 0; c < 3; ++c) {
        scale[c] = values[2 * c];
        offset[c] = values[2 * c + 1];
        for (double v : {scale[c], offset[c]})
            valid = valid && v >= 0.0 && v <= 1.0; // NaN fails too
    }
    // Text that is not a number reads as 0; it must still fail.
    for (const QString &part : parts) {
        bool ok = false;
        part.toDouble(&ok);
        valid = valid && ok;
    }
    return valid;
}

bool ZNRawFileSupport::getNoiseProfileFromISO(int iso, double scale[3], double offset[3]) const
{
    if (mIsDNG && extractNoiseProfile(modelProperty(QStringLiteral("NoiseProfile"), false).toString(), scale, offset))
        return true;

    if (mISOSpecDoc && mISOSpecDoc->isArray()) {
        const QJsonArray cameras = mISOSpecDoc->array();
        for (const QJsonValue &value : cameras) {
            const QJsonObject camera = value.toObject();
            if (!sameText(camera.value(QLatin1String("idAlt")).toString(), mAltId))
                continue;
            double lower[6], upper[6];
            int lowerIso = 0, upperIso = 0;
            const QJsonArray data = camera.value(QLatin1String("data")).toArray();
            for (const QJsonValue &row : data) {
                const QJsonObject entry = row.toObject();
                if (!entry.contains(QLatin1String("NoiseProfile")))
                    continue;
                const int rowIso = entry.value(QLatin1String("ISO")).toInt();
                double s[3], o[3];
                if (!extractNoiseProfile(entry.value(QLatin1String("NoiseProfile")).toString(), s, o))
                    continue;
                if (rowIso == iso) {
                    for (int c = 0; c < 3; ++c) {
                        scale[c] = s[c];
                        offset[c] = o[c];
                    }
                    return true;
                }
                if (rowIso <= 0)
                    continue; // not a neighbour
                double *target = rowIso < iso ? lower : upper;
                for (int c = 0; c < 3; ++c) {
                    target[2 * c] = s[c];
                    target[2 * c + 1] = o[c];
                }
                if (rowIso < iso) {
                    lowerIso = rowIso;
                } else {
                    upperIso = rowIso;
                    break;
                }
            }
            const bool hasLower = lowerIso > 0;
            const bool hasUpper = upperIso > 0;
            if (hasLower || hasUpper) {
                double result[6];
                if (hasLower && hasUpper && lowerIso != upperIso) {
                    const double t = double(iso - lowerIso) / double(upperIso - lowerIso);
                    for (int i = 0; i < 6; ++i)
                        result[i] = lower[i] + (upper[i] - lower[i]) * t;
                } else {
                    for (int i = 0; i < 6; ++i)
                        result[i] = hasLower ? lower[i] : upper[i];
                }
                for (int c = 0; c < 3; ++c) {
                    scale[c] = result[2 * c];
                    offset[c] = result[2 * c + 1];
                }
                return true;
            }
            break; // only the first element of the camera counts
        }
    }

    const QString noiseText = modelProperty(QStringLiteral("BaselineNoise"), false).toString();
    const double baseline = noiseText.isEmpty() ? 1.0 : noiseText.toDouble();
    const double m = std::sqrt(double(iso)) * baseline;
    for (int c = 0; c < 3; ++c) {
        scale[c] = m * 2e-5;
        offset[c] = m * 4.5e-7;
    }
    return false;
}
