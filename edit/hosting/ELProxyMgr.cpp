#include "edit/hosting/ELProxyMgr.h"

#include "bridge/CPluginInfo.h"
#include "bridge/CProxyPluginAPI.h"
#include "bridge/CRunInfo.h"
#include "edit/commands/PCStackConfig.h"
#include "edit/hosting/ELProxyDoc.h"
#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNHttpMessage.h"
#include "platform/core/ZNImage.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProcess.h"
#include "platform/core/ZNProduct.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/document/ZNDocHost.h"
#include "platform/document/ZNImageFormatWrite.h"
#include "platform/document/ZNMask.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/ZNQtServerConnection.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/render/ZNCoreImage.h"
#include "platform/qtcore/services/ZNCorePixelCreator.h"
#include "platform/qtcore/services/ZNCoreStackCreateImageParams.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/types/ZNExploreBaseItem.h"
#include "platform/qtcore/services/types/ZNQtServerMsg.h"
#include "platform/tyl/ELPluginSwitchInfo.h"
#include "platform/tyl/TYLPreset.h"
#include "platform/tyl/TYLRunInfoPhoto.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtCore/QtEndian>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

const char *const ELProxyMgr::kHostCodePhotos = "phts";

namespace {

constexpr int kErrNoDocument = 1001;
constexpr int kErrMissing = 1006;
constexpr int kErrCancelled = 1007;
constexpr int kErrNoProfile = 1067;
constexpr int kErrNotYours = 1005;
constexpr int kResultCancelled = -128;
constexpr int kProductPortrait = 5;
constexpr int kNativeFileType = 10;

// The one ICC name the photo library's documents carry that the renderer
// is not to use as it is.
const char *const kWideSharingProfileName = "Apple Wide Color Sharing Profile";

std::function<void(ELProxyMgr *)> &installer()
{
    static std::function<void(ELProxyMgr *)> function;
    return function;
}

bool ask(const std::function<bool()> &query)
{
    return query && query();
}

bool isOneOf(const QString &command, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        if (command == QLatin1String(name))
            return true;
    return false;
}

std::string toStd(CFStringRef string)
{
    return string ? ZNCFStringToQString(string).toStdString() : std::string();
}

} // namespace

// ---------------------------------------------------------------------------
// Life

ELProxyMgr::ELProxyMgr() = default;

ELProxyMgr::~ELProxyMgr()
{
    if (mHostDoc)
        ZNDocRelease(mHostDoc);
    if (mRunInfo)
        mRunInfo->Release();
    if (mClient)
        mClient->Release();
}

ELProxyMgr *ELProxyMgr::sharedInstance()
{
    static ELProxyMgr *manager = [] {
        auto *created = new ELProxyMgr;
        if (installer())
            installer()(created);
        return created;
    }();
    return manager;
}

void ELProxyMgr::setServicesInstaller(std::function<void(ELProxyMgr *)> function)
{
    installer() = std::move(function);
}

// ---------------------------------------------------------------------------
// Requests

