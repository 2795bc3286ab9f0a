// How the edit module brings photos in and takes them out again: the run's
// document or photos at activation, one photo at a time from the
// filmstrip (its preview at once, the full load in the background), the
// ready message of a load, making a loaded document the one on show, and
// closing it when the selection has not been a photo for a while.

#include "edit/module/PCPlugin.h"

#include "browse/views/BRDetailViewCache.h"
#include "browse/views/ELImageDataProvider.h"
#include "edit/controller/PCController.h"
#include "edit/documents/PCDocItem.h"
#include "edit/emitter/PCEmitter.h"
#include "edit/loading/PCDocLoader.h"
#include "edit/module/PCDebugOptions.h"
#include "edit/module/PCPluginSupport.h"
#include "platform/core/CBaseCore.h"
#include "platform/core/IZNPreferences.h"
#include "platform/core/ZNImage.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNPreferenceKeys.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/document/ZNDoc.h"
#include "platform/qtcore/IZNHostConfig.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNPhotoLocationFactory.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackDocBuilder.h"
#include "platform/qtcore/services/ZNCoreStackLayer.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/stack/ZNCoreStackRefs.h"
#include "platform/toolbox/ZNAnalyticsFeatures.h"
#include "platform/tyl/TYLFilmstrip.h"
#include "platform/tyl/TYLHost.h"
#include "platform/tyl/TYLRunInfo.h"
#include "platform/tyl/TYLRunInfoPhoto.h"
#include "platform/widgets/VemoMessageBox.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/widgets/ZNCoreView.h"
#include "platform/widgets/ZNCoreViewController.h"
#include "platform/widgets/ZNCoreViewControllerNav.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QThread>
#include <QtWidgets/QWidget>

#include <algorithm>

namespace {

using namespace pcplugin;

constexpr int kErrRemoteNotReady = 1059;
// The detail-view cache's entry of a whole edited document.
constexpr int kCacheEntryDocument = 5;
// The tag the editor gives the documents it stores there.
constexpr int32_t kCacheStateEditor = 1;
// A catalog key whose photo may still be remote.
constexpr int kKeyKindCatalog = 2;

} // namespace

// ---------------------------------------------------------------------------
// The run's content

int PCPlugin::openDocument(TYLRunInfo &runInfo)
{
    if (!runInfo.nativeDocPhoto)
        return logFailure(kErrMissing, __LINE__);

    mDocName.clear();
    mDocPath.clear();
    mDocKey = ZNExploreKey();
    ZNDocRef doc = runInfo.nativeDocPhoto;
    if (CFURLRef url = ZNDocGetPath(doc)) {
        CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
        mDocPath = ZNCFStringToQString(path);
        if (path)
            CFRelease(path);
    }
    mDocName = ZNCFStringToQString(ZNDocGetName(doc));
    if (mDocName.isEmpty())
        mDocName = QFileInfo(mDocPath).fileName();
    if (mDocName.isEmpty())
        mDocName = tr("Untitled");
    if (mDocPath.isEmpty())
        mDocPath = mDocName;
    ZNPhotoLocation *location = nullptr;
    if (ZNPhotoLocationFactory::initialize(ZNQtPath(mDocPath), location) == 0 && location) {
        mDocKey = location->exploreKey();
        location->release();
    }

    if (const int result = loadNativeDoc(doc, mDocKey, runInfo))
        return logFailure(result, __LINE__);
    if (const int result = mPCController->activate(host(), &runInfo, mDisplayUI,
                                                   dynamic_cast<PCStackDocCtrlr *>(mDocCtrlr), false))
        return logFailure(result, __LINE__);
    onDocLoaded(ZNCoreStackPath::fromString(runInfo.stackPath));
    mPCController->refreshAfterOpen();
    if (!runInfo.quiet)
        emit mPCController->emitter()->selectPanAndZoomTool();
    return 0;
}

