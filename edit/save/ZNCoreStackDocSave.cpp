#include "edit/save/ZNCoreStackDocSave.h"

#include "export/document/ZNCoreDocExporter.h"

#include "platform/core/CBaseCore.h"
#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNFileMgr.h"
#include "platform/core/ZNImage.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProcess.h"
#include "platform/core/ZNProgress.h"
#include "platform/core/ZNStream.h"
#include "platform/core/IZNPreferences.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNImageFormatOptions.h"
#include "platform/document/ZNImageFormatRead.h"
#include "platform/document/ZNImageFormatWrite.h"
#include "platform/document/ZNLayer.h"
#include "platform/document/ZNMetaData.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNQtImageUtils.h"
#include "platform/qtcore/ZNQtPathUtils.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/ZNCorePixelCreator.h"
#include "platform/qtcore/services/ZNCorePixelJob.h"
#include "platform/qtcore/services/ZNCoreStackCreateImageParams.h"
#include "platform/qtcore/services/ZNCoreStackDocBuilder.h"
#include "platform/qtcore/services/ZNCoreStackDocCtrlr.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNNDPresetWrapper.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/ZNPreviewSvc.h"
#include "platform/qtcore/services/ZNPreviewSvcParams.h"
#include "platform/qtcore/services/render/ZNCoreImage.h"
#include "platform/qtcore/services/stack/ZNCoreStackRefs.h"
#include "platform/qtcore/services/types/ZNExplorePhoto.h"
#include "platform/tyl/TYLHost.h"
#include "platform/widgets/VemoProgressMgr.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QFuture>
#include <QtCore/QMutex>
#include <QtCore/QThreadPool>
#include <QtCore/QUuid>
#include <QtWidgets/QFileDialog>

#include <algorithm>
#include <cmath>