int ELProxyMgr::handleServerRequest(const ZNQtServerMsg &msg)
{
    const QString command = ZNCFStringToQString(ZNHttpMessageGetParamCmd(msg.request));
    if (command.isEmpty())
        return 0;
    const int connection = msg.connection ? msg.connection->id() : 0;

    // Steering the round trip belongs to the connection that started it.
    bool refused = false;
    if (command == QLatin1String("run_plugin"))
        refused = isRunning() && connection != mOwnerConnection;
    else if (isOneOf(command, {"apply_changes", "proxy_cancel"}))
        refused = !isRunning() || connection != mOwnerConnection;
    else if (command == QLatin1String("proxy_finished"))
        refused = mOwnerConnection == 0 || connection != mOwnerConnection;
    if (refused) {
        ZNLogUTF8("Host plug-in request \"%s\" refused: connection %d does not own the round trip\n",
                  command.toUtf8().constData(), connection);
        ZNHttpMessageSetContentInt(msg.reply, CFSTR("result"), kErrNotYours);
        return 0;
    }

    if (!isOneOf(command, {"server_info", "proxy_finished"})) {
        // A new round trip of another client gets its own client.
        const bool replace = mClient && command == QLatin1String("run_plugin") && connection != mClientConnection;
        ZNStreamRef stream = ZNServerConnectionGetListeningStream(msg.connection);
        if (!mClient || replace) {
            if (mClient)
                mClient->Release();
            mClient = new CProxyPluginAPI;
            mClient->setStream(stream);
            mClientConnection = connection;
        } else if (!mClient->stream() && stream && connection == mClientConnection) {
            // The message connection was paired after the first request.
            mClient->setStream(stream);
        }
    }

    if (command == QLatin1String("run_plugin")) {
        mOwnerConnection = connection;
        takeRun(msg);
    } else if (command == QLatin1String("proxy_finished")) {
        mOwnerConnection = 0;
        if (!ask(mServices.minimisedByApp) && mServices.quit)
            mServices.quit();
    } else if (command == QLatin1String("server_info")) {
        ZNHttpMessageSetContentInt(msg.reply, CFSTR("in_use"), ask(mHostQueries.hasActiveDocument) ? 1 : 0);
        ZNHttpMessageSetContentInt(msg.reply, CFSTR("ready_to_run"), ask(mHostQueries.finishedLaunching) ? 1 : 0);
        ZNHttpMessageSetContentInt(msg.reply, CFSTR("supports_non_RGB"), 1);
    } else if (command == QLatin1String("proxy_cancel")) {
        if (mServices.finishEditing)
            mServices.finishEditing(ELPluginDeactivateInfo::kActionCancel);
    } else if (command == QLatin1String("apply_changes")) {
        QTimer::singleShot(0, this, &ELProxyMgr::applyChangesTimerSlot);
    } else if (command == QLatin1String("get_process_pid")) {
        ZNHttpMessageSetContentInt(msg.reply, CFSTR("process_id"), ZNProcessGetPID());
    }
    return 0;
}

void ELProxyMgr::serverConnectionAdded(const ZNQtServerMsg &msg)
{
    Q_UNUSED(msg);
}

bool ELProxyMgr::presetPathAcceptable(const QString &path) const
{
    const QFileInfo info(path);
    const QString extension = presetExtension(mRunInfo->productType);
    return !path.isEmpty() && info.isFile() && !info.isSymLink() && !extension.isEmpty()
           && info.suffix().compare(extension, Qt::CaseInsensitive) == 0;
}

void ELProxyMgr::takeRun(const ZNQtServerMsg &msg)
{
    CRunInfo *run = new CRunInfo;
    if (CFDictionaryRef content = ZNHttpMessageGetContent(msg.request))
        run->fromDictionary(content);
    if (mRunInfo)
        mRunInfo->Release();
    mRunInfo = run;

    // The path comes from the peer: only a preset file of this product is
    // taken.
    if (run->presetPath() && !presetPathAcceptable(ZNCFStringToQString(run->presetPath()))) {
        ZNLogUTF8("Host run: preset path \"%s\" dropped (not a preset file of the product)\n",
                  ZNCFStringToQString(run->presetPath()).toUtf8().constData());
        run->setPresetPath(nullptr);
    }
    if (!run->scriptingParams() && run->presetPath())
        run->displayOptions = 2;
    const bool lastUsed = setting("PhotoshopStartWithLastUsedSettings", true);
    if (lastUsed && run->productType != kProductPortrait && !run->scriptingParams() && !run->presetPath()) {
        const QString extension = presetExtension(run->productType);
        if (!extension.isEmpty()) {
            const QString name = tr("Recently Used %1").arg(QStringLiteral("1.") + extension);
            const QString found = recentlyUsedFile(run->productType, name);
            if (!found.isEmpty() && QFileInfo(found).isFile()) {
                CFStringRef path = ZNCFStringCreateFromQString(found);
                run->setPresetPath(path);
                CFRelease(path);
            }
        }
    }
    if (!lastUsed && !run->isSmartObject && (run->displayOptions == 1 || run->productType == kProductPortrait))
        run->setScriptingParams(nullptr);
    QTimer::singleShot(0, this, &ELProxyMgr::runPluginSlot);
}

// ---------------------------------------------------------------------------
// The run

