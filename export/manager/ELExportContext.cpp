// The export context (photos from locations, walking folders) and the
// preflight (destination, watermarks, free space) of the export manager.

#include "export/manager/ELExportContextInfo.h"
#include "export/manager/ELExportJobData.h"
#include "export/manager/ELExportMgr.h"

#include "export/outside/ELExportSettingsService.h"
#include "export/params/ELExportParams2.h"
#include "export/params/ELExportPhoto.h"
#include "export/params/ELExportResizeParams.h"
#include "export/watermark/ELExportWatermarkParams.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProgress.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNPhotoLocationFactory.h"
#include "platform/qtcore/ZNQtPathUtils.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/types/ZNExploreFolder.h"
#include "platform/qtcore/services/types/ZNExploreItemLocker.h"
#include "platform/qtcore/services/types/ZNExploreMetadataProperties.h"
#include "platform/qtcore/services/types/ZNExplorePhoto.h"
#include "platform/widgets/VemoProgressMgr.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <cmath>
#include <map>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("QObject", text);
}

int logged(int code, int line)
{
    if (code != 0 && code != 1007)
        ZNLogEvent(code, ELExportMgr::kLogSource, line);
    return code;
}

// Paths go into printf-style log lines: a "%" in a folder name must not
// be read as a conversion.
QByteArray forLog(const QString &path)
{
    QString doubled = path;
    doubled.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return doubled.toUtf8();
}

bool verbose()
{
    return ELExportMgr::exportRunMode() > 0;
}

// The catalog's folder item at the path, with its files catalogued: the
// folder is made known to the catalog when it is not yet, and its direct
// children are listed with their metadata, which the size estimate and
// the naming read.
int exploreFolder(ZNExploreService *service, const ZNQtPath &path, ZNExploreFolder *&out)
{
    out = nullptr;
    ZNExploreFolder *folder = nullptr;
    if (const int code = service->discoverFolder(path, folder))
        return code;
    const ZNExploreKey key = folder->key();
    folder->Release();
    if (const int code = service->catalogFolderSync({key}, ZNExploreService::kCatalogMetadata, 0, nullptr))
        return code;
    // The files are catalogued without their subfolders; the walk needs
    // those as children too.
    const QFileInfoList subfolders =
        QDir(path.path()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &info : subfolders) {
        ZNExploreFolder *child = nullptr;
        if (service->discoverFolder(ZNQtPath(info.filePath(), true), child) == 0 && child)
            child->Release();
    }
    return service->readFolderCopy(key, out);
}

} // namespace

// ---- Context

int ELExportMgr::createExportContext(const QList<ZNPhotoLocation *> &locations, bool recurse, bool withProgress,
                                     _ELExportContextInfo &context)
{
    if (!withProgress)
        return logged(fillExportContext(locations, recurse, nullptr, context), __LINE__);
    VemoProgressMgr *progress = VemoProgressMgr::sharedInstance();
    return progress->runModal(
        tr("Preparing for Export"), true,
        [this, &locations, recurse, &context, progress] {
            return fillExportContext(locations, recurse, progress->progressRecord(), context);
        },
        environment().mainWindow(), true);
}

int ELExportMgr::fillExportContext(const QList<ZNPhotoLocation *> &locations, bool recurse, ZNProgressRef progress,
                                   _ELExportContextInfo &context)
{
    const Environment e = environment();
    context.enabledPresetIds = e.enabledPresetIds();
    context.lastPresetId = e.lastPresetId();
    if (const int code = collectPhotos(locations, recurse, progress, context))
        return logged(code, __LINE__);

    QStringList volumes;
    for (int i = 0; i < context.photoList->count(); ++i) {
        ZNQtPath source;
        context.photoList->photoAt(i)->sourcePath(source);
        const QString volume = source.volume();
        if (!volumes.contains(volume))
            volumes.append(volume);
    }
    context.volumeCount = int(volumes.size());
    if (verbose())
        ZNLogUTF8("Export: Export context with %d photos and %d folders from %d volumes.\n", context.photoCount,
                  context.folderCount, context.volumeCount);
    return 0;
}

