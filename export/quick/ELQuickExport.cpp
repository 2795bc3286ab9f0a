#include "export/quick/ELQuickExport.h"

#include "app/mainwindow/ELMainWindow.h"
#include "app/settings/ELSettings.h"
#include "app/shell/ELHostConfig.h"
#include "app/shell/ELUtils.h"
#include "edit/loading/ELStackDocBuilder.h"
#include "edit/save/ZNCoreStackDocSave.h"
#include "export/quick/ELQuickExportDialog.h"
#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNImage.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProcess.h"
#include "platform/core/ZNProgress.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNQtPathUtils.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/ZNComponentMgr.h"
#include "platform/qtcore/services/ZNCoreStackDocCtrlr.h"
#include "platform/qtcore/services/ZNGPUDeviceMgr.h"
#include "platform/toolbox/ZNAnalyticsFeatures.h"
#include "platform/tyl/TYLHost.h"
#include "platform/widgets/VemoMessageBox.h"
#include "platform/widgets/VemoProgressMgr.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QThreadPool>

using namespace ELQuickExportFormat;

namespace {

constexpr int kErrCreate = 1002;
constexpr int kErrMissing = 1005;
constexpr int kErrCancelled = 1007;
constexpr int kErrNoObject = 1026;

// Logs a failure other than a cancel; returns the code.
int logged(int code, int line)
{
    if (code != 0 && code != kErrCancelled)
        ZNLogEvent(code, __FILE__, line);
    return code;
}

QWidget *mainWindowOf(TYLHost *host)
{
    return host ? host->mainWindow() : nullptr;
}

QString productTitle()
{
    return ELHostConfig::sharedInstance()->productTitle();
}

// A cancel of the modal progress reaches the worker at its next step.
int followModalCancel(ZNProgressRef progress, ZNProgressCmdType, void *)
{
    if (VemoProgressMgr::sharedInstance()->canceled())
        ZNProgressSetCancel(progress, true);
    return 0;
}

// Runs work on the global pool while the modal progress titled title runs
// on this thread; work gets a progress that follows the dialog's cancel.
int runUnderProgress(
    TYLHost *host, const QString &title, bool cancellable, const std::function<int(ZNProgressRef)> &work)
{
    VemoProgressMgr *manager = VemoProgressMgr::sharedInstance();
    manager->setTitle(title);
    int id = 0;
    manager->beginProgress(mainWindowOf(host), id, 0);
    manager->setCancelVisible(cancellable);
    manager->setCancelEnabled(cancellable);
    ZNProgressRef progress = ZNProgressCreate();
    ZNProgressSetTitle(progress, title);
    if (cancellable)
        ZNProgressAddCB(progress, followModalCancel, nullptr);
    QFuture<int> future = QtConcurrent::run(QThreadPool::globalInstance(), [work, progress, manager, id] {
        const int result = work(progress);
        manager->endProgress(id);
        return result;
    });
    if (manager->runProgress(id) == kErrCancelled)
        ZNProgressSetCancel(progress, true);
    future.waitForFinished();
    if (id != 0)
        manager->endProgress(id);
    if (cancellable)
        ZNProgressRemoveCB(progress, followModalCancel, nullptr);
    ZNProgressRelease(progress);
    return future.result();
}

} // namespace

ELQuickExport::ELQuickExport(const QString &title)
    : title(title)
{
}

ELQuickExport::~ELQuickExport() = default;

uint64_t ELQuickExport::uncompressedSize(ZNCoreStackDocCtrlr *doc)
{
    if (!doc)
        return 0;
    const ZNRect canvas = doc->canvasRect100();
    const uint64_t pixels = uint64_t(std::max(canvas.width, 0)) * uint64_t(std::max(canvas.height, 0));
    // Four 16-bit planes for the composite and for every layer.
    return pixels * 8u * uint64_t(doc->numLayers() + 1);
}

ZNQtPath ELQuickExport::proposedPathFor(const QString &docPath, const QString &suffix)
{
    const ZNQtPath path(docPath);
    if (suffix.isEmpty())
        return path;
    const QFileInfo info(docPath);
    return path.parent().appended(QStringLiteral("%1%2.%3").arg(info.completeBaseName(), suffix, info.suffix()), false);
}

ZNQtPath ELQuickExport::proposedFolderFor(const ZNQtPath &folder)
{
    if (folder.isEmpty() || !QFileInfo(folder.path()).isDir() || ELUtils::isAssetPath(folder, false))
        return ZNQtPath(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), true);
    return folder;
}