int ELProxyMgr::loadDocument()
{
    auto *proxyDoc = new ELProxyDoc(mClient, mRunInfo ? mRunInfo->hostID : 0);
    removeFile(mTempDocPath);
    ZNDocRef doc = nullptr;
    int result = proxyDoc->load(&doc);
    if (result == 0 && !doc)
        result = ZN_LOG_FAILURE(kErrNoDocument);
    mTempDocPath = proxyDoc->writtenFilePath();
    proxyDoc->deleteLater();
    if (result == 0) {
        ZNColorProfileRef profile = ZNDocGetColorProfile(doc);
        if (!profile) {
            const QString name = mServices.sRGBProfileName ? mServices.sRGBProfileName() : QString();
            ZNColorProfileRef made = nullptr;
            if (!name.isEmpty()) {
                CFStringRef cfName = ZNCFStringCreateFromQString(name);
                ZNColorProfileCreateWithName(cfName, &made);
                CFRelease(cfName);
            }
            if (!made)
                made = ZNColorProfileCreateStandard(kZNColorProfileStandardSRGB);
            if (made) {
                ZNDocSetColorProfile(doc, made);
                ZNColorProfileRelease(made);
            } else {
                result = ZN_LOG_FAILURE(kErrNoProfile);
            }
        }
    }
    if (result != 0) {
        if (doc)
            ZNDocRelease(doc);
        return result;
    }
    if (mHostDoc)
        ZNDocRelease(mHostDoc);
    mHostDoc = doc;
    return 0;
}

void ELProxyMgr::runPluginSlot()
{
    if (!mRunInfo)
        return;
    const std::string pluginID = toStd(mRunInfo->tylPluginID());
    if (pluginID == ZNNDService::kZNTYLPluginIDExport)
        return;
    const int loaded = loadDocument();
    // Requests are served while the load's progress runs: the round trip
    // may have ended meanwhile.
    if (!mRunInfo)
        return;
    if (loaded != 0) {
        MessageBox box;
        box.title = mServices.title ? mServices.title() : QCoreApplication::applicationName();
        box.text = tr("The document failed to load.");
        box.informativeText = tr("The application will now quit");
        box.buttons = QMessageBox::Ok;
        showMessage(box);
        ELPluginDeactivateInfo cancelled;
        cancelled.setAction(ELPluginDeactivateInfo::kActionCancel);
        endRoundTrip(cancelled);
        if (mServices.quit)
            mServices.quit();
        return;
    }
    if (mServices.repaint)
        mServices.repaint();
    if (pluginID.empty())
        return;
    if (openInModule() != 0 && mRunInfo && mServices.quit) {
        // The preset could not be read: nothing to edit.
        ELPluginDeactivateInfo cancelled;
        cancelled.setAction(ELPluginDeactivateInfo::kActionCancel);
        endRoundTrip(cancelled);
        mServices.quit();
    }
}