namespace {

constexpr const char *kSource = "Source/Common/Core/ZNCoreStackDocSave";
constexpr int kErrMissing = 1026;
constexpr int kErrBadValue = 1005;
constexpr int kErrNotFound = 1002;
constexpr int kErrNoService = 1063;
constexpr int kErrCancelled = 1007;
constexpr int kErrLargeFileExists = 1001;
// The preference keeping the id of the photo settings stored last.
constexpr const char *kLastPhotoSetting = "LastPhotoSetting";
// The preview cache's image size when the preview service names none.
constexpr int kDefaultCacheSide = 1024;

int logged(int code, int line)
{
    if (code != 0 && code != kErrCancelled)
        ZNLogEvent(code, kSource, line);
    return code;
}
#define LOGGED(code) logged((code), __LINE__)

QMutex gChooserMutex;
ZNCoreStackDocSave::FileNameChooser gChooser;

QString chooseFileName(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter)
{
    ZNCoreStackDocSave::FileNameChooser chooser;
    {
        QMutexLocker lock(&gChooserMutex);
        chooser = gChooser;
    }
    if (chooser)
        return chooser(parent, caption, proposed, filter);
    return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
}

// Holds one reference of a core-library object and gives it back.
struct DocHolder {
    ZNDocRef p = nullptr;
    ~DocHolder() { ZNDocRelease(p); }
};
struct ImageHolder {
    ZNImageRef p = nullptr;
    ~ImageHolder() { ZNImageRelease(p); }
};
struct OptionsHolder {
    ZNImageFormatOptionsRef p = ZNImageFormatOptionsCreate();
    ~OptionsHolder() { ZNImageFormatOptionsRelease(p); }
};

QString pathOf(CFURLRef url) { return ZNQtPath::fromUrl(url).path(); }

void removeIfThere(CFURLRef url)
{
    if (url)
        QFile::remove(pathOf(url));
}

// The key of the photo a document was opened from: its catalog item, made
// when the catalog does not know the file yet. An invalid key without a
// catalog or a path.
ZNExploreKey keyOfDocument(ZNExploreService *catalog, const QString &path)
{
    ZNExploreKey key;
    if (!catalog || path.isEmpty())
        return key;
    if (catalog->keyFromPath(ZNQtPath(path), key) == 0 && key.isValid())
        return key;
    ZNExplorePhoto *photo = nullptr;
    if (catalog->discoverPhoto(ZNQtPath(path), photo) == 0 && photo) {
        key = photo->key();
        photo->Release();
    }
    return key;
}

// A progress for a worker that follows the modal progress: a cancel of
// the dialog reaches the worker at its next step.
int followModalCancel(ZNProgressRef progress, ZNProgressCmdType, void *)
{
    if (VemoProgressMgr::sharedInstance()->canceled())
        ZNProgressSetCancel(progress, true);
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Life

ZNCoreStackDocSave::ZNCoreStackDocSave() = default;

ZNCoreStackDocSave::~ZNCoreStackDocSave()
{
    setDocCtrlr(nullptr);
    setDoc(nullptr);
    ZNImageRelease(mCachePixels);
    ZNImageRelease(mCompositePixels);
    ZNColorProfileRelease(mColorProfile);
}

void ZNCoreStackDocSave::setDocCtrlr(ZNCoreStackDocCtrlr *copy)
{
    if (copy)
        copy->AddRef();
    if (mDocCtrlr)
        mDocCtrlr->Release();
    mDocCtrlr = copy;
}

void ZNCoreStackDocSave::setDoc(ZNDocRef doc)
{
    ZNReplaceHandle(mDoc, doc, ZNDocRetain, ZNDocRelease);
}

void ZNCoreStackDocSave::setColorProfile(ZNColorProfileRef profile)
{
    ZNReplaceHandle(mColorProfile, profile, ZNColorProfileRetain, ZNColorProfileRelease);
}

void ZNCoreStackDocSave::setFileNameChooser(FileNameChooser chooser)
{
    QMutexLocker lock(&gChooserMutex);
    gChooser = std::move(chooser);
}

int ZNCoreStackDocSave::takeCopy(ZNCoreStackDocCtrlr *doc, CFDataRef *outArchive)
{
    ZNCoreStackDocCtrlr *copy = nullptr;
    if (const int result = doc->createCopy(&copy))
        return LOGGED(result);
    setDocCtrlr(copy);
    copy->Release();
    if (!outArchive)
        return 0;
    return LOGGED(mDocCtrlr->createArchive(*outArchive));
}

int ZNCoreStackDocSave::runWithProgress(ZNProgressRef progress, const QString &title, bool cancellable,
                                        const std::function<int()> &work)
{
    if (progress) {
        mProgress = progress;
        const int result = work();
        mProgress = nullptr;
        return result;
    }
    VemoProgressMgr *manager = VemoProgressMgr::sharedInstance();
    manager->setTitle(title);
    const int id = manager->beginProgress(mHost ? mHost->mainWindow() : nullptr);
    manager->setCancelVisible(cancellable);
    manager->setCancelEnabled(cancellable);
    ZNProgressRef own = ZNProgressCreate();
    ZNProgressSetTitle(own, title);
    if (cancellable)
        ZNProgressAddCB(own, followModalCancel, nullptr);
    mProgress = own;
    QFuture<int> future = QtConcurrent::run(QThreadPool::globalInstance(), [work, manager, id] {
        const int result = work();
        manager->endProgress(id);
        return result;
    });
    const int shown = manager->runProgress(id);
    if (shown == kErrCancelled)
        ZNProgressSetCancel(own, true);
    future.waitForFinished();
    manager->endProgress(id);
    mProgress = nullptr;
    if (cancellable)
        ZNProgressRemoveCB(own, followModalCancel, nullptr);
    ZNProgressRelease(own);
    return future.result();
}

// ---------------------------------------------------------------------------
// Whole-file saves

ZNQtPath ZNCoreStackDocSave::targetPathFor(const ZNQtPath &requested, int fileType, bool keyIsVersion)
{
    const ZNQtPath folder = requested.parent();
    if (fileType == kFileTypeNative) {
        if (requested.isZNPhoto())
            return keyIsVersion ? ZNQtPathUtils::createPathWithUniqueName(folder, requested.fileName())
                                : requested;
        // createPathWithUniqueName gives the name itself while it is free.
        return ZNQtPathUtils::createPathWithUniqueName(
            folder, QStringLiteral("%1.%2").arg(requested.baseName(), QStringLiteral("znphoto")));
    }
    if (requested.isDNG() || !requested.isRawPhoto())
        return requested;
    const QString extension = ZNCFStringToQString(ZNImageFormatGetPreferredExtensionByType(fileType));
    if (extension.isEmpty())
        return requested;
    return folder.appended(QStringLiteral("%1.%2").arg(requested.baseName(), extension), false);
}

int ZNCoreStackDocSave::saveFile(TYLHost *host, ZNQtPath &path, ZNCoreStackDocCtrlr *doc, ZNProgressRef progress)
{
    if (!doc)
        return LOGGED(kErrMissing);
    // Without a host the save cannot show its own progress.
    if (!host && !progress)
        return LOGGED(kErrMissing);
    CFDataRef archiveRef = nullptr;
    const int copied = takeCopy(doc, &archiveRef);
    const ZNCFRef<CFDataRef> archive(archiveRef);
    if (copied)
        return copied;
    mHost = host;

    ZNExploreService *catalog = ZNExploreService::sharedInstance();
    ZNExploreKey key;
    if (catalog)
        catalog->keyFromPath(ZNQtPath(doc->docPath()), key);
    mTargetPath = targetPathFor(path, mFileType, key.isValid() && ZNExploreService::isKeyVersionType(key));

    // Previews of the target stop while it is rewritten.
    ZNPreviewSvc *previews = ZNPreviewSvc::instance();
    bool paused = false;
    int result = previews->cancelJobByPath(mTargetPath, false, true);
    if (result == 0) {
        result = previews->pause();
        paused = result == 0;
    }
    if (result != 0) {
        LOGGED(result);
    } else {
        // writeFile logs its own failures.
        const ZNQtPath target = mTargetPath;
        result = runWithProgress(progress, tr("Saving"), true,
                                 [this, target, &archive] { return writeFile(target, archive.get()); });
    }
    if (paused)
        previews->resume();
    if (result != 0)
        return result;
    // The recent items of the start page are the application's; they learn
    // of the save through the catalog's change notice.
    return 0;
}

int ZNCoreStackDocSave::saveFileProxy(TYLHost *host, ZNCoreStackDocCtrlr *doc, ZNProgressRef)
{
    if (!doc || !host)
        return LOGGED(kErrMissing);
    const QString base = ZNQtPath(doc->docPath()).baseName();
    const QString proposed = QStringLiteral("%1/%2").arg(ZNQtPathUtils::picturesPath().path(), base);
    const QString chosen = chooseFileName(host->mainWindow(), tr("Save ZNPhoto"), proposed,
                                          QStringLiteral("ZNPhoto (*.znphoto)"));
    if (chosen.isEmpty())
        return kErrCancelled;
    CFDataRef archiveRef = nullptr;
    const int copied = takeCopy(doc, &archiveRef);
    const ZNCFRef<CFDataRef> archive(archiveRef);
    if (copied)
        return copied;
    mHost = host;
    const ZNQtPath target(chosen);
    ZNPreviewSvc *previews = ZNPreviewSvc::instance();
    bool paused = false;
    int result = previews->cancelJobByPath(target, false, true);
    if (result == 0) {
        result = previews->pause();
        paused = result == 0;
    }
    if (result != 0)
        LOGGED(result);
    else
        result = runWithProgress(nullptr, tr("Saving"), true,
                                 [this, target, &archive] { return writeFile(target, archive.get()); });
    if (paused)
        previews->resume();
    if (result == 0)
        mTargetPath = target;
    return result;
}

int ZNCoreStackDocSave::buildDocToWrite(ZNDocRef *outDoc, CFDataRef archive)
{
    *outDoc = nullptr;
    if (mSmartPhoto) {
        ZNDocRef native = nullptr;
        if (const int result = mDocCtrlr->createNativeDoc(false, false, native))
            return result;
        DocHolder nativeHolder{native};
        ZNDocSetDensityX(native, mDensity);
        ZNDocSetDensityY(native, mDensity);
        ZNDocSetDensityUnit(native, mDensityUnit);
        ImageHolder composite;
        if (const int result = createCompositePixels(QStringLiteral("full_stack"), &composite.p))
            return result;
        ZNDocPhotoSettingsRef settings =
            ZNDocPhotoSettingsCreate(archive, nullptr, double(QDateTime::currentSecsSinceEpoch()));
        // The composite stays in the working space, which its profile names.
        ZNColorProfileRef profile = ZNColorProfileCreateStandard(kZNColorProfileStandardProPhoto22);
        const int result = ZNDocCreateSmartPhotoDoc(native, settings, composite.p, profile, outDoc);
        ZNColorProfileRelease(profile);
        ZNDocPhotoSettingsRelease(settings);
        return result;
    }
    if (mFileType == kFileTypeNative) {
        ZNDocRef native = nullptr;
        if (const int result = mDocCtrlr->createNativeDoc(true, false, native))
            return result;
        DocHolder holder{native};
        ImageHolder composite;
        if (const int result = createCompositePixels(QStringLiteral("original_image"), &composite.p))
            return result;
        ZNDocSetCompositeImage(native, composite.p);
        *outDoc = std::exchange(holder.p, nullptr);
        return 0;
    }

    // Other file types: the edited picture as one layer, in the requested
    // profile (sRGB when none) and depth.
    ZNCoreImage *graph = nullptr;
    ZNCoreStackCreateImageParams params(QStringLiteral("createExportDoc"));
    params.setImageType(QStringLiteral("full_stack"));
    if (const int result = mDocCtrlr->createImage(params, &graph))
        return result;
    ZNRef<ZNCoreImage> ownedGraph(graph);
    ZNColorProfileRef profile =
        mColorProfile ? ZNColorProfileRetain(mColorProfile) : ZNColorProfileCreateStandard(kZNColorProfileStandardSRGB);
    const int depth = mBitDepth == 8 ? 8 : 16;
    ZNRef<ZNCorePixelJob> job(ZNCorePixelJob::create(graph, 2));
    job->setOutputDepth(depth);
    job->setOutputProfile(profile);
    job->setOutputTransparency(!mRemoveTransparency);
    job->setProgress(mProgress);
    int result = ZNCorePixelCreator::sharedInstance()->renderJobSync(job.get());
    ZNImageRef pixels = job->pixels();
    if (result == 0 && !pixels)
        result = kErrBadValue;
    if (result != 0) {
        ZNColorProfileRelease(profile);
        return result;
    }
    const ZNRect bounds = ZNImageGetBounds(pixels);
    const ZNRect docBounds{0, 0, bounds.width, bounds.height};
    const bool alpha = ZNImageGetTransparency(pixels);
    DocHolder doc{ZNDocCreateWithParams(docBounds, kZNImageModelRGB, depth, alpha ? 4 : 3, mDensityUnit, mDensity,
                                        mDensity)};
    if (!doc.p) {
        ZNColorProfileRelease(profile);
        return kErrBadValue;
    }
    ZNDocSetColorProfile(doc.p, profile);
    ZNColorProfileRelease(profile);
    ZNLayerRef layer = ZNLayerCreateWithParams(nullptr, kZNImageModelRGB, depth, docBounds, alpha ? 1 : 0, 0);
    if (!layer)
        return kErrBadValue;
    ZNLayerSetImage(layer, pixels);
    result = ZNDocAddLayer(doc.p, layer, -1, 0);
    ZNLayerRelease(layer);
    if (result != 0)
        return result;
    ZNDocSetCompositeImage(doc.p, pixels);
    *outDoc = std::exchange(doc.p, nullptr);
    return 0;
}

int ZNCoreStackDocSave::writeFile(const ZNQtPath &requested, CFDataRef archive)
{
    ZNDocRef built = nullptr;
    int result = buildDocToWrite(&built, archive);
    DocHolder doc{built};
    if (result != 0)
        return LOGGED(result);
    // A Photoshop document past the format's limits is written in the large
    // format beside the requested name. The user was asked about replacing
    // the requested file, so a large file already there stays unless the
    // caller asked about it too.
    ZNQtPath target = requested;
    int fileType = mFileType;
    if (!mSmartPhoto && mFileType != kFileTypeNative && ZNCoreDocExporter::needsLargeFormat(mFileType, doc.p)) {
        const ZNQtPath large = requested.parent().appended(requested.baseName() + QStringLiteral(".psb"), false);
        if (large != requested && !mReplaceExistingLargeFormatFile && QFileInfo::exists(large.path())) {
            ZNLogWithParams(0, "ZNCoreStackDocSave", kErrLargeFileExists, "Not replacing the existing large document %s",
                            large.path().toUtf8().constData());
            return LOGGED(kErrLargeFileExists);
        }
        fileType = kZNImageFormatTypePSB;
        target = large;
        mTargetPath = large;
    }
    const ZNCFRef<CFURLRef> targetURL(target.toUrl());
    const ZNCFRef<CFURLRef> folderURL(target.parent().toUrl());
    if (!targetURL || !folderURL)
        return LOGGED(kErrMissing);
    ZNDocSetPath(doc.p, targetURL.get());
    setDoc(doc.p);

    CFURLRef tempRef = nullptr;
    result = ZNFileMgrCreateUniqueFileNameTemp(folderURL.get(), CFSTR("temp"), 0, &tempRef);
    const ZNCFRef<CFURLRef> temp(tempRef);
    if (result != 0)
        return LOGGED(result);
    OptionsHolder options;
    ZNImageFormatOptionsSetJpegQuality(options.p, mJpegQuality);
    ZNImageFormatOptionsSetCompressType(options.p, mCompressType);
    ZNImageFormatOptionsSetThreadCount(options.p, ZNProcessGetNumProcessors());
    result = ZNImageFormatSaveDoc(temp.get(), fileType, options.p, doc.p, mProgress);
    if (result != 0) {
        removeIfThere(temp.get());
        return LOGGED(result);
    }

    // When the registration below fails, the file the save replaced comes
    // back: until then it waits beside the target under a unique name.
    ZNCFRef<CFURLRef> aside;
    const bool registering = mHost != nullptr;
    if (registering && QFile::exists(target.path())) {
        CFURLRef asideRef = nullptr;
        result = ZNFileMgrCreateUniqueFileNameTemp(folderURL.get(), CFSTR("temp"), 0, &asideRef);
        aside = ZNCFRef<CFURLRef>(asideRef);
        if (result == 0)
            result = ZNFileMgrReplaceFileWithFile(targetURL.get(), aside.get());
        if (result != 0) {
            removeIfThere(aside.get());
            removeIfThere(temp.get());
            return LOGGED(result);
        }
    }
    const auto putBack = [&] {
        if (aside)
            ZNFileMgrReplaceFileWithFile(aside.get(), targetURL.get());
    };

    result = ZNFileMgrReplaceFileWithFile(temp.get(), targetURL.get());
    if (result != 0) {
        removeIfThere(temp.get());
        putBack();
        return LOGGED(result);
    }

    if (registering) {
        if (mSmartPhoto) {
            ZNDocRef child = ZNDocGetChildDoc(doc.p);
            result = registerInCatalog(target, child, ZNDocGetCompositeImage(child), nullptr);
        } else if (mFileType == kFileTypeNative) {
            ImageHolder cache;
            result = createCachePixels(&cache.p);
            if (result == 0)
                result = registerInCatalog(target, doc.p, cache.p, archive);
        }
        if (result == 0 && mKey.isValid())
            result = updateCatalogItem();
        if (result != 0) {
            QFile::remove(target.path());
            putBack();
            return LOGGED(result);
        }
    }
    removeIfThere(aside.get());
    mSavedPath = target;
    return 0;
}

// ---------------------------------------------------------------------------
// Catalog and settings

int ZNCoreStackDocSave::registerInCatalog(const ZNQtPath &target, ZNDocRef doc, ZNImageRef pixels, CFDataRef archive)
{
    Q_UNUSED(doc);
    ZNExploreService *catalog = ZNExploreService::sharedInstanceAddRef();
    if (!catalog)
        return kErrNoService;
    const ZNRef<ZNExploreService> catalogHolder(catalog);
    ZNExplorePhoto *photo = nullptr;
    if (const int result = catalog->discoverPhoto(target, photo))
        return result;
    if (!photo)
        return kErrNotFound;
    mKey = photo->key();
    photo->Release();
    QString guid;
    if (const int result = catalog->guidForKey(mKey, guid))
        return result;
    if (guid.isEmpty())
        return kErrNotFound;

    if (archive) {
        ZNNDService *settingsService = ZNNDService::sharedInstanceAddRef();
        if (!settingsService)
            return kErrNoService;
        const ZNRef<ZNNDService> serviceHolder(settingsService);
        const ZNRef<ZNNDPresetWrapper> wrapper(new ZNNDPresetWrapper);
        wrapper->setUsage(kZNNDUsagePhotoSettings);
        wrapper->setData(archive, true);
        wrapper->setPluginID({QByteArray()});
        // Settings stored before for the file keep their id.
        ZNNDPresetWrapper *existing = nullptr;
        if (settingsService->getSettingForPhotoCopy(guid, QByteArray(), existing) == 0 && existing) {
            wrapper->setUUID(existing->uuid());
            existing->Release();
        }
        bool local = true;
        catalog->isLocal(guid, local);
        if (const int result =
                settingsService->setSettingForPhoto(guid, QByteArray(), wrapper.get(), true, local, kSourceName))
            return result;
    }
    if (pixels)
        storeCachePixels(mKey, target, pixels);
    return 0;
}

int ZNCoreStackDocSave::updateCatalogItem()
{
    ZNExploreService *catalog = ZNExploreService::sharedInstance();
    if (!catalog)
        return kErrNoService;
    ZNExplorePhoto *photo = nullptr;
    if (const int result = catalog->readPhotoCopy(mKey, photo))
        return result;
    if (!photo)
        return 0;
    const ZNRef<ZNExplorePhoto> holder(photo);
    photo->setLayerCount(mDocCtrlr->numLayers());
    if (mSmartPhoto)
        photo->setPhotoType(3);
    return catalog->update(photo, 0, kSourceName);
}

void ZNCoreStackDocSave::storeCachePixels(const ZNExploreKey &key, const ZNQtPath &path, ZNImageRef pixels)
{
    // The photo's preview entry shows the saved edit at once; its previews
    // are made again from the stored settings.
    ZNPreviewSvc *previews = ZNPreviewSvc::instance();
    if (previews->isShutdown())
        return;
    previews->invalidatePreview(key);
    const QImage image = ZNQtImageUtils::createQImageFromZNImage(pixels);
    if (image.isNull())
        return;
    if (ZNPreviewSvcEntry *entry = previews->makeCacheCopy(path, key)) {
        entry->addThumbnail(image.scaled(ZNPreviewSvcEntry::kThumbnailWidth, ZNPreviewSvcEntry::kThumbnailHeight,
                                         Qt::KeepAspectRatio, Qt::SmoothTransformation));
        entry->Release();
    }
}

int ZNCoreStackDocSave::saveNDE(TYLHost *host, ZNCoreStackDocCtrlr *doc, bool inBackground)
{
    if (!host || !doc)
        return LOGGED(kErrMissing);
    CFDataRef archiveRef = nullptr;
    const int copied = takeCopy(doc, &archiveRef);
    const ZNCFRef<CFDataRef> archive(archiveRef);
    if (copied)
        return copied;
    mHost = host;
    int result = 0;
    if (inBackground) {
        result = runWithProgress(nullptr, tr("Saving Settings"), false,
                                 [this, &archive] { return saveSettings(archive.get()); });
    } else {
        result = saveSettings(archive.get());
    }
    if (result != 0)
        return LOGGED(result);
    doc->setHasArchive(true);
    return 0;
}

int ZNCoreStackDocSave::saveSettings(CFDataRef archive)
{
    ZNExploreService *catalog = ZNExploreService::sharedInstanceAddRef();
    if (!catalog)
        return kErrNoService;
    const ZNRef<ZNExploreService> catalogHolder(catalog);
    const ZNQtPath path(mDocCtrlr->docPath());
    const ZNExploreKey key = keyOfDocument(catalog, path.path());
    if (!key.isValid())
        return kErrNotFound;
    mKey = key;
    QString guid;
    if (const int result = catalog->guidForKey(key, guid))
        return result;
    if (guid.isEmpty())
        return kErrNotFound;
    ImageHolder cache;
    if (const int result = createCachePixels(&cache.p))
        return result;

    ZNNDService *settingsService = ZNNDService::sharedInstanceAddRef();
    if (!settingsService)
        return kErrNoService;
    const ZNRef<ZNNDService> serviceHolder(settingsService);
    const ZNRef<ZNNDPresetWrapper> wrapper(new ZNNDPresetWrapper);
    wrapper->setUsage(kZNNDUsagePhotoSettings);
    wrapper->setData(archive, true);
    wrapper->setUUID(QUuid::createUuid().toString(QUuid::WithoutBraces));
    wrapper->setCreated(QDateTime::currentDateTimeUtc());
    wrapper->setPluginID({QByteArray()});
    bool local = true;
    catalog->isLocal(guid, local);
    if (const int result =
            settingsService->setSettingForPhoto(guid, QByteArray(), wrapper.get(), true, local, kSourceName))
        return result;
    // A host whose preferences do not keep the value loses nothing but the
    // remembered id.
    if (IZNPreferences *preferences = mHost->preferences())
        preferences->setStringValue(QString::fromLatin1(kLastPhotoSetting), QString::fromUtf8(wrapper->uuid()));
    storeCachePixels(key, path, cache.p);
    return 0;
}

// ---------------------------------------------------------------------------
// Backups

int ZNCoreStackDocSave::saveBackup(TYLHost *host, ZNCoreStackDocCtrlr *doc, const ZNQtPath &path)
{
    if (!doc || path.isEmpty())
        return LOGGED(kErrMissing);
    if (const int copied = takeCopy(doc, nullptr))
        return copied;
    mHost = host;
    const int result = runWithProgress(nullptr, tr("Saving Backup"), true, [this, path] {
        ZNDocRef built = nullptr;
        int written = mDocCtrlr->createNativeDoc(true, false, built);
        DocHolder native{built};
        if (written != 0)
            return written;
        const ZNCFRef<CFURLRef> folderURL(path.parent().toUrl());
        const ZNCFRef<CFURLRef> targetURL(path.toUrl());
        CFURLRef tempRef = nullptr;
        written = ZNFileMgrCreateUniqueFileNameTemp(folderURL.get(), CFSTR("temp"), 0, &tempRef);
        const ZNCFRef<CFURLRef> temp(tempRef);
        if (written != 0)
            return written;
        OptionsHolder options;
        ZNImageFormatOptionsSetThreadCount(options.p, ZNProcessGetNumProcessors());
        written = ZNImageFormatSaveDoc(temp.get(), kFileTypeNative, options.p, native.p, mProgress);
        if (written == 0)
            written = ZNFileMgrReplaceFileWithFile(temp.get(), targetURL.get());
        if (written != 0)
            removeIfThere(temp.get());
        return written;
    });
    if (result == 0)
        mSavedPath = path;
    return LOGGED(result);
}

// ---------------------------------------------------------------------------
// Renders

// The document's graph for params rendered by a pixel job of that mode, at
// that depth and in that profile (null: the working space); out gets the
// pixels (retained).
int ZNCoreStackDocSave::renderPixels(const ZNCoreStackCreateImageParams &params, int renderMode, int depth,
                                     ZNColorProfileRef profile, ZNImageRef *out)
{
    ZNCoreImage *graph = nullptr;
    if (const int result = mDocCtrlr->createImage(params, &graph))
        return result;
    const ZNRef<ZNCoreImage> owned(graph);
    const ZNRef<ZNCorePixelJob> job(ZNCorePixelJob::create(graph, renderMode));
    job->setOutputDepth(depth);
    job->setOutputProfile(profile);
    job->setProgress(mProgress);
    if (const int result = ZNCorePixelCreator::sharedInstance()->renderJobSync(job.get()))
        return result;
    if (!job->pixels())
        return kErrBadValue;
    *out = ZNImageRetain(job->pixels());
    return 0;
}

int ZNCoreStackDocSave::createCompositePixels(const QString &section, ZNImageRef *out)
{
    if (!out)
        return kErrMissing;
    *out = nullptr;
    if (!mCompositePixels) {
        if (!mDocCtrlr)
            return kErrMissing;
        ZNCoreStackCreateImageParams params(QStringLiteral("createCompositePixels"));
        params.setImageType(section);
        if (const int result = renderPixels(params, 2, 16, nullptr, &mCompositePixels))
            return result;
    }
    *out = ZNImageRetain(mCompositePixels);
    return 0;
}

int ZNCoreStackDocSave::createCachePixels(ZNImageRef *out)
{
    if (!out)
        return kErrMissing;
    *out = nullptr;
    if (!mCachePixels) {
        if (!mDocCtrlr)
            return kErrMissing;
        ZNSize box = ZNPreviewSvc::instance()->magicSize();
        if (box.width <= 0 || box.height <= 0)
            box = ZNSize{kDefaultCacheSide, kDefaultCacheSide};
        const ZNRect rect = mDocCtrlr->filteredImageRectAt100();
        if (rect.width <= 0 || rect.height <= 0)
            return kErrBadValue;
        const double scale =
            std::min({1.0, double(box.width) / rect.width, double(box.height) / rect.height});
        ZNCoreStackCreateImageParams params(QStringLiteral("createCachePixels"));
        params.setScaleFactor(scale);
        ZNColorProfileRef sRGB = ZNColorProfileCreateStandard(kZNColorProfileStandardSRGB);
        const int result = renderPixels(params, 1, 8, sRGB, &mCachePixels);
        ZNColorProfileRelease(sRGB);
        if (result != 0)
            return result;
    }
    *out = ZNImageRetain(mCachePixels);
    return 0;
}

// ---------------------------------------------------------------------------
// Proxies

int ZNCoreStackDocSave::createProxyData(ZNPhotoLocation *location, float scale, int threads, bool builderFlag,
                                        ZNProgressRef progress, CFDataRef *out)
{
    if (out)
        *out = nullptr;
    if (!location || !out)
        return LOGGED(kErrMissing);
    if (!(scale > 0.0f && scale <= 1.0f))
        return LOGGED(kErrBadValue);
    if (threads <= 0)
        threads = ZNProcessGetNumProcessors();
    mProgress = progress;
    const ZNQtPath path = location->path();
    ZNDocRef read = nullptr;
    int result = ZNImageFormatCreateDocFromFile(path.path(), progress, nullptr, &read);
    DocHolder source{read};
    if (result != 0)
        return LOGGED(result);

    ZNMetaDataRef metaData = ZNDocGetMetaData(source.p);
    int orientation = metaData ? int(ZNMetaDataGetOrientation(metaData)) : 1;
    if (orientation < 1 || orientation > 8)
        orientation = 1;

    DocHolder doc;
    if (ZNDocGetZNPhoto(source.p) || path.isRawPhoto() || ZNDocGetDepth(source.p) == 16) {
        // Layered, raw and deep photos go through the stack: the proxy holds
        // their layers at 16 bits and the unedited composite.
        ZNCoreStackDocBuilder builder;
        builder.threadCount = threads;
        builder.optionA = builderFlag;
        builder.setDoc(source.p);
        builder.setCancelProgress(progress);
        PCStackDocCtrlr *made = nullptr;
        result = builder.createDocCtrlr(&made);
        if (result != 0)
            return LOGGED(result);
        setDocCtrlr(made);
        made->Release();
        ImageHolder composite;
        result = createCompositePixels(QStringLiteral("original_image"), &composite.p);
        if (result == 0)
            result = mDocCtrlr->createNativeDoc(true, false, doc.p);
        if (result != 0)
            return LOGGED(result);
        ZNDocSetCompositeImage(doc.p, composite.p);
        if (metaData)
            ZNDocSetMetaData(doc.p, metaData);
    } else {
        doc.p = ZNDocRetain(source.p);
    }

    ZNRect bounds = ZNDocGetBounds(doc.p);
    // The turn that shows the stored pixels upright: orientation 6 stores
    // the picture a quarter turn anticlockwise, 8 a quarter clockwise.
    int rotation = kZNDocRotateNone;
    switch (orientation) {
    case 6: rotation = kZNDocRotate90CW; break;
    case 8: rotation = kZNDocRotate90CCW; break;
    case 3: rotation = kZNDocRotate180; break;
    default: break;
    }
    if (rotation != kZNDocRotateNone) {
        result = ZNDocRotate(doc.p, rotation);
        if (result != 0)
            return LOGGED(result);
    }
    if (rotation == kZNDocRotate90CW || rotation == kZNDocRotate90CCW)
        std::swap(bounds.width, bounds.height);
    if (ZNMetaDataRef docMeta = ZNDocGetMetaData(doc.p)) {
        // The pixels are upright now: a reader must not turn them again.
        ZNMetaDataSetOrientation(docMeta, rotation == kZNDocRotateNone ? ZNMetaDataOrientation(orientation)
                                                                       : kZNMetaDataOrientationNormal);
        ZNMetaDataSetDimensions(docMeta, bounds.width, bounds.height);
    }
    ZNDocSetBounds(doc.p, bounds);

    DocHolder proxy;
    result = ZNDocCreateProxyDoc(doc.p, scale, &proxy.p);
    if (result != 0)
        return LOGGED(result);
    setDoc(proxy.p);
    OptionsHolder options;
    ZNImageFormatOptionsSetThreadCount(options.p, threads);
    ZNImageFormatOptionsSetCompressType(options.p, mProxyCompressType);
    ZNImageFormatOptionsSetJpegQuality(options.p, mProxyJpegQuality);
    ZNStreamRef stream = ZNStreamCreateForData(nullptr);
    result = ZNImageFormatSaveDocToStream(stream, kFileTypeNative, options.p, proxy.p, progress);
    if (result == 0) {
        CFDataRef bytes = ZNStreamGetData(stream);
        *out = bytes ? CFDataCreateCopy(kCFAllocatorDefault, bytes) : nullptr;
        if (!*out)
            result = kErrBadValue;
    }
    ZNStreamRelease(stream);
    mProgress = nullptr;
    return LOGGED(result);
}