// ---------------------------------------------------------------------------
// Steps the tests replace

int ELQuickExport::runDialog(const ELQuickExportDocInfo &info, QWidget *parent, ELQuickExportOptions &out)
{
    ELQuickExportDialog dialog(title, info, parent);
    if (dialog.exec() != QDialog::Accepted)
        return kErrCancelled;
    out = dialog.options();
    return 0;
}

ZNColorProfileRef ELQuickExport::documentProfile(ZNCoreStackDocCtrlr *)
{
    // Edited pixels leave the editor in sRGB unless the user picks a space.
    return ZNColorProfileCreateStandard(kZNColorProfileStandardSRGB);
}

int ELQuickExport::write(ZNCoreStackDocSave &saver, TYLHost *host, ZNQtPath &path, ZNCoreStackDocCtrlr *doc)
{
    return saver.saveFile(host, path, doc, nullptr);
}

void ELQuickExport::countExport()
{
    if (gMainWindow)
        gMainWindow->addExportedPhotos(1);
}

// ---------------------------------------------------------------------------
// The main form

int ELQuickExport::save(TYLHost *host, ZNCoreStackDocCtrlr *doc, ELPluginSwitchInfo &request)
{
    if (!doc)
        return logged(kErrMissing, __LINE__);
    if (host)
        host->trackFeature(ZNCFStringToQString(kZNAnalyticsQuickExport));

    ZNQtPath proposed = proposedPathFor(doc->docPath(), nameSuffix);

    const ZNRect canvas = doc->canvasRect100();
    const uint64_t size = uncompressedSize(doc);
    const bool large = isLargeDocument(size, canvas.width, canvas.height);
    bool forcePSB = false;
    if (large && typeOfPath(proposed) == kPSD) {
        VemoMessageBox::warning(mainWindowOf(host), productTitle(),
            tr("The photo to be saved is larger than 2GB and "
               "will be saved in the Photoshop "
               "Large Document Format (PSB) and can be opened "
               "by Photoshop or Corvel Layers."),
            VemoMessageBox::Ok);
        forcePSB = true;
    }

    ZNQtPath folder = proposed.parent();
    if (ELHostConfig::sharedInstance()->isHDRProduct() && ZNProcessGetSandboxed())
        folder = ELSettings::sharedInstance()->lastOpenFolder();
    proposed = proposedFolderFor(folder).appended(proposed.fileName(), false);

    ELQuickExportDocInfo info;
    info.proposedPath = proposed;
    info.width = canvas.width;
    info.height = canvas.height;
    // The stack holds its pixels at 16 bits.
    info.bitsPerChannel = 16;
    info.layerCount = doc->numLayers();
    info.forcePSB = forcePSB;
    info.fitsUnder4GB = fitsUnder4GB(size);
    info.writesPhotoshopAsLarge = large;
    info.flattenOffered = true;
    info.nativeFormatOffered = true;
    info.afterSavingOffered = offerAfterSaving;

    ELQuickExportOptions options;
    if (runDialog(info, mainWindowOf(host), options) != 0)
        return kErrCancelled;

    // The held document: the prepared one may replace it.
    ZNCoreStackDocCtrlr *held = doc;
    held->AddRef();
    const auto release = [&held] {
        if (held)
            held->Release();
        held = nullptr;
    };

    ZNQtPath path = options.path;
    if (needsPreparation && prepare && needsPreparation(doc, path, options.fileType)) {
        const int result = prepareDocument(host, doc, path, held);
        if (result != 0) {
            release();
            return result;
        }
    }

    ZNColorProfileRef profile = nullptr;
    if (const int result = outputProfile(options.colorProfileName, held, &profile)) {
        release();
        return result;
    }

    ZNCoreStackDocSave saver;
    saver.mFileType = options.fileType;
    saver.setJpegQuality(options.jpegQuality);
    saver.mBitDepth = options.bitDepth;
    saver.mCompressType = options.compression;
    saver.mLayered = !options.flattenLayers;
    saver.mRemoveTransparency = options.removeTransparency;
    saver.mGraphicsEngine = ZNGPUDeviceMgr::graphicsEngine();
    saver.mReplaceExistingLargeFormatFile = options.replaceLargeFormatFile;
    saver.setColorProfile(profile);
    ZNColorProfileRelease(profile);

    const int written = write(saver, host, path, held);
    if (written == kErrCancelled) {
        release();
        return kErrCancelled;
    }
    if (written != 0) {
        VemoMessageBox::warning(mainWindowOf(host), productTitle(),
            tr("The photo %1 could not be saved because of "
               "error %2. Try saving to a "
               "different location.")
                .arg(path.fileName())
                .arg(written),
            VemoMessageBox::Ok);
        release();
        return logged(written, __LINE__);
    }

    ZNQtPath savedPath = saver.savedPath();
    if (savedPath.isEmpty())
        savedPath = path;
    if (offerAfterSaving)
        ELQuickExportDialog::applyAfterSaving({savedPath}, options.afterSaving, request);
    release();
    countExport();
    return 0;
}