int ELProxyMgr::openInModule()
{
    const std::string pluginID = toStd(mRunInfo->tylPluginID());
    ELPluginSwitchInfo request(pluginID);
    for (const char *product : {ZNNDService::kZNTYLPluginIDDevelop, ZNNDService::kZNTYLPluginIDExactoEffects,
                                ZNNDService::kZNTYLPluginIDExactoPortrait, ZNNDService::kZNTYLPluginIDHushline,
                                ZNNDService::kZNTYLPluginIDReplaceSky}) {
        if (pluginID == product) {
            request.mPluginID = ZNNDService::kZNTYLPluginIDProcess;
            request.mPersonalityID = pluginID;
        }
    }
    // The module opens files: the host document goes to one in the
    // program's own folder, deleted when the round trip ends.
    removeFile(mModuleFile);
    const QString file = QDir(ELProxyDoc::tempFolder()).filePath(QStringLiteral("host-document.znphoto"));
    CFStringRef cfFile = ZNCFStringCreateFromQString(file);
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, cfFile, kCFURLPOSIXPathStyle, false);
    CFRelease(cfFile);
    const int result = ZN_LOG_FAILURE(ZNImageFormatSaveDoc(url, kNativeFileType, nullptr, mHostDoc, nullptr));
    CFRelease(url);
    if (result != 0)
        return 0;  // shown as a module without a photo; the host waits for Cancel
    mModuleFile = file;
    ZNExploreKey key;
    if (ZNExploreService *catalog = ZNExploreService::sharedInstanceAddRef()) {
        ZNExploreBaseItem *item = nullptr;
        if (catalog->discoverPhoto(ZNQtPath(file, false), item) == 0 && item)
            key = item->key();
        if (item)
            item->Release();
        catalog->Release();
    }
    auto *location = new ZNPhotoLocation(ZNQtPath(file, false), key);
    TYLRunInfoPhoto photo;
    photo.setLocation(location);
    location->release();
    request.addPhoto(photo);
    request.mFinishMode = 2;

    const int32_t host = mRunInfo->hostID;
    request.mHostKind = host == kELHostApplePhotos ? 3 : host == kELHostAffinityPhoto ? 4 : host == kELHostPaintShopPro ? 5 : 1;
    request.mAllowExport = false;
    const bool resize = request.mPluginID == ZNNDService::kZNTYLPluginIDResize
                        || request.mPluginID == ZNNDService::kZNTYLPluginIDExactoResize;
    if (host != kELHostApplePhotos) {
        request.mAllowTextTool = false;
        request.mRunFlagE = false;
        request.mAllowCropAndTransform = resize;
    } else if (resize) {
        request.mAllowCropAndTransform = false;
    }
    mCurrentPluginID = QByteArray::fromStdString(request.mPluginID);

    bool stayBehind = false;
    TYLPreset *preset = nullptr;
    if (CFDataRef params = mRunInfo->scriptingParams()) {
        QByteArray info, extended;
        if (!readCombinedArchive(ZNCFDataToByteArray(params), &info, &extended)) {
            ZN_LOG_FAILURE(1003);
            return 1003;
        }
        mRunInfo->setScriptingParams(nullptr);
        preset = new TYLPreset;
        preset->setSettings({{QStringLiteral("archive"), info}, {QStringLiteral("extended"), extended}});
        stayBehind = mRunInfo->displayOptions != 1;
    } else if (CFStringRef path = mRunInfo->presetPath()) {
        const QFileInfo info(ZNCFStringToQString(path));
        preset = new TYLPreset;
        preset->setName(info.completeBaseName());
        preset->setSettings({{QStringLiteral("category"), info.dir().dirName()},
                             {QStringLiteral("type"), mRunInfo->presetType},
                             {QStringLiteral("path"), info.filePath()}});
        stayBehind = mRunInfo->displayOptions != 1;
    }
    if (preset) {
        request.setPreset(preset);
        preset->Release();
    }
    if (!stayBehind && mServices.bringToFront)
        mServices.bringToFront();
    if (mServices.switchToPlugin)
        ZN_LOG_FAILURE(mServices.switchToPlugin(request));
    // The module manager may have resolved the target to another id: its
    // deactivation will name that one.
    mCurrentPluginID = QByteArray::fromStdString(request.mPluginID);
    return 0;
}

void ELProxyMgr::applyChangesTimerSlot()
{
    QString name;
    if (!mServices.activeDocumentName || !mServices.activeDocumentName(&name))
        return;
    if (mServices.bringToFront)
        mServices.bringToFront();
    MessageBox box;
    box.title = mServices.title ? mServices.title() : QCoreApplication::applicationName();
    box.text = tr("Do you want to save changes you made in the document \"%1\"?").arg(name);
    box.informativeText = tr("Your changes will be lost if you don't save them.");
    box.buttons = QMessageBox::Save | QMessageBox::Cancel;
    const int answer = showMessage(box);
    if (mServices.finishEditing)
        mServices.finishEditing(answer == QMessageBox::Save ? ELPluginDeactivateInfo::kActionDone
                                                            : ELPluginDeactivateInfo::kActionCancel);
}

void ELProxyMgr::pluginDeactivatedSlot(ELPluginDeactivateInfo inDeactivateInfo)
{
    if (!isRunning() || mCurrentPluginID.isEmpty()
        || QByteArray::fromStdString(inDeactivateInfo.pluginID()) != mCurrentPluginID)
        return;
    endRoundTrip(inDeactivateInfo);
}

// ---------------------------------------------------------------------------
// Ending