int ELExportMgr::collectPhotos(const QList<ZNPhotoLocation *> &locations, bool recurse, ZNProgressRef progress,
                               _ELExportContextInfo &context)
{
    if (!context.photoList)
        context.photoList = std::make_shared<ELExportPhotoList>();
    ZNExploreService *service = ZNExploreService::sharedInstance();

    QList<ZNQtPath> folders;
    for (ZNPhotoLocation *location : locations) {
        if (!location)
            continue;
        bool photo = false;
        if (!location->guid().isEmpty()) {
            if (ZNExploreService::isKeyPhotoType(location->exploreKey()))
                photo = true;
            else if (ZNExploreService::isKeyFolderType(location->exploreKey()))
                folders.append(location->path());
        } else {
            photo = location->isFile();
        }
        if (!photo)
            continue;
        PhotoPtr made;
        if (const int code = makeExportPhoto(location, made))
            return logged(code, __LINE__);
        context.photoList->append(made);
    }

    int result = 0;
    while (recurse && !folders.isEmpty()) {
        if (progress && ZNProgressGetCancel(progress)) {
            result = 1007;
            break;
        }
        const ZNQtPath folderPath = folders.takeLast();
        ++context.folderCount;
        if (!service) {
            result = logged(1003, __LINE__);
            continue;
        }
        ZNExploreFolder *folder = nullptr;
        result = exploreFolder(service, folderPath, folder);
        if (result != 0) {
            // A folder that went away during the walk is passed over.
            logged(result, __LINE__);
            if (verbose())
                ZNLogUTF8(("Export: Could not read folder " + forLog(folderPath.path()) + ".\n").constData());
        }
        if (folder) {
            QList<ZNExploreKey> children;
            {
                ZNExploreItemLocker locker(folder);
                children = folder->children();
            }
            folder->Release();
            for (const ZNExploreKey &child : std::as_const(children)) {
                ZNQtPath childPath;
                int type = 0;
                result = logged(service->pathFromKey(child, childPath, &type), __LINE__);
                if (result != 0)
                    continue;
                if (type == 1) {
                    folders.append(ZNQtPath(childPath.path(), true));
                    continue;
                }
                if (!ZNExploreService::isPhotoAnalog(type))
                    continue;
                ZNPhotoLocation *location = nullptr;
                result = logged(ZNPhotoLocationFactory::initialize(childPath, location), __LINE__);
                if (!location)
                    continue;
                // The catalog entry carries the photo's edits and metadata.
                QString guid;
                if (service->guidForKey(child, guid) == 0) {
                    location->setExploreKey(child);
                    location->setGuid(guid);
                }
                PhotoPtr made;
                result = logged(makeExportPhoto(location, made), __LINE__);
                if (made)
                    context.photoList->append(made);
                location->release();
            }
        }
        if (progress)
            ZNProgressSetStageName(progress, tr("Discovered %1 photos").arg(context.photoList->count()));
    }
    context.photoCount = context.photoList->count();
    return result;
}

int ELExportMgr::makeExportPhoto(ZNPhotoLocation *location, PhotoPtr &out)
{
    out.reset();
    if (!location)
        return logged(1005, __LINE__);
    auto photo = std::make_shared<ELExportPhoto>();
    photo->setPhotoLocation(location);
    photo->key = location->exploreKey();
    const QString guid = location->guid();

    int result = 0;
    QByteArray settingsId;
    if (!guid.isEmpty()) {
        if (const ZNCoreRef<ZNNDService> settings = ELExportSettingsService::acquire()) {
            ZNNDPresetWrapper *wrapper = nullptr;
            logged(settings->getSettingForPhotoCopy(guid, wrapper), __LINE__);
            if (wrapper) {
                settingsId = wrapper->uuid();
                if (wrapper->hasData())
                    photo->setPluginSettings(ZNNDService::kZNTYLPluginIDProcess, wrapper->data());
                wrapper->Release();
            }
        }
        if (ZNExploreService *service = ZNExploreService::sharedInstance()) {
            ZNExploreBaseItem *item = nullptr;
            result = logged(service->readCopy(guid, 16, item), __LINE__);
            if (item) {
                if (ZNExploreService::isPhotoAnalog(item)) {
                    photo->layerCount = static_cast<ZNExplorePhoto *>(item)->layerCount();
                    if (ZNExploreMetadataProperties *metadata = item->metadataCopy()) {
                        photo->setMetadata(metadata);
                        metadata->Release();
                    }
                }
                item->Release();
            }
        }
    }
    if (verbose())
        ZNLogUTF8("Export:\nLoaded photo %s\n  Guid %s\n  Non-destructive settings: %s.\n\n",
                  forLog(location->path().path()).constData(), guid.toUtf8().constData(), settingsId.constData());
    out = photo;
    return result;
}

int ELExportMgr::makeExportPhotoForKey(const ZNExploreKey &key, PhotoPtr &out)
{
    out.reset();
    ZNPhotoLocation *location = nullptr;
    if (const int code = ZNPhotoLocationFactory::initialize(key, location))
        return logged(code, __LINE__);
    if (!location)
        return 0;
    const int code = logged(makeExportPhoto(location, out), __LINE__);
    location->release();
    return code;
}

