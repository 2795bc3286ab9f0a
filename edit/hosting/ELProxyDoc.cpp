#include "edit/hosting/ELProxyDoc.h"

#include "batch/photobuilder/ELPhotoBuilder.h"
#include "bridge/CProxyPluginAPI.h"
#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNImage.h"
#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/document/ZNDocHost.h"
#include "platform/document/ZNImageFormatOptions.h"
#include "platform/document/ZNImageFormatRead.h"
#include "platform/document/ZNImageFormatType.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNPhotoLocationFactory.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/types/ZNExploreBaseItem.h"
#include "platform/widgets/VemoProgressMgr.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtWidgets/QApplication>

namespace {

constexpr int kErrMissing = 1006;
constexpr int kErrNoDocument = 1001;
// The document library's channel parameters that give a layer a
// transparency channel.
constexpr int kTransparencyChannelType = 4;
constexpr int kTransparencyChannelPSType = 16;

bool isJpegName(const QString &name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    return suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") || suffix == QLatin1String("jpe");
}

// One layer over the whole picture, marked as the target.
int docFromImage(ZNImageRef image, ZNColorProfileRef profile, ZNDocRef *outDoc)
{
    const ZNRect bounds = ZNImageGetBounds(image);
    ZNDocRef doc = ZNDocCreateWithParams(bounds, ZNImageGetColorSpaceType(image), ZNImageGetDepth(image),
                                         ZNImageGetNumPlanes(image), 1, 72.0, 72.0);
    if (!doc)
        return kErrNoDocument;
    ZNLayerRef layer = ZNDocAddLayerParams(doc, CFSTR("Layer"), bounds, 1, ZNImageGetTransparency(image) ? 1 : 0, 0, -1);
    int result = layer ? ZNLayerSetImage(layer, image) : kErrNoDocument;
    if (result == 0)
        result = ZNDocSetTargetLayer(doc, layer);
    if (result == 0 && profile)
        result = ZNDocSetColorProfile(doc, profile);
    if (result != 0) {
        ZNDocRelease(doc);
        return result;
    }
    *outDoc = doc;
    return 0;
}

} // namespace

ELProxyDoc::ELProxyDoc(CProxyPluginAPI *client, int32_t hostID)
    : mClient(client)
    , mHostID(hostID)
{
    if (mClient)
        mClient->AddRef();
}

ELProxyDoc::~ELProxyDoc()
{
    wait();
    if (mDoc)
        ZNDocRelease(mDoc);
    if (mClient)
        mClient->Release();
}

QString ELProxyDoc::tempFolder()
{
    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                               .filePath(QStringLiteral("hushdesk-host-%1").arg(QCoreApplication::applicationPid()));
    QDir().mkpath(folder);
    return folder;
}

const char *ELProxyDoc::decoderName(int kind)
{
    switch (kind) {
    case 1:
        return "LibRaw";
    case 2:
        return "ImageIO";
    case 3:
        return "Rawkit";
    case 4:
        return "Adobe DNG SDK";
    default:
        return "Default";
    }
}

int ELProxyDoc::load(ZNDocRef *outDoc)
{
    if (outDoc)
        *outDoc = nullptr;
    if (!mClient)
        return ZN_LOG_FAILURE(kErrMissing);
    VemoProgressMgr *progress = VemoProgressMgr::sharedInstance();
    if (progress->progressRunning()) {
        // Another progress owns the display: no second one.
        mResult = loadNow(progress->progressRecord());
    } else {
        QWidget *parent = QApplication::activeWindow();
        progress->beginProgress(parent, 0);
        progress->setCancelEnabled(false);
        progress->setCancelVisible(false);
        progress->setTitle(tr("Progress"));
        start(QThread::InheritPriority);
        progress->runProgress();
        progress->endProgress();
        wait();
    }
    if (mResult == 0 && mDoc && outDoc)
        *outDoc = ZNDocRetain(mDoc);
    return mResult;
}

void ELProxyDoc::run()
{
    VemoProgressMgr *progress = VemoProgressMgr::sharedInstance();
    mResult = loadNow(progress->progressRecord());
    progress->endProgress();
}