int ELProxyMgr::endRoundTrip(const ELPluginDeactivateInfo &info)
{
    if (!mRunInfo)
        return 0;
    if (info.action() == ELPluginDeactivateInfo::kActionDone) {
        const bool newLayer = setting("PhotoshopTargetLayer", true) && !mRunInfo->smartFilterID();
        int result = 0;
        // The settings that made the result, for the host to keep.
        auto *docCtrlr = dynamic_cast<PCStackDocCtrlr *>(info.documentController());
        const bool storeSettings = !isApplePhotosHost() || (docCtrlr && docCtrlr->numLayers() == 1);
        if (docCtrlr && storeSettings && !mRunInfo->scriptingParams()) {
            CFDataRef archive = nullptr;
            if (ZN_LOG_FAILURE(docCtrlr->createPresetArchive(archive)) == 0 && archive) {
                CFDataRef combined = ZNCFDataCreateFromByteArray(writeCombinedArchive(ZNCFDataToByteArray(archive), {}));
                mRunInfo->setScriptingParams(combined);
                CFRelease(combined);
            }
            if (archive)
                CFRelease(archive);
        }
        result = mApplyEdits ? mApplyEdits(info, mHostDoc, newLayer) : applyEdits(info, mHostDoc, newLayer);
        ZN_LOG_FAILURE(result);
        if (result == 0 && mClient) {
            CRunInfo *answered = nullptr;
            result = ZN_LOG_FAILURE(mClient->runCompleted(mRunInfo, &answered));
            if (answered)
                answered->Release();
        }
        if (result == 0) {
            auto *writer = new ELProxyDoc(mClient, mRunInfo->hostID);
            result = writer->writeBack(mHostDoc, newLayer);
            writer->deleteLater();
        }
        if (result != 0) {
            // A cancel is the user's own choice: no box for it.
            if (result != kErrCancelled) {
                MessageBox box;
                box.title = tr("Communication Failed");
                box.text = tr("There was an error %1 that occurred when saving the image.").arg(result);
                box.buttons = QMessageBox::Ok;
                box.critical = true;
                showMessage(box);
            }
            mRunInfo->result = kResultCancelled;
        }
    } else {
        mRunInfo->result = kResultCancelled;
    }
    const int finished = mClient ? ZN_LOG_FAILURE(mClient->proxyFinished(mRunInfo)) : kErrMissing;
    if (isStartedByHost() && mServices.finishConduitSession)
        mServices.finishConduitSession();

    if (mHostDoc) {
        ZNDocRelease(mHostDoc);
        mHostDoc = nullptr;
    }
    removeFile(mTempDocPath);
    removeFile(mModuleFile);
    // The editor keeps its settings beside the file it opened: the whole
    // folder of the round trip goes.
    QDir(ELProxyDoc::tempFolder()).removeRecursively();
    mRunInfo->Release();
    mRunInfo = nullptr;
    if (mClient) {
        mClient->Release();
        mClient = nullptr;
    }
    mClientConnection = 0;
    mCurrentPluginID.clear();
    return finished;
}

ZNColorProfileRef ELProxyMgr::createRenderProfile(ZNColorProfileRef hostProfile)
{
    if (!hostProfile)
        return ZNColorProfileCreateStandard(kZNColorProfileStandardSRGB);
    CFStringRef name = ZNColorProfileGetNameCopy(hostProfile);
    const bool swap = name && ZNCFStringToQString(name) == QLatin1String(kWideSharingProfileName);
    if (name)
        CFRelease(name);
    return swap ? ZNColorProfileCreateStandard(kZNColorProfileStandardSRGB) : ZNColorProfileRetain(hostProfile);
}