int ELQuickExport::prepareDocument(TYLHost *host, ZNCoreStackDocCtrlr *doc, ZNQtPath &path, ZNCoreStackDocCtrlr *&held)
{
    const QString preparing = tr("Preparing");
    const int result = runUnderProgress(host, preparing, true, [this, doc, &path, &held](ZNProgressRef progress) {
        // The caller keeps its own reference while the worker runs.
        if (held)
            held->Release();
        held = nullptr;
        return prepare(doc, path, progress, &held);
    });
    if (result != 0)
        return logged(result, __LINE__);
    if (!held)
        return logged(kErrCreate, __LINE__);
    return 0;
}

int ELQuickExport::outputProfile(const QString &name, ZNCoreStackDocCtrlr *doc, ZNColorProfileRef *out)
{
    *out = nullptr;
    ZNColorProfileRef profile = nullptr;
    if (!name.isEmpty()) {
        CFStringRef cfName = ZNCFStringCreateFromQString(name);
        if (ZNColorProfileCreateWithName(cfName, &profile) != 0)
            profile = nullptr;
        CFRelease(cfName);
    }
    if (!profile)
        profile = documentProfile(doc);
    if (!profile)
        return logged(kErrNoObject, __LINE__);

    ZNImageCreateParams params;
    params.bounds = ZNRect{0, 0, 20, 20};
    params.depth = 16;
    params.planes = 3;
    ZNImageRef test = nullptr;
    if (const int result = ZNImageCreateWithParams3(params, &test)) {
        ZNColorProfileRelease(profile);
        return logged(result, __LINE__);
    }
    ZNColorProfileRef working = ZNColorProfileCreateStandard(kZNColorProfileStandardProPhoto22);
    const bool valid = ZNColorProfileValidColorTransform(working, profile, test);
    ZNColorProfileRelease(working);
    ZNImageRelease(test);
    if (!valid) {
        ZNColorProfileRelease(profile);
        profile = ZNColorProfileCreateStandard(kZNColorProfileStandardAdobeRGB);
    }
    *out = profile;
    return 0;
}

// ---------------------------------------------------------------------------
// The catalog forms

int ELQuickExport::save(TYLHost *host, const ZNExploreKey &key, ELPluginSwitchInfo &request)
{
    PCStackDocCtrlr *loaded = nullptr;
    const int load = runUnderProgress(host, tr("Loading Document"), false, [&key, &loaded](ZNProgressRef progress) {
        ELStackDocBuilder builder;
        builder.threadCount = ZNProcessGetNumProcessors();
        builder.setExploreKey(key);
        builder.setCancelProgress(progress);
        int result = builder.loadDocForKey(key, nullptr, 1);
        if (result == 0)
            result = builder.createDocCtrlr(&loaded);
        if (result == 0 && loaded) {
            const QStringList assets = loaded->requiredAssets();
            // A missing asset shows where the stack uses it; the load stands.
            if (!assets.isEmpty())
                logged(ZNComponentMgr::instance()->ensureAssets(assets, progress), __LINE__);
        }
        return result;
    });
    // The load's own code says more than "no document".
    if (load != 0) {
        if (loaded)
            loaded->Release();
        return logged(load, __LINE__);
    }
    const int result = save(host, loaded, request);
    logged(result, __LINE__);
    if (loaded)
        loaded->Release();
    return result;
}

int ELQuickExport::save(TYLHost *host, ZNPhotoLocation *location, ELPluginSwitchInfo &request)
{
    if (!location)
        return logged(kErrMissing, __LINE__);
    const ZNExploreKey key = location->exploreKey();
    return logged(save(host, key, request), __LINE__);
}