int ELProxyDoc::loadNow(ZNProgressRef progress)
{
    if (mDoc) {
        ZNDocRelease(mDoc);
        mDoc = nullptr;
    }
    if (mHostID == kELHostApplePhotos) {
        CFStringRef path = nullptr;
        int result = ZN_LOG_FAILURE(mClient->getDocFilePath(&path));
        CFDataRef bytes = nullptr;
        if (result == 0)
            result = ZN_LOG_FAILURE(mClient->getDocFileContents(&bytes));
        if (result == 0)
            result = loadFromFileData(ZNCFStringToQString(path), bytes, progress);
        if (path)
            CFRelease(path);
        if (bytes)
            CFRelease(bytes);
        return result;
    }
    ZNDocRef doc = nullptr;
    int result = ZN_LOG_FAILURE(mClient->getImageInfo(&doc));
    if (result == 0) {
        if (ZNDocGetDepth(doc) == 8)
            result = ZNDocSetOptions(doc, (ZNDocGetOptions(doc) & ~3) | kZNDocTransfer8To16);
        else if (ZNDocGetDepth(doc) == 16 && ZNDocGetTransferOption(doc) != kZNDocTransfer16)
            result = ZNDocSetOptions(doc, (ZNDocGetOptions(doc) & ~3) | kZNDocTransferHost16);
        ZN_LOG_FAILURE(result);
    }
    if (result == 0)
        result = ZN_LOG_FAILURE(mClient->readDocument(doc, nullptr, mHostID != kELHostPaintShopPro, progress));
    if (result == 0)
        mDoc = doc;
    else if (doc)
        ZNDocRelease(doc);
    return result;
}

int ELProxyDoc::loadFromFileData(const QString &filePath, CFDataRef bytes, ZNProgressRef progress)
{
    // Only the plain name of the plug-in's path is used: the folder it
    // names is the peer's, and nothing is written there.
    const QString fileName = QFileInfo(filePath).fileName();
    if (fileName.isEmpty() || !bytes)
        return ZN_LOG_FAILURE(1005);
    int decoder = 0;
    int result = 0;
    if (isJpegName(fileName)) {
        ZNImageFormatOptionsRef options = ZNImageFormatOptionsCreate();
        ZNImageFormatOptionsSetAddTransparency(options, false);
        ZNImageRef image = nullptr;
        ZNColorProfileRef profile = nullptr;
        result = ZNImageFormatCreateImageFromData2(bytes, kZNImageFormatTypeJPEG, options, &image, &profile);
        ZNImageFormatOptionsRelease(options);
        if (result == 0 && mLoad16Bits && ZNImageGetDepth(image) == 8)
            result = ZNImageConvertToDepth(image, 16);
        if (result == 0)
            result = docFromImage(image, profile, &mDoc);
        if (image)
            ZNImageRelease(image);
        if (profile)
            ZNColorProfileRelease(profile);
    } else {
        // A unique name in the program's own folder.
        const QDir folder(tempFolder());
        const QFileInfo info(fileName);
        QString target = folder.filePath(fileName);
        for (int n = 1; QFileInfo::exists(target); ++n)
            target = folder.filePath(QStringLiteral("%1-%2.%3").arg(info.completeBaseName()).arg(n).arg(info.suffix()));
        QFile file(target);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)
            || file.write(reinterpret_cast<const char *>(CFDataGetBytePtr(bytes)), CFDataGetLength(bytes))
                   != CFDataGetLength(bytes)) {
            result = 1002;
        }
        file.close();
        if (QFileInfo::exists(target))
            mWrittenFile = target;
        ZNExploreService *catalog = result == 0 ? ZNExploreService::sharedInstanceAddRef() : nullptr;
        if (result == 0 && !catalog)
            result = kErrMissing;
        if (catalog) {
            ZNExploreBaseItem *item = nullptr;
            result = catalog->discoverPhoto(ZNQtPath(target, false), item);
            if (item)
                item->Release();
            catalog->Release();
        }
        ZNPhotoLocation *location = nullptr;
        if (result == 0)
            result = ZNPhotoLocationFactory::initialize(ZNQtPath(target, false), location);
        if (result == 0) {
            ELPhotoBuilder builder;
            builder.setProgress(progress);
            builder.threadCount = QThread::idealThreadCount();
            result = builder.loadFromInfo(location);
            if (result == 0 && builder.doc())
                mDoc = ZNDocRetain(builder.doc());
            else if (result == 0)
                result = kErrNoDocument;
            if (builder.implementation == ZNQtPhotoBuilder::kImplementationRawProvider)
                decoder = 3;
        }
        if (location)
            location->release();
    }
    if (result == 0)
        ZNLogUTF8("********************** Opened file %s with %s\n", fileName.toUtf8().constData(), decoderName(decoder));
    else
        ZNLogUTF8("********************** Opened file %s with %s error: %d\n", fileName.toUtf8().constData(),
                  decoderName(decoder), result);
    return ZN_LOG_FAILURE(result);
}

int ELProxyDoc::writeBack(ZNDocRef doc, bool toNewLayer)
{
    if (!mClient || !doc)
        return ZN_LOG_FAILURE(kErrMissing);
    if (mHostID == kELHostApplePhotos)
        return ZN_LOG_FAILURE(mClient->saveJpegData(doc));
    ZNLayerRef target = ZNDocGetTargetLayer(doc);
    if (!target)
        return ZN_LOG_FAILURE(kErrMissing);
    return ZN_LOG_FAILURE(mClient->writeTargetLayer(doc, target, toNewLayer));
}