int ELProxyMgr::putResultIntoTargetLayer(ZNDocRef hostDoc, ZNImage *result, ZNImage *mask, bool newLayer,
                                         const QString &layerName)
{
    ZNLayerRef target = hostDoc ? ZNDocGetTargetLayer(hostDoc) : nullptr;
    ZNImageRef targetImage = target ? ZNLayerGetImage(target) : nullptr;
    if (!targetImage || !result)
        return ZN_LOG_FAILURE(kErrMissing);
    ZNImageRef fitted = nullptr;
    int code = ZNImageCreateNormalizedCopy(result, ZNImageGetDepth(targetImage),
                                           ZNImageGetTransparency(targetImage) ? 1 : 0, &fitted);
    if (code == 0) {
        const ZNRect from = ZNImageGetBounds(fitted);
        const ZNRect to = ZNImageGetBounds(targetImage);
        const int width = std::min(from.width, to.width);
        const int height = std::min(from.height, to.height);
        // Origins at 0,0: row by row from the result into the layer's image.
        std::vector<uint8_t> row(size_t(ZNImageGetRowBytes(fitted)));
        for (int y = 0; y < height && code == 0; ++y) {
            code = ZNImageRead2(fitted, ZNRectMake(from.x, from.y + y, width, 1), 0, -1, row.data(), -1, 0);
            if (code == 0)
                code = ZNImageWrite2(targetImage, ZNRectMake(to.x, to.y + y, width, 1), 0, -1, row.data(), -1, 0);
        }
        ZNImageRelease(fitted);
    }
    if (code != 0)
        return ZN_LOG_FAILURE(code);
    if (mRunInfo && mRunInfo->returnsMask() && mask) {
        ZNImageRef maskFitted = nullptr;
        code = ZNImageCreateNormalizedCopy(mask, ZNImageGetDepth(targetImage), 0, &maskFitted);
        if (code == 0)
            code = ZNLayerCreateLayerMask2(target, maskFitted);
        if (maskFitted)
            ZNImageRelease(maskFitted);
        if (code != 0)
            return ZN_LOG_FAILURE(code);
    }
    if (newLayer && !layerName.isEmpty()) {
        CFStringRef name = ZNCFStringCreateFromQString(layerName);
        ZNLayerSetName(target, name);
        CFRelease(name);
    }
    CFArrayRef channels = ZNLayerGetChannels(target);
    for (CFIndex i = 0; channels && i < CFArrayGetCount(channels); ++i)
        ZNChannelSetDirty(static_cast<ZNChannelRef>(const_cast<void *>(CFArrayGetValueAtIndex(channels, i))), true);
    if (ZNMaskRef layerMask = ZNLayerGetLayerMask(target)) {
        CFArrayRef maskChannels = ZNMaskGetChannels(layerMask);
        for (CFIndex i = 0; mask && maskChannels && i < CFArrayGetCount(maskChannels); ++i)
            ZNChannelSetDirty(static_cast<ZNChannelRef>(const_cast<void *>(CFArrayGetValueAtIndex(maskChannels, i))), true);
    }
    return 0;
}

int ELProxyMgr::applyEdits(const ELPluginDeactivateInfo &info, ZNDocRef hostDoc, bool newLayer)
{
    auto *docCtrlr = dynamic_cast<PCStackDocCtrlr *>(info.documentController());
    if (!docCtrlr || !hostDoc)
        return ZN_LOG_FAILURE(kErrMissing);
    const bool rendering = isAffinityHost() || isPaintShopHost();
    if (!rendering) {
        // The noise reduction the user set up gets its full result first.
        PCStackConfig config;
        const int result = docCtrlr->applyDenoiseAI(&config);
        if (result != 0)
            return ZN_LOG_FAILURE(result);
    }
    PCStackDocCtrlr *copy = nullptr;
    int result = docCtrlr->createCopyPC(&copy);
    if (result != 0)
        return ZN_LOG_FAILURE(result);
    ZNCoreImage *image = nullptr;
    if (rendering || isApplePhotosHost()) {
        result = copy->createImage(ZNCoreStackCreateImageParams(QStringLiteral("createONIMage100")), &image);
    } else {
        result = copy->createImageForLayers(ZNCoreStackCreateImageParams(QStringLiteral("PhotoShop")),
                                            {copy->targetLayerIndex()}, &image);
    }
    ZNColorProfileRef profile = createRenderProfile(ZNDocGetColorProfile(hostDoc));
    ZNImageRef pixels = nullptr;
    if (result == 0)
        result = ZNCorePixelCreator::sharedInstance()->createRenderedImageSync(image, 2, 0, profile, nullptr, &pixels);
    if (image)
        image->Release();
    if (profile)
        ZNColorProfileRelease(profile);
    copy->Release();
    if (result == 0) {
        QString name;
        if (newLayer && !rendering) {
            if (mServices.productLayerName) {
                name = mServices.productLayerName(mCurrentPluginID.toStdString());
            } else {
                CFStringRef product = mRunInfo->productDisplayName();
                name = ZNCFStringToQString(product);
                if (product)
                    CFRelease(product);
            }
        }
        result = putResultIntoTargetLayer(hostDoc, pixels, nullptr, newLayer && !rendering, name);
    }
    if (pixels)
        ZNImageRelease(pixels);
    return ZN_LOG_FAILURE(result);
}

// ---------------------------------------------------------------------------
// Helpers