// ---- Preflight

int ELExportMgr::askDestination(const std::shared_ptr<ELExportJobData> &job)
{
    if (!job)
        return logged(1005, __LINE__);
    PresetList asking;
    for (const PresetPtr &preset : std::as_const(job->presets)) {
        if (preset && preset->dest == ELExportParams2::kDestAsk)
            asking.append(preset);
    }
    if (asking.isEmpty())
        return 0;
    const Environment e = environment();
    QWidget *window = e.mainWindow();
    const ZNQtPath folder = e.chooseFolder(window, tr("Choose the destination directory"));
    if (folder.isEmpty())
        return 1007;
    if (!e.isWritable(folder)) {
        e.warn(window, e.appTitle(),
               tr("You do not have write permissions for the chosen directory.  Please choose another."));
        return logged(1001, __LINE__);
    }
    for (const PresetPtr &preset : std::as_const(asking)) {
        preset->dest = ELExportParams2::kDestFolder;
        preset->destFolder = ZNQtPath(folder.path(), true);
    }
    return 0;
}

int ELExportMgr::preflight(const std::shared_ptr<ELExportJobData> &job)
{
    if (!job || !job->photoList)
        return logged(1026, __LINE__);
    QWidget *window = environment().mainWindow();
    for (const PresetPtr &preset : std::as_const(job->presets)) {
        if (!preset)
            continue;
        if (!preflightPreset(preset, job, window) || !checkWatermarks(preset))
            return 1115;   // the user has been told why
    }
    return 0;
}

bool ELExportMgr::preflightPreset(const PresetPtr &preset, const std::shared_ptr<ELExportJobData> &job,
                                  QWidget *parent)
{
    switch (preset->dest) {
    case ELExportParams2::kDestSameFolder:
    case ELExportParams2::kDestRoundTrip:
        for (const PhotoPtr &photo : std::as_const(job->photoList->photos)) {
            ZNQtPath source;
            photo->sourcePath(source);
            if (!checkDestination(preset, source.pathOnly(), parent))
                return false;
        }
        break;
    case ELExportParams2::kDestFolder:
        if (!checkDestination(preset, preset->destFolder, parent))
            return false;
        break;
    default:
        break;
    }
    QString message;
    if (!checkFreeSpace(preset, job->photoList, exportRunMode(), message)) {
        environment().warn(parent, tr("Not Enough Space!"), message);
        ZNLogUTF8("Export: Warned user there is not enough space for export.\n");
        return false;
    }
    return true;
}

bool ELExportMgr::checkDestination(const PresetPtr &preset, const ZNQtPath &folder, QWidget *parent)
{
    const Environment e = environment();
    if (!folder.isEmpty() && folder.exists()) {
        // No sandbox here: the process's own rights decide.
        if (e.isWritable(folder))
            return true;
        e.warn(parent, tr("Export Warning"), tr("You do not have write permissions for the destination path."));
        ZNLogUTF8(("Export: User does not have write permissions for " + forLog(folder.path()) + ".\n").constData());
        return false;
    }
    const QString text =
        preset->name.isEmpty()
            ? tr("The export destination path \"%1\" does not exist.").arg(folder.platformSpecificPath())
            : tr("The export destination path does not exist for preset \"%1\".").arg(preset->name);
    e.warn(parent, tr("Export Warning"), text);
    ZNLogUTF8(("Export: Destination " + forLog(folder.path()) + " does not exist.\n").constData());
    return false;
}

bool ELExportMgr::checkWatermarks(const PresetPtr &preset)
{
    const std::shared_ptr<ELExportWatermarkParams> watermarks = preset->watermarkParams();
    if (!watermarks || !watermarks->enabled)
        return true;
    for (const auto &entry : std::as_const(watermarks->entries)) {
        if (!entry || entry->type != ELExportWatermarkEntry::kTypeLogo)
            continue;
        const ZNQtPath path = entry->watermarkPath();
        if (path.isEmpty() || !path.exists()) {
            const Environment e = environment();
            e.warn(e.mainWindow(), tr("Missing Watermark"),
                   tr("The watermark %1 is missing. Export will not run.").arg(path.isEmpty() ? entry->file
                                                                                              : path.fileName()));
            ZNLogUTF8(("Export: Warned user water mark " + forLog(path.path()) + " is missing.\n").constData());
            return false;
        }
    }
    return true;
}