int PCPlugin::loadNativeDoc(ZNDocRef doc, const ZNExploreKey &key, TYLRunInfo &runInfo)
{
    // The loader goes through the event loop (it may still be finishing a
    // queued call when its caller is done).
    auto *loader = new PCDocLoader;
    loader->setHostConfig(mHostConfig);
    QList<PCDocLoadInfoRef> infos;
    const auto finish = [&](int code) {
        loader->deleteLater();
        return code;
    };

    // A run's preset reaches this framework as named values, without a
    // settings archive to hand the loader.
    CFDataRef settings = nullptr;
    const bool hushline = mHostConfig && mHostConfig->productIsHushline();
    int result = loader->addDoc(doc, settings, runInfo.loadMode, true, true, hushline);
    if (result == kErrCancelled)
        return finish(kErrCancelled);
    if (result != 0)
        return finish(logFailure(result, __LINE__));

    TYLHost *h = host();
    const bool lensCorrection =
        mRunSettings && mRunSettings->value(QStringLiteral("ApplyLensCorrectionToRaw"), false).toBool();
    result = loader->loadWithProgress(h ? h->mainWindow() : nullptr, lensCorrection, infos);
    if (result == kErrCancelled || loader->wasCancelled())
        return finish(kErrCancelled);
    if (result != 0)
        return finish(logFailure(result, __LINE__));
    if (infos.isEmpty())
        return finish(logFailure(kErrNoDocument, __LINE__));

    const PCDocLoadInfoRef &first = infos.first();
    for (const int code : {first->loadResult, first->buildResult}) {
        if (code != 0)
            return finish(logFailure(code, __LINE__));
    }
    PCStackDocCtrlr *loaded = first->docCtrlr();
    if (!loaded || loaded->numLayers() < 1)
        return finish(logFailure(kErrMissing, __LINE__));
    loaded->layerAtIndex(0)->setName(mDocName);
    loaded->setDocPath(mDocPath);
    loaded->setDocKey(key);
    for (ZNCoreViewController *view : {coreViewController(), navigatorViewController()}) {
        if (view)
            view->setDataProvider(loaded, false);
    }
    setDocCtrlr(loaded);
    return finish(0);
}

