#include "rawengine/processing/ZNRawLensSupport.h"

#include "rawengine/core/ZNRawDebug.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QXmlStreamReader>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Lens files are a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

QString normalised(const QString &text)
{
    return text.simplified().toLower();
}

float cropAttribute(const QXmlStreamAttributes &attributes)
{
    bool ok = false;
    const float crop = attributes.value(QLatin1String("crop")).toFloat(&ok);
    return ok && std::isfinite(crop) && crop > 0 ? crop : 1.0f;
}

ZNRawLensEntry::Record recordOf(const QXmlStreamAttributes &attributes)
{
    ZNRawLensEntry::Record record;
    for (const QXmlStreamAttribute &a : attributes)
        record.insert(a.name().toString(), a.value().toString());
    return record;
}

// One maker's file; false when it is not a lens file (nothing is added).
bool readLensFile(const QString &path, QString &maker, std::vector<ZNRawLensEntry> &lenses)
{
    QFile file(path);
    if (file.size() > kMaxFileBytes || !file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("lensdb"))
        return false;
    maker = xml.attributes().value(QLatin1String("maker")).toString().simplified();
    if (maker.isEmpty())
        return false;

    std::vector<ZNRawLensEntry> read;
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("lens")) {
            xml.skipCurrentElement();
            continue;
        }
        ZNRawLensEntry lens;
        lens.maker = maker;
        lens.name = xml.attributes().value(QLatin1String("name")).toString().simplified();
        lens.cropFactor = cropAttribute(xml.attributes());
        while (xml.readNextStartElement()) {
            const QStringView kind = xml.name();
            if (kind == QLatin1String("distortion"))
                lens.distortion.append(recordOf(xml.attributes()));
            else if (kind == QLatin1String("vignetting"))
                lens.vignetting.append(recordOf(xml.attributes()));
            else if (kind == QLatin1String("camera"))
                lens.cameras.append({xml.attributes().value(QLatin1String("maker")).toString().simplified(),
                                     xml.attributes().value(QLatin1String("model")).toString().simplified()});
            xml.skipCurrentElement();
        }
        if (!lens.name.isEmpty())
            read.push_back(std::move(lens));
    }
    if (xml.hasError())
        return false;
    for (ZNRawLensEntry &lens : read)
        lenses.push_back(std::move(lens));
    return true;
}

} // namespace

struct ZNRawLensSupport::Database {
    std::vector<ZNRawLensEntry> lenses;
    QStringList makers;                  // display names, database order
    QHash<QString, QList<int>> byMaker;  // lower-cased maker -> lens indices
};

ZNRawLensSupport::ZNRawLensSupport()
    : mMutex(ZNMutexCreate()), mDatabase(std::make_shared<const Database>())
{
}

ZNRawLensSupport::~ZNRawLensSupport()
{
    ZNMutexRelease(mMutex);
}

std::shared_ptr<const ZNRawLensSupport::Database> ZNRawLensSupport::snapshot() const
{
    StMutexLocker lock(mMutex);
    return mDatabase;
}

ZNRawLensEntryRef ZNRawLensSupport::entryOf(const std::shared_ptr<const Database> &db, int index)
{
    // Shares ownership of the whole snapshot.
    return ZNRawLensEntryRef(db, &db->lenses[size_t(index)]);
}

bool ZNRawLensSupport::loadDatabase(const QString &folderPath)
{
    const QDir folder(folderPath);
    if (folderPath.isEmpty() || !folder.exists() || !QFileInfo(folderPath).isReadable()) {
        znrawDebug() << "lens database folder not readable" << folderPath;
        return false;
    }
    auto db = std::make_shared<Database>();
    const QStringList files = folder.entryList({QStringLiteral("*.xml")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString &name : files) {
        QString maker;
        const size_t before = db->lenses.size();
        if (!readLensFile(folder.filePath(name), maker, db->lenses)) {
            znrawDebug() << "not a lens file" << name;
            continue;
        }
        const QString key = maker.toLower();
        if (!db->byMaker.contains(key))
            db->makers.append(maker);
        QList<int> &indices = db->byMaker[key];
        for (size_t i = before; i < db->lenses.size(); ++i)
            indices.append(int(i));
    }
    znrawDebug() << "lens database" << folderPath << db->lenses.size() << "lenses of" << db->makers.size()
                 << "makers";
    StMutexLocker lock(mMutex);
    mDatabase = std::move(db);
    return true;
}

ZNRawLensEntryRef ZNRawLensSupport::lensDataFixedLens(const QString &cameraMaker, const QString &cameraModel) const
{
    const std::shared_ptr<const Database> db = snapshot();
    const QString maker = normalised(cameraMaker);
    const QString model = normalised(cameraModel);
    for (size_t i = 0; i < db->lenses.size(); ++i) {
        for (const auto &camera : db->lenses[i].cameras) {
            if (normalised(camera.first) == maker && normalised(camera.second) == model)
                return entryOf(db, int(i));
        }
    }
    return nullptr;
}

ZNRawLensEntryRef ZNRawLensSupport::lensDataInterchangeableLens(const QString &lensMaker, const QString &lensModel,
                                                                float cropFactor) const
{
    const std::shared_ptr<const Database> db = snapshot();
    const QString maker = normalised(lensMaker);
    const QString model = normalised(lensModel);
    if (model.isEmpty())
        return nullptr;

    auto matches = [&](const ZNRawLensEntry &lens) {
        if (lens.isFixedLens())
            return false;
        const QString name = normalised(lens.name);
        if (name == model)
            return true;
        const QString lensMakerPrefix = normalised(lens.maker) + QLatin1Char(' ');
        return name == lensMakerPrefix + model || lensMakerPrefix + name == model;
    };

    QList<int> candidates;
    const auto found = db->byMaker.constFind(maker);
    if (found != db->byMaker.constEnd()) {
        candidates = *found;
    } else {
        for (size_t i = 0; i < db->lenses.size(); ++i)
            candidates.append(int(i));
    }

    int best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int index : candidates) {
        const ZNRawLensEntry &lens = db->lenses[size_t(index)];
        if (!matches(lens))
            continue;
        const double distance = cropFactor > 0 ? std::abs(double(lens.cropFactor) - cropFactor) : 0.0;
        if (best < 0 || distance < bestDistance) {
            best = index;
            bestDistance = distance;
        }
    }
    return best < 0 ? nullptr : entryOf(db, best);
}

QStringList ZNRawLensSupport::makersList() const
{
    return snapshot()->makers;
}

QStringList ZNRawLensSupport::modelsList(const QString &maker) const
{
    const std::shared_ptr<const Database> db = snapshot();
    QStringList names;
    for (int index : db->byMaker.value(maker.toLower()))
        names.append(db->lenses[size_t(index)].name);
    return names;
}

int ZNRawLensSupport::lensCount() const
{
    return int(snapshot()->lenses.size());
}

QString lensMatchCacheKey(const QString &make, const QString &model, float focalLength)
{
    QString key = make + QLatin1Char('_') + model;
    if (focalLength != 0.0f)
        key += QLatin1Char('_') + QString::number(double(focalLength), 'f', 1);
    return key;
}