bool ELExportMgr::checkFreeSpace(const PresetPtr &preset, const std::shared_ptr<ELExportPhotoList> &photos,
                                 int logFlag, QString &outMessage)
{
    const Environment e = environment();
    float total = 0;
    std::map<QString, float> perVolume;
    if (photos) {
        for (const PhotoPtr &photo : std::as_const(photos->photos)) {
            const float size = float(estimateExportSizeMB(*preset, *photo));
            total += size;
            ZNQtPath source;
            photo->sourcePath(source);
            perVolume[source.isEmpty() ? QString() : source.fullVolume().platformSpecificPath()] += size;
        }
    }

    QString failedVolume;
    qint64 freeMB = 0;
    double needed = 0;
    auto fails = [&](const QString &volume, double neededMB) {
        const qint64 bytes = e.freeBytes(volume);
        if (bytes == -1)
            return false;
        freeMB = bytes / 1000000;
        if (neededMB * 1.1 > double(freeMB)) {
            failedVolume = volume;
            needed = neededMB;
            return true;
        }
        return false;
    };

    bool failed = false;
    switch (preset->dest) {
    case ELExportParams2::kDestSameFolder:
    case ELExportParams2::kDestRoundTrip:
        for (const auto &[volume, size] : perVolume) {
            if (!volume.isEmpty() && fails(volume, size)) {
                failed = true;
                break;
            }
        }
        break;
    case ELExportParams2::kDestFolder:
        failed = fails(preset->destFolder.fullVolume().platformSpecificPath(), total);
        break;
    case ELExportParams2::kDestDesktop:
        failed = fails(ZNQtPathUtils::desktopPath().fullVolume().platformSpecificPath(), total);
        break;
    default:
        break;
    }
    if (!failed)
        return true;
    if (logFlag != 0)
        ZNLogUTF8(("Export: Volume " + forLog(failedVolume) + " does not have enough space ("
                   + QByteArray::number(freeMB) + "MB free).\n")
                      .constData());
    const qint64 additional = qint64(std::fabs(double(freeMB) - needed * 1.1));
    outMessage = tr("The volume %1 does not have enough space. You need an additional %2MB.")
                     .arg(failedVolume)
                     .arg(additional);
    return false;
}

double ELExportMgr::estimateExportSizeMB(const ELExportParams2 &preset, ELExportPhoto &photo)
{
    if (preset.exportOriginal) {
        ZNQtPath source;
        if (const int code = photo.sourcePath(source))
            logged(code, __LINE__);
        const qint64 size = source.size();
        if (size < 0) {
            logged(1059, __LINE__);
            return 0;
        }
        return double(size / 1000000);
    }
    ZNRect rect;
    photo.outputSize(rect);
    if (preset.hasResizeParams()) {
        auto *self = const_cast<ELExportParams2 *>(&preset);
        const std::shared_ptr<ELExportResizeParams> resize = self->resizeParams();
        if (resize && resize->enabled) {
            ZNRect resized;
            if (resize->outputSize(rect, resized) == 0)
                rect = resized;
        }
    }
    const double w = rect.width;
    const double h = rect.height;
    const double q = preset.quality / 100.0;
    const double a = preset.preserveTransparency ? 4 : 3;
    const double d = preset.saveTo16Bit ? 2 : 1;
    double bytes = 0;
    switch (preset.fileType) {
    case ELExportParams2::kFileTypeJPEG:
    case ELExportParams2::kFileTypeJXL:
        bytes = w * h * 3 / double(float(56.1 - 4.57 * q - 46.3 * q * q));
        break;
    case ELExportParams2::kFileTypeTIFF:
        switch (preset.compressionType) {
        case 0:
            bytes = a * d * w * h;
            break;
        case 1:
            bytes = preset.saveTo16Bit ? (preset.preserveTransparency ? 8 : 6) * w * h * double(0.83f)
                                       : a * w * h * double(0.81f);
            break;
        case 2:
            bytes = preset.saveTo16Bit ? (preset.preserveTransparency ? 8 : 6) * w * h * double(0.65f)
                                       : a * w * h * double(0.62f);
            break;
        default:
            bytes = 0;
        }
        break;
    case ELExportParams2::kFileTypePSD:
        bytes = (preset.saveTo16Bit ? 8 : 4) * w * h;
        if (!preset.mergeLayers)
            bytes *= photo.layerCount + 1;
        break;
    case ELExportParams2::kFileTypePNG:
        bytes = (preset.saveTo16Bit ? 6 : 3) * w * h;
        break;
    case ELExportParams2::kFileTypeDNG:
        bytes = double(float(w * 0.65f * h * a * d));
        break;
    default:
        bytes = 0;
    }
    return bytes / 1000000.0;
}