int PCPlugin::openPhotos(TYLRunInfo &runInfo)
{
    // Photos to open come before photos to add as layers.
    QList<TYLRunInfoPhoto> photos = runInfo.photos;
    std::stable_sort(photos.begin(), photos.end(), [](const TYLRunInfoPhoto &a, const TYLRunInfoPhoto &b) {
        return !a.secondFlag() && b.secondFlag();
    });

    mDocMgr->cancelLoads();
    mPendingLoads = 0;
    bool shown = false;
    for (const TYLRunInfoPhoto &photo : std::as_const(photos)) {
        const bool addAsLayer = photo.secondFlag();
        if (!addAsLayer && shown)
            continue;   // one photo is on show; the editor edits one document
        const int result = loadDoc(photo.location(), runInfo, !addAsLayer, addAsLayer);
        if (result != 0)
            return logFailure(result, __LINE__);
        shown = shown || !addAsLayer;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// One photo

int PCPlugin::loadDoc(ZNPhotoLocation *location, TYLRunInfo &runInfo, bool showNow, bool addAsLayer)
{
    if (!location)
        return logFailure(kErrMissing, __LINE__);
    const ZNExploreKey key = location->exploreKey();
    ZNRef<PCDocItem> item(mDocMgr->itemForKey(key));
    // The photo is on show or on its way already.
    if (key.isValid() && key == mCurrentKey)
        return 0;

    struct LoadEnd {
        PCPlugin *plugin;
        ~LoadEnd() { plugin->mLoadState = 0; }
    } loadEnd{this};

    TYLHost *h = host();
    if (h)
        h->trackFeature(feature(kZNAnalyticsEditStartLoadDoc));
    if (mDocCtrlr)
        mPCController->resetToolMode();

    if (!item) {
        PCDocItem *opened = nullptr;
        if (const int result = mDocMgr->openDoc(location, &opened)) {
            // The selected photo cannot be read at all: it is shown as
            // unavailable rather than leaving another photo on screen.
            if (result != kErrCancelled && !addAsLayer) {
                logFailure(showLoadError(key, result), __LINE__);
                mCurrentKey = key;
            }
            return logFailure(result, __LINE__);
        }
        item = ZNRef<PCDocItem>(opened);
    }
    item->setAddAsLayer(addAsLayer);
    item->setStackPath(ZNCoreStackPath::fromString(runInfo.stackPath));

    ZNRef<ZNCoreStackDocCtrlr> cachedCtrlr;
    bool cachedIsDocument = false;
    if (!addAsLayer) {
        ZNRef<ZNCoreViewDataProvider> provider;
        if (runInfo.runMode != 2) {
            BRDetailViewCache *cache = BRDetailViewCache::sharedInstance();
            int32_t type = 0;
            if (cache->entryType(key, type)) {
                ZNDocRef cachedDoc = nullptr;
                ZNCoreStackDocCtrlr *ctrlr = nullptr;
                bool burned = false;
                bool actualPixels = false;
                int32_t serial = 0;
                int32_t userValue = 0;
                if (cache->findContents(key, cachedDoc, burned, serial, ctrlr, actualPixels, userValue)) {
                    cachedCtrlr = ZNRef<ZNCoreStackDocCtrlr>(ctrlr);
                    // A whole edited document the editor stored itself.
                    cachedIsDocument = type == kCacheEntryDocument && cache->entryState(key) != 0 && ctrlr;
                    if (cachedIsDocument) {
                        item->setDoc(cachedDoc);
                        item->setDocCtrlr(ctrlr);
                    }
                    if (ctrlr)
                        provider = ZNRef<ZNCoreViewDataProvider>::retain(ctrlr);
                }
                ZNDocRelease(cachedDoc);
            }
            ZNCoreViewController *view = coreViewController();
            if (!provider && view) {
                auto *shown = dynamic_cast<ELImageDataProvider *>(view->dataProvider());
                if (shown && shown->key == key)
                    provider = ZNRef<ZNCoreViewDataProvider>::retain(shown);
            }
            if (!provider) {
                ELImageDataProvider *made = nullptr;
                if (const int result = item->createImageDataProvider(&made))
                    return logFailure(result, __LINE__);
                if (made)
                    made->key = key;
                provider = ZNRef<ZNCoreViewDataProvider>(made);
            }
        }
        if (ZNCoreViewController *view = coreViewController()) {
            view->setDataProvider(provider.get(), false);
            view->setNeedsImage();
        }
        mCurrentKey = key;
    }

    if (showNow) {
        if (const int result = item->buildDocCtrlr()) {
            logFailure(showLoadError(key, result), __LINE__);
            return logFailure(result, __LINE__);
        }
        PCStackDocCtrlr *interim = item->proxyDocCtrlr();
        if (cachedIsDocument) {
            if (auto *cached = dynamic_cast<PCStackDocCtrlr *>(cachedCtrlr.get())) {
                item->setProxyDocCtrlr(cached);
                interim = cached;
            }
        }
        ZNReplaceReference(mInterimCtrlr, interim);
        if (const int result = mPCController->activate(h, &runInfo, true, mInterimCtrlr, false))
            return logFailure(result, __LINE__);
    }

    mPCController->setDocumentLoading(true);
    const int queued = mDocMgr->loadDoc(item.get(), !addAsLayer);
    if (queued == 0)
        ++mPendingLoads;
    else
        logFailure(queued, __LINE__);
    return 0;
}

int PCPlugin::openDoc2(ZNPhotoLocation *location, TYLRunInfo &runInfo)
{
    if (mPCController->isEditSingleImage() || !location)
        return 0;
    const ZNExploreKey key = location->exploreKey();
    const bool editable = key.kind == kKeyKindCatalog || ZNExploreService::isKeyPhotoType(key) ||
                          ZNExploreService::isKeyVersionType(key);
    if (editable) {
        mPCController->hideNoPhotoLabel();
        if (!mDocMgr->hasCatalogGuid(key))
            return 0;
        const int result = loadDoc(location, runInfo, false, false);
        return result == kErrCancelled ? result : logFailure(result, __LINE__);
    }
    // Something that is not a photo is selected: the photo on show goes
    // when the selection stays that way.
    if (mDocKey.isValid()) {
        mOpenRequestTime = now();
        mOpenDocTimer.start();
    }
    return 0;
}

// ---------------------------------------------------------------------------
// A load has ended

void PCPlugin::onDocReady(PCDocMsg inMsg)
{
    ZNRef<PCDocItem> item(mDocMgr->itemForKey(inMsg.key));
    mLoadState = inMsg.result;

    if (inMsg.result != 0)
        logFailure(showLoadError(inMsg.key, inMsg.result), __LINE__);
    if (!item) {
        logFailure(kErrMissing, __LINE__);
    } else if (!item->docCtrlr()) {
        // Nothing was loaded; the error, if any, is on show.
    } else if (item->isAddAsLayer()) {
        logFailure(addAsLayers(item.get()), __LINE__);
    } else if (inMsg.key == mCurrentKey) {
        // A photo whose load ended after the user moved on stays in the
        // manager for a later selection.
        item->setLoadStage(0);
        QWidget *parent = host() ? host()->mainWindow() : nullptr;
        if (item->hasNewerEdits())
            VemoMessageBox::warning(parent, tr("Newer Edits Found"),
                                    tr("This photo has been edited with another version of an Corvel application and "
                                       "has settings that are not compatible with this version. You will see the "
                                       "results of your last edit with a compatible version."),
                                    VemoMessageBox::Ok);
        if (item->hasSettingsProblem())
            VemoMessageBox::warning(parent, tr("Photo Settings"),
                                    tr("There is a problem with the photo settings for this photo. They have been "
                                       "reset."),
                                    VemoMessageBox::Ok);
        int result = 0;
        if (item->proxyDocCtrlr()) {
            if (TYLHost *h = host())
                h->trackFeature(feature(kZNAnalyticsEditProxyDocLoaded));
            result = finishDocReadyFastSwitch(item.get());
        } else {
            if (TYLHost *h = host())
                h->trackFeature(feature(kZNAnalyticsEditDocLoaded));
            releaseInterimCtrlr(false);
            result = finishDocReadyNormal(item.get());
        }
        if (result == 0) {
            auto *loaded = dynamic_cast<PCStackDocCtrlr *>(mDocCtrlr);
            if (inMsg.resetSettings && loaded)
                loaded->resetAll();
            rememberOpened(item.get());
            onDocLoaded(item->stackPath());
        } else {
            logFailure(result, __LINE__);
        }
    }

    if (mPendingLoads > 0)
        --mPendingLoads;
    mPCController->setDocumentLoading(false);
    if (item) {
        const qint64 elapsed = inMsg.loadStart.isValid() ? inMsg.loadStart.msecsTo(QDateTime::currentDateTime()) : 0;
        ZNLog("Edit %s Load Time: %lld\n", item->path().fileName().toUtf8().constData(),
              static_cast<long long>(elapsed));
    }
}

// The recent photos and the last opened path follow what the user opened.
void PCPlugin::rememberOpened(PCDocItem *item)
{
    if (item->path().isEmpty() || mRunMode != 1)
        return;
    TYLHost *h = host();
    IZNPreferences *preferences = h ? h->preferences() : nullptr;
    if (!preferences)
        return;
    preferences->setExploreKeyValue(QString::fromLatin1(ZNPreferenceKeys::kRecentList2), item->key());
    preferences->setStringValue(QString::fromLatin1(ZNPreferenceKeys::kLastOpenPath), item->path().toString());
}

int PCPlugin::finishDocReadyNormal(PCDocItem *item)
{
    const int saved = saveActiveDoc();
    if (saved == kErrCancelled) {
        mPCController->setSelectionToCurrent();
        return kErrCancelled;
    }
    if (saved != 0)
        return logFailure(saved, __LINE__);
    return logFailure(setupDoc(item), __LINE__);
}

int PCPlugin::finishDocReadyFastSwitch(PCDocItem *item)
{
    const int result = setupDoc(item);
    if (result != 0)
        return logFailure(result, __LINE__);
    item->setProxyDocCtrlr(nullptr);
    releaseInterimCtrlr(false);
    mPCController->updateNavInfo();
    return 0;
}

int PCPlugin::setupDoc(PCDocItem *inDocItem)
{
    if (!inDocItem || !inDocItem->docCtrlr())
        return logFailure(kErrNotLoaded, __LINE__);
    mUpdatePresetsTimer.stop();
    ZNCoreViewController *view = coreViewController();
    const double zoom = view ? view->viewMag() : 0.0;
    const QPointF centre = view ? view->viewROI().center() : QPointF();

    BRDetailViewCache *cache = BRDetailViewCache::sharedInstance();
    if (mDocKey.isValid())
        cache->storePurgeable(mDocKey, true);

    if (!inDocItem->proxyDocCtrlr()) {
        const int closed = mInterimCtrlr ? releaseInterimCtrlr(true) : closeDocCtrlr(mDocCtrlr, mDocKey);
        if (closed != 0)
            return logFailure(closed, __LINE__);
        setDocCtrlr(nullptr);
    }

    TYLHost *h = host();
    if (IZNPreferences *preferences = h ? h->preferences() : nullptr)
        preferences->setIntValue(QString::fromLatin1(ZNPreferenceKeys::kLastPreviewZoom), uint32_t(zoom * 100.0));
    setDocCtrlr(inDocItem->docCtrlr());
    mDocName = mDocCtrlr->docName();
    mDocPath = mDocCtrlr->docPath();
    mDocKey = mDocCtrlr->docKey();
    if (!mDocKey.isValid())
        mDocKey = inDocItem->key();

    auto *loaded = dynamic_cast<PCStackDocCtrlr *>(mDocCtrlr);
    if (inDocItem->proxyDocCtrlr()) {
        if (const int result = mPCController->reload(inDocItem->lrMigrated()))
            return logFailure(result, __LINE__);
    } else {
        TYLRunInfo *runInfo = currentRunInfo();
        if (const int result = mPCController->activate(h, runInfo, mDisplayUI, loaded, true))
            return logFailure(result, __LINE__);
    }

    for (ZNCoreViewController *each : {coreViewController(), navigatorViewController()}) {
        if (!each)
            continue;
        each->setDataProvider(mDocCtrlr, false);
        each->activate();
    }
    // The new photo is shown as closely as the last one was.
    if (view && zoom != 0.0) {
        view->setViewCenterRI(centre);
        view->zoomToMag(zoom, false);
    }
    for (ZNCoreViewController *each : {coreViewController(), navigatorViewController()}) {
        if (each)
            each->setNeedsImage();
    }

    if (pcDebugOptions().saveToCache) {
        cache->addContents(mDocKey, inDocItem->doc(), false, kCacheEntryDocument, 0, mDocCtrlr, true, false, 0,
                           kCacheStateEditor);
        cache->storePurgeable(mDocKey, false);
    }
    mPCController->refreshAfterOpen();
    return 0;
}

int PCPlugin::onDocLoaded(const ZNCoreStackPath &path)
{
    if (mDocCtrlr)
        requestDocPreview();
    // The filmstrip (and the second window) ask again whenever they show.
    TYLHost *h = host();
    const auto request = [this](bool shown) {
        if (shown)
            requestDocPreview();
    };
    if (TYLFilmstrip *filmstrip = h ? h->filmstrip() : nullptr)
        filmstrip->setVisibilityCallback(request);
    if (h)
        h->setSecondaryWindowCallback(request);
    mPCController->onDocReady(path);
    PCDeferredJobMgr::sharedInstance()->addListener(mDocCtrlr, this);
    PCDeferredJobMgr::sharedInstance()->addListener(this, this);
    return 0;
}

int PCPlugin::addAsLayers(PCDocItem *item)
{
    if (!item->doc())
        return logFailure(kErrNoDocument, __LINE__);
    ZNCoreStackBuilderParams params;
    params.maxCPUs = QThread::idealThreadCount();
    ZNCoreStackDocCtrlr *made = nullptr;
    if (const int result = ZNCoreStackDocBuilder::makeDocCtrlr(item->doc(), item->settingsData(), params, nullptr, &made))
        return logFailure(result, __LINE__);
    if (!made)
        return 0;
    ZNRef<ZNCoreStackDocCtrlr> other(made);
    const CFIndex layers = ZNDocGetLayerCount(item->doc());
    const QString name = layers < 2 && item->location() ? item->location()->name() : QString();
    const int result = mPCController->insertLayersFromDocument(other.get(), name);
    return result == kErrCancelled ? result : logFailure(result, __LINE__);
}

// ---------------------------------------------------------------------------
// The document on show

void PCPlugin::setDocCtrlr(ZNCoreStackDocCtrlr *doc)
{
    if (doc == mDocCtrlr)
        return;
    PCDeferredJobMgr::sharedInstance()->removeListener(mDocCtrlr, this);
    PCDeferredJobMgr::sharedInstance()->removeListener(this, this);
    ZNReplaceReference(mDocCtrlr, doc);
}

int PCPlugin::closeDocCtrlr(ZNCoreStackDocCtrlr *doc, const ZNExploreKey &key)
{
    if (!doc)
        return 0;
    TYLHost *h = host();
    if (h)
        h->trackFeature(feature(kZNAnalyticsEditDocClosed));
    mUndoStack.clear();
    const int result = mPCController->deactivate(true);
    if (result != 0 && result != kErrCancelled)
        logFailure(result, __LINE__);
    if (mSuiteRun && key.isValid() && h && h->filmstrip())
        h->filmstrip()->reprocessPreview(key);
    mCurrentKey = ZNExploreKey();
    return result;
}

int PCPlugin::releaseInterimCtrlr(bool close)
{
    if (close && mInterimCtrlr) {
        const int result = closeDocCtrlr(mInterimCtrlr, mInterimCtrlr->docKey());
        if (result != 0)
            return logFailure(result, __LINE__);
    }
    ZNReplaceReference(mInterimCtrlr, static_cast<PCStackDocCtrlr *>(nullptr));
    return 0;
}

int PCPlugin::saveActiveDoc()
{
    if (!mDocCtrlr)
        return 0;
    const ZNExploreKey key = mDocCtrlr->docKey().isValid() ? mDocCtrlr->docKey() : mDocKey;
    const bool known = mDocMgr->hasCatalogGuid(key);
    stopTimers();
    mPCController->resetToolMode();
    if (known) {
        const int result = mPCController->saveForClose(true);
        if (result != 0)
            return logFailure(result, __LINE__);
        // The save holds the edit now; a backup it was recovered from goes.
        mDocMgr->documentSaved(key);
    }
    return 0;
}

int PCPlugin::showLoadError(const ZNExploreKey &key, int code)
{
    ZNImageRef image = PCDocItem::unavailableImage();
    if (!image)
        return logFailure(kErrMissing, __LINE__);
    if (key.kind == kKeyKindCatalog && code == kErrRemoteNotReady) {
        QWidget *parent = host() ? host()->mainWindow() : nullptr;
        VemoMessageBox::critical(parent, tr("Photo Not Avilable"),
                                 tr("This photo is not yet available for editing."), VemoMessageBox::Ok);
        if (TYLHost *h = host())
            h->switchToPluginSlot(QString::fromLatin1(ZNNDService::kZNTYLPluginIDBrowse));
    }
    auto *provider = new ELImageDataProvider;
    int result = provider->setImage(image);
    if (result == 0) {
        provider->key = key;
        provider->setImageRect(ZNImageGetBounds(image));
        if (ZNCoreViewController *view = coreViewController()) {
            view->setDataProvider(provider, false);
            view->setNeedsImage();
        }
    }
    provider->Release();
    ZNImageRelease(image);
    return result == kErrCancelled ? result : logFailure(result, __LINE__);
}

// ---------------------------------------------------------------------------
// A selection that is not a photo

void PCPlugin::onOpenDocTimeout()
{
    if (mOpenRequestTime.msecsTo(now()) < kOpenDocCloseDelay) {
        mOpenDocTimer.start();   // woken early: wait for the rest
        return;
    }
    mOpenDocTimer.stop();
    TYLHost *h = host();
    TYLFilmstrip *filmstrip = h ? h->filmstrip() : nullptr;
    const ZNExploreKey current = filmstrip ? filmstrip->mostSelectedKey() : ZNExploreKey();
    if (ZNExploreService::isKeyPhotoType(current) || ZNExploreService::isKeyVersionType(current) ||
        ZNExploreService::isKeyStackType(current))
        return;

    // The editor never keeps showing a document while the selection is not
    // a photo: a failed save is logged and the close goes on.
    logFailure(saveActiveDoc(), __LINE__);
    if (mInterimCtrlr)
        releaseInterimCtrlr(true);
    else
        closeDocCtrlr(mDocCtrlr, mDocKey);
    setDocCtrlr(nullptr);
    for (ZNCoreViewController *view : {coreViewController(), navigatorViewController()}) {
        if (!view)
            continue;
        view->clearDataProvider();
        view->clearViewContents();
    }
    mDocMgr->cancelLoads();
    mDocMgr->closeAll();
    mDocKey = ZNExploreKey();
    mDocPath.clear();
    mDocName.clear();
    mLoadState = -1;
    mPCController->showNoPhotoLabel(ZNExploreKey());
}

QDateTime PCPlugin::now() const
{
    return mClock ? mClock() : QDateTime::currentDateTime();
}

// The filmstrip's picture of the document on show follows its edits.
int PCPlugin::requestDocPreview()
{
    if (!pcDebugOptions().filmstripThumbnail || !mDocCtrlr)
        return 0;
    TYLHost *h = host();
    const ZNExploreKey key = mDocCtrlr->docKey().isValid() ? mDocCtrlr->docKey() : mDocKey;
    if (TYLFilmstrip *filmstrip = h ? h->filmstrip() : nullptr; filmstrip && key.isValid())
        filmstrip->reprocessPreview(key);
    return 0;
}