int ELProxyMgr::showMessage(const MessageBox &box)
{
    if (mShowMessage)
        return mShowMessage(box);
    QWidget *parent = mServices.mainWidget ? mServices.mainWidget() : QApplication::activeWindow();
    QMessageBox message(box.critical ? QMessageBox::Critical : QMessageBox::Information, box.title, box.text,
                        QMessageBox::StandardButtons(box.buttons), parent);
    message.setInformativeText(box.informativeText);
    return message.exec();
}

QString ELProxyMgr::presetExtension(int productType) const
{
    if (mServices.presetExtension)
        return mServices.presetExtension(productType);
    CRunInfo probe;
    probe.productType = productType;
    ZNProductRef product = probe.product();
    return product ? ZNCFStringToQString(ZNProductGetPresetExt(product)) : QString();
}

QString ELProxyMgr::recentlyUsedFile(int productType, const QString &fileName) const
{
    if (mServices.recentlyUsedFile)
        return mServices.recentlyUsedFile(productType, fileName);
    CRunInfo probe;
    probe.productType = productType;
    ZNProductRef product = probe.product();
    if (!product)
        return {};
    CFStringRef category = ZNCFStringCreateFromQString(tr("Recently Used"));
    CFStringRef name = ZNCFStringCreateFromQString(fileName);
    CFURLRef url = nullptr;
    QString path;
    if (ZNProductGetSupportFileUrlCopy(product, 1, 3, category, name, false, &url) == 0 && url) {
        CFStringRef text = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
        path = ZNCFStringToQString(text);
        if (text)
            CFRelease(text);
        CFRelease(url);
    }
    CFRelease(category);
    CFRelease(name);
    return QFileInfo(path).isFile() ? path : QString();
}

bool ELProxyMgr::setting(const char *key, bool fallback) const
{
    return mServices.boolSetting ? mServices.boolSetting(key, fallback) : fallback;
}

void ELProxyMgr::removeFile(QString &path)
{
    if (path.isEmpty())
        return;
    if (QFileInfo::exists(path) && !QFile::remove(path))
        ZNLogUTF8("Host round trip: could not delete \"%s\"\n", path.toUtf8().constData());
    path.clear();
}

QByteArray ELProxyMgr::writeCombinedArchive(const QByteArray &info, const QByteArray &extended)
{
    if (extended.isEmpty())
        return info;
    QByteArray out("combined");
    for (const QByteArray *block : {&info, &extended}) {
        char length[8];
        qToLittleEndian<quint64>(quint64(block->size()), length);
        out.append(length, 8);
        out.append(*block);
    }
    return out;
}

bool ELProxyMgr::readCombinedArchive(const QByteArray &data, QByteArray *outInfo, QByteArray *outExtended)
{
    outInfo->clear();
    outExtended->clear();
    if (data.startsWith("combined")) {
        qsizetype at = 8;
        for (QByteArray *block : {outInfo, outExtended}) {
            if (data.size() - at < 8)
                return false;
            const quint64 length = qFromLittleEndian<quint64>(data.constData() + at);
            at += 8;
            // Checked against what remains, never added to the position
            // first (a huge length must not wrap).
            if (length > quint64(data.size() - at))
                return false;
            *block = data.mid(at, qsizetype(length));
            at += qsizetype(length);
        }
    }
    if (outInfo->isEmpty())
        *outInfo = data;
    return true;
}

// ---------------------------------------------------------------------------
// Queries

void ELProxyMgr::beginRun(const QString &hostCode)
{
    mHostCode = hostCode;
    mRunning = true;
}

void ELProxyMgr::endRun()
{
    mHostCode.clear();
    mRunning = false;
}

bool ELProxyMgr::isCurrentRunFromPhotos() const
{
    return (mRunning && mHostCode == QLatin1String(kHostCodePhotos)) || isApplePhotosHost();
}

bool ELProxyMgr::isSmartObject() const
{
    return mRunInfo && mRunInfo->isSmartObject;
}

int ELProxyMgr::hostSupportsResize() const
{
    return mRunInfo ? mRunInfo->hostSupportsResize : 1;
}

int32_t ELProxyMgr::hostId() const
{
    return mRunInfo ? mRunInfo->hostID : 0;
}

bool ELProxyMgr::hasScriptingParams() const
{
    return mRunInfo && mRunInfo->scriptingParams();
}

bool ELProxyMgr::isStartedByHost() const
{
    const int kind = mServices.hostKind ? mServices.hostKind() : 0;
    return kind != 0 && kind != 7;
}
