#include "presets/converter/ZNPresetConverter.h"

#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/services/ZNNDService.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QThread>
#include <QtCore/QVariantMap>

#include <memory>

// The layers of a legacy preset become stack bundles through the filter
// data of their kind; the stack model offers no effect bundles yet, so
// every known layer is reported as one whose filter data could not be made,
// and no file converts. The user categories hold no presets yet, so no
// preset counts as existing.

namespace {

const char kSource[] = "ZNPresetConverter";

QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

} // namespace

ZNPresetConverter::ZNPresetConverter()
    : mService(ZNNDService::sharedInstanceAddRef())
{
    mFilterTypes = {
        {QStringLiteral("filterAntique"), 2},         {QStringLiteral("filterBlackWhite"), 3},
        {QStringLiteral("filterBleachBypass"), 4},    {QStringLiteral("filterBlur"), 5},
        {QStringLiteral("filterBorders"), 6},         {QStringLiteral("filterColorEnhancer"), 9},
        {QStringLiteral("filterCrossProcess"), 10},   {QStringLiteral("filterClarity"), 11},
        {QStringLiteral("filterGlow"), 12},           {QStringLiteral("filterGrunge"), 13},
        {QStringLiteral("filterHDRLook"), 14},        {QStringLiteral("filterLensBlur"), 15},
        {QStringLiteral("filterLensFlare"), 16},      {QStringLiteral("filterNoiseReduction"), 17},
        {QStringLiteral("filterPhotoFilter"), 18},    {QStringLiteral("filterPortraitEnhancer"), 19},
        {QStringLiteral("filterSharpening"), 20},     {QStringLiteral("filterDuotone"), 21},
        {QStringLiteral("filterSunshine"), 22},       {QStringLiteral("filterTexturizer"), 23},
        {QStringLiteral("filterToneEnhancer"), 24},   {QStringLiteral("filterVignette"), 25},
        {QStringLiteral("filterVintage"), 26},        {QStringLiteral("filterMasterOpacity"), 1000},
    };
}

ZNPresetConverter::~ZNPresetConverter()
{
    if (mService)
        mService->Release();
}

int ZNPresetConverter::kindForFilterType(const QString &filterType) const
{
    return mFilterTypes.value(filterType, -1);
}

int ZNPresetConverter::existingPresets(const QString &category, QMap<QString, QString> &presets)
{
    Q_UNUSED(category);
    presets.clear();
    return 0;
}

bool ZNPresetConverter::readLayerList(const QString &path, QVariantList &layers) const
{
    layers.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QVariant root = ZNCFVariantFromPropertyListBytes(file.readAll());
    const QVariant list = root.toMap().value(QStringLiteral("layerList"));
    if (root.typeId() != QMetaType::QVariantMap || list.typeId() != QMetaType::QVariantList)
        return false;
    layers = list.toList();
    return true;
}

int ZNPresetConverter::convertLayers(const QVariantList &layers)
{
    int bundles = 0;
    const QByteArray file = QFile::encodeName(mCurrentFile);
    for (const QVariant &layer : layers) {
        QCoreApplication::processEvents();
        const QVariantMap dictionary = layer.toMap();
        const QString filterKey = QStringLiteral("filterType");
        if (!dictionary.contains(filterKey)) {
            ZNLogWithParams(0, kSource, 0, "FilterTypeKey not found '%s' in file '%s'", "filterType",
                            file.constData());
            continue;
        }
        const QString type = dictionary.value(filterKey).toString();
        if (kindForFilterType(type) < 0) {
            ZNLogWithParams(0, kSource, 0, "Unsupported filter type '%s' in file '%s'", utf8(type).constData(),
                            file.constData());
            continue;
        }
        ZNLogWithParams(0, kSource, 0, "Could not create filter data for filter type '%s' in file '%s'",
                        utf8(type).constData(), file.constData());
    }
    return bundles;
}

bool ZNPresetConverter::convertFolder(const QString &folder)
{
    mReport = Report();
    const QFileInfoList categories =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &sub : categories) {
        if (sub.fileName().toLower() == QLatin1String("favorites"))
            continue;
        const QString category =
            sub.fileName() == QLatin1String("Black and White") ? QStringLiteral("Black & White") : sub.fileName();
        QMap<QString, QString> existing;
        if (const int result = existingPresets(category, existing)) {
            if (result != 1007)
                ZNLogEvent(result, __FILE__, __LINE__);
            continue;
        }
        const QFileInfoList files = QDir(sub.filePath())
                                        .entryInfoList({QStringLiteral("*.ZNEffects")},
                                                       QDir::Files | QDir::NoSymLinks, QDir::Name);
        for (const QFileInfo &info : files) {
            const QString name = info.completeBaseName();
            mCurrentFile = info.filePath();
            ++mReport.found;
            const QByteArray path = QFile::encodeName(mCurrentFile);
            if (existing.contains(name.toLower())) {
                ZNLogWithParams(3, kSource, 0, "Not converting preset '%s' because it already exists in category '%s'",
                                utf8(name).constData(), utf8(category).constData());
                continue;
            }
            QVariantList layers;
            if (!readLayerList(mCurrentFile, layers)) {
                ZNLogWithParams(1, kSource, 0, "Could not find layers list in preset '%s' for category '%s', file '%s'",
                                utf8(name).constData(), utf8(category).constData(), path.constData());
                ++mReport.errors;
            } else if (convertLayers(layers) == 0) {
                ZNLogWithParams(1, kSource, 0, "Could not convert preset file '%s'", path.constData());
                ++mReport.errors;
            } else {
                ++mReport.converted;
            }
            QCoreApplication::processEvents();
        }
    }
    ZNLogWithParams(3, kSource, 0, "Legacy Effects Conversion Report.  Old Presets Found: %d. Converted: %d.  Errors: %d.",
                    mReport.found, mReport.converted, mReport.errors);
    return true;
}

unsigned ZNPresetConverter::convertPreset(const QString &category, const QString &presetName, const QString &path)
{
    if (category.isEmpty() || presetName.isEmpty() || path.isEmpty()) {
        ZNLogEvent(1005, __FILE__, __LINE__);
        return 1005;
    }
    mCurrentFile = path;
    QMap<QString, QString> existing;
    if (const int result = existingPresets(category, existing)) {
        if (result != 1007)
            ZNLogEvent(result, __FILE__, __LINE__);
        return unsigned(result);
    }
    if (skipExisting && existing.contains(presetName.toLower())) {
        ZNLogWithParams(3, kSource, 0, "Not converting preset '%s' because it already exists in category '%s'",
                        utf8(presetName).constData(), utf8(category).constData());
        return 0;
    }
    QVariantList layers;
    if (!readLayerList(path, layers)) {
        ZNLogEvent(1016, __FILE__, __LINE__);
        return 1016;
    }
    if (convertLayers(layers) == 0) {
        ZNLogEvent(1003, __FILE__, __LINE__);
        return 1003;
    }
    return 0;
}

void ZNPresetConverter::convertFolderOnWorkerThread(const QString &folder, std::function<void()> whenDone)
{
    std::unique_ptr<QThread> worker(QThread::create([folder, whenDone = std::move(whenDone)] {
        ZNPresetConverter converter;
        converter.skipExisting = true;
        converter.convertFolder(folder);
        if (whenDone)
            whenDone();
    }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    worker->wait();
}
