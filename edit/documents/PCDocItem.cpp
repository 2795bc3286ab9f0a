#include "edit/documents/PCDocItem.h"

#include "batch/photobuilder/ELPhotoBuilder.h"
#include "browse/views/ELImageDataProvider.h"
#include "edit/backup/PCBackupMgr.h"
#include "edit/module/PCDebugOptions.h"
#include "platform/core/ZNCoreRef.h"
#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/document/ZNDocURLPath.h"
#include "platform/document/ZNImageFormatOptions.h"
#include "platform/document/ZNImageFormatRead.h"
#include "platform/document/ZNLayer.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNPhotoLocationUtil.h"
#include "platform/qtcore/ZNQtImageUtils.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackLayer.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNPreviewSvc.h"
#include "platform/qtcore/services/types/ZNExploreBaseItem.h"
#include "platform/qtcore/services/types/ZNExploreMetadataProperties.h"
#include "platform/qtcore/services/types/ZNExplorePhoto.h"
#include "services/migration/ELLrMigrationCacheMgr.h"

#include <QtCore/QFileInfo>
#include <QtGui/QImage>

namespace {

constexpr int kErrMissing = 1026;
constexpr int kErrWrongKind = 1005;
constexpr int kErrNoMetadata = 1006;
constexpr int kErrNoImage = 1016;
constexpr int kErrCancelled = 1007;
constexpr const char *kLogSource = "Source/Common/Plugin/Process/PCDocItem";
// The catalog read of the record with its metadata.
constexpr int kReadWithMetadata = 16;
// A key of this kind names a reduced rendition whose original may not be
// on this computer.
constexpr int kKindSyncPreview = 2;
// The unavailable image, drawn when the resource is missing.
const QSize kUnavailableSize(800, 600);

int logFailure(int code, int line)
{
    return ZNLogFailure(code, kLogSource, line);
}

struct DocRef {
    ZNDocRef doc = nullptr;
    ~DocRef() { ZNDocRelease(doc); }
};

int addLayer(PCStackDocCtrlr *docCtrlr, const QString &name)
{
    ZNCoreStackLayer *layer = nullptr;
    if (const int result = docCtrlr->createLayer(name, &layer))
        return result;
    const int result = docCtrlr->insertLayer(layer, docCtrlr->numLayers());
    layer->Release();
    if (result == 0 && docCtrlr->targetLayerIndex() < 0)
        docCtrlr->setTargetLayer(0);
    return result;
}

} // namespace

PCDocItem::PCDocItem()
    : mBackupMgr(new PCBackupMgr)
{
}

PCDocItem::~PCDocItem()
{
    if (mPhoto)
        mPhoto->Release();
    if (mMetadata)
        mMetadata->Release();
    setPreviewImage(nullptr);
    setDoc(nullptr);
    setDocCtrlr(nullptr);
    setProxyDocCtrlr(nullptr);
    setSettingsData(nullptr);
    ZNPhotoLocationUtil::Release(mLocation);
    mBackupMgr->Release();
}

// ---------------------------------------------------------------------------
// Initialising

int PCDocItem::init(ZNExploreService *explore, ZNPhotoLocation *location)
{
    if (!explore || !location)
        return logFailure(kErrMissing, __LINE__);
    ZNPhotoLocationUtil::AddRef(location);
    ZNPhotoLocationUtil::Release(mLocation);
    mLocation = location;
    mKey = location->exploreKey();

    ZNExploreBaseItem *record = nullptr;
    if (const int result = explore->readCopy(mKey, kReadWithMetadata, record))
        return logFailure(result, __LINE__);
    ZNCoreRef<ZNExploreBaseItem> recordRef = ZNCoreRef<ZNExploreBaseItem>::adopt(record);
    ZNQtPath itemPath;
    if (const int result = explore->pathFromKey(mKey, itemPath, &mItemType))
        return logFailure(result, __LINE__);
    if (const int result = explore->makePhotoPath(mKey, 0, mPath))
        return logFailure(result, __LINE__);

    auto *photo = dynamic_cast<ZNExplorePhoto *>(record);
    if (!photo)
        return logFailure(kErrWrongKind, __LINE__);
    mGuid = photo->guid();
    ZNReplaceReference(mPhoto, photo);

    ZNExploreMetadataProperties *metadata = photo->metadataCopy();
    // The catalog reads no metadata of layered files, the editor's own
    // native documents among them; they open all the same, sized by their
    // preview.
    if (!metadata && layeredFile())
        metadata = new ZNExploreMetadataProperties;
    if (!metadata)
        return logFailure(kErrNoMetadata, __LINE__);
    if (mMetadata)
        mMetadata->Release();
    mMetadata = metadata;
    const QSize dimensions = metadata->dimensions();
    mWidth = dimensions.width();
    mHeight = dimensions.height();
    mOrientation = metadata->orientation() == 0 ? 1 : metadata->orientation();
    mMake = metadata->make();
    mModel = metadata->model();

    // A raw that the raw engine develops itself loads fast enough that its
    // quick preview can be small.
    mFastRaw = false;
    if (mPath.isRawPhoto() && !mPath.isCorvel()) {
        if (mPath.isDNG()) {
            CFURLRef url = ZNDocCreateURLForPath(mPath.path());
            bool isRaw = false;
            const int result = ZNImageFormatIsDNGRaw(url, &isRaw);
            if (url)
                CFRelease(url);
            if (result == 0)
                mFastRaw = isRaw;
            else
                logFailure(result, __LINE__);
        } else {
            CFStringRef make = ZNCFStringCreateFromQString(mMake);
            CFStringRef model = ZNCFStringCreateFromQString(mModel);
            bool tier1 = false;
            if (ZNImageFormatIsTier1(make, model, &tier1) == 0)
                mFastRaw = tier1;
            if (make)
                CFRelease(make);
            if (model)
                CFRelease(model);
        }
    }

    // Its own failures are logged where they happen; the photo opens
    // without a backup then.
    mBackupMgr->loadBackup(mPath, mGuid);
    return 0;
}

// ---------------------------------------------------------------------------
// Quick preview

void PCDocItem::setPreviewImage(ZNImageRef image)
{
    ZNReplaceHandle(mPreviewImage, image, ZNImageRetain, ZNImageRelease);
}

ZNImageRef PCDocItem::unavailableImage()
{
    QImage image(QStringLiteral(":/ZNWidgets/VemoImageUnavailable"));
    // Without the resource the same drawn placeholder as the grid's.
    if (image.isNull())
        image = ZNPreviewSvc::unavailableThumbnail(kUnavailableSize);
    return ZNQtImageUtils::createZNImageFromQImage(image);
}

int PCDocItem::loadBuilderPreviews(const QSize &size, ZNDocRef *outDoc)
{
    ELPhotoBuilder builder;
    builder.useSandbox = pcDebugOptions().useSandbox;
    return builder.loadPreviews(mKey, size, outDoc, nullptr, 0);
}

int PCDocItem::loadPreviewImage(ZNPreviewSvc *previews, const QColor &background)
{
    ZNImageRef image = nullptr;
    if (previews) {
        if (ZNPreviewSvcEntry *entry = previews->checkCacheCopy(mKey)) {
            QImage cached = entry->getThumbnailCopy();
            if (cached.isNull())
                cached = entry->getCompositeCopy();
            entry->Release();
            if (!cached.isNull())
                image = ZNQtImageUtils::createZNImageFromQImage(cached);
        }
    }

    if (!image) {
        const bool quick = mFastRaw || mPath.isJPG();
        const QSize requested = quick ? QSize(kQuickPreviewSide, kQuickPreviewSide) : QSize();
        DocRef loaded;
        if (loadBuilderPreviews(requested, &loaded.doc) != 0 || !loaded.doc) {
            image = unavailableImage();
        } else if (ZNImageRef best = ZNDocGetBestPreview(loaded.doc)) {
            image = ZNImageRetain(best);
        } else {
            // A document without any picture: the canvas colour, at the
            // size asked for.
            const QSize side = requested.isEmpty()
                                   ? QSize(ZNQtPhotoBuilder::kDefaultPreviewSide, ZNQtPhotoBuilder::kDefaultPreviewSide)
                                   : requested;
            int result = ZNImageCreateWithParams2(ZNRect{0, 0, side.width(), side.height()}, 16, 3,
                                                  kZNImageModelRGB, &image);
            if (result == 0)
                result = ZNImageFillColor(image, ZNColor(float(background.redF()), float(background.greenF()),
                                                         float(background.blueF())),
                                          0, -1);
            if (result != 0) {
                logFailure(result, __LINE__);
                ZNImageRelease(image);
                image = nullptr;
            }
        }
    }

    setPreviewImage(image);
    if (image)
        ZNImageRelease(image);
    return mPreviewImage ? 0 : logFailure(kErrNoImage, __LINE__);
}

int PCDocItem::createImageDataProvider(ELImageDataProvider **outProvider)
{
    if (!outProvider)
        return logFailure(kErrMissing, __LINE__);
    *outProvider = nullptr;
    if (!mPreviewImage)
        return 0;
    auto *provider = new ELImageDataProvider;
    if (const int result = provider->setImage(mPreviewImage)) {
        logFailure(result, __LINE__);
        provider->Release();
        return 0;
    }
    provider->key = mKey;
    // Our settings archives record no canvas of their own: with settings
    // the full size is still the photo's, unless the preview is larger
    // than that (a photo whose catalog size is stale or unknown).
    const ZNRect preview = ZNImageGetBounds(mPreviewImage);
    int width = mWidth;
    int height = mHeight;
    if (mSettingsData && (preview.width > width || preview.height > height)) {
        width = preview.width;
        height = preview.height;
    }
    if (width <= 0 || height <= 0) {
        width = preview.width;
        height = preview.height;
    }
    provider->setImageRect(ZNRect{0, 0, width, height});
    *outProvider = provider;
    return 0;
}

// ---------------------------------------------------------------------------
// Settings and backups

bool PCDocItem::settingsMatch(CFDataRef data, int expectedLayers)
{
    if (!data)
        return true;
    ZNCoreRef<PCStackDocCtrlr> trial = ZNCoreRef<PCStackDocCtrlr>::adopt(new PCStackDocCtrlr);
    if (trial->loadArchive(data) != 0)
        return false;
    return expectedLayers < 0 || trial->numLayers() == expectedLayers;
}

bool PCDocItem::hasBackup() const
{
    return mBackupMgr->hasBackup();
}

CFDataRef PCDocItem::backupData() const
{
    return mBackupMgr->backupSettings();
}

ZNQtPath PCDocItem::backupDocPath() const
{
    return mBackupMgr->docBackupPath();
}

void PCDocItem::discardBackup()
{
    mBackupInUse = false;
    mBackupMgr->removeBackup();
}

void PCDocItem::useBackup()
{
    mBackupInUse = mBackupMgr->hasBackup();
}

void PCDocItem::documentSaved()
{
    if (mBackupInUse)
        discardBackup();
}

void PCDocItem::fixDocPath()
{
    if (mDocCtrlr && mDocCtrlr->docPath().isEmpty() && mKey.isValid() && !mPath.isEmpty())
        mDocCtrlr->setDocPath(mPath.path());
}

void PCDocItem::setDoc(ZNDocRef doc)
{
    ZNReplaceHandle(mDoc, doc, ZNDocRetain, ZNDocRelease);
}

void PCDocItem::setDocCtrlr(ZNCoreStackDocCtrlr *docCtrlr)
{
    ZNReplaceReference(mDocCtrlr, docCtrlr);
}

void PCDocItem::setProxyDocCtrlr(PCStackDocCtrlr *docCtrlr)
{
    ZNReplaceReference(mProxyDocCtrlr, docCtrlr);
}

void PCDocItem::setSettingsData(CFDataRef data)
{
    if (data)
        CFRetain(data);
    if (mSettingsData)
        CFRelease(mSettingsData);
    mSettingsData = data;
}

// ---------------------------------------------------------------------------
// The proxy controller

bool PCDocItem::hasSettingsToMigrate() const
{
    ELLrMigrationCacheMgr *cache = ELLrMigrationCacheMgr::sharedInstance();
    if (!cache)
        return false;
    if (mLocation && mLocation->isVersion())
        return cache->containsPathString(mLocation->guid());
    return cache->containsPath(mPath);
}

int PCDocItem::openStructure(ZNDocRef *outDoc) const
{
    *outDoc = nullptr;
    ZNImageFormatOptionsRef options = ZNImageFormatOptionsCreate();
    ZNImageFormatOptionsSetPreviewTypes(options, kProbePreviewTypes);
    const int result = ZNImageFormatCreateDocFromFile(mPath.path(), nullptr, options, outDoc);
    ZNImageFormatOptionsRelease(options);
    return result;
}

int PCDocItem::probeLayers(int *outLayers, bool *outRead)
{
    *outLayers = 1;
    *outRead = false;
    if (!layeredFile()) {
        *outRead = true;
        return 0;
    }
    if (mKey.kind == kKindSyncPreview && !QFileInfo::exists(mPath.path()))
        return 0;
    DocRef doc;
    if (const int result = openStructure(&doc.doc))
        return logFailure(result, __LINE__);
    *outRead = true;
    const int layers = int(ZNDocGetLayerCount(doc.doc));
    if (!hasSettingsToMigrate() && layers > 0)
        *outLayers = layers;
    return 0;
}

int PCDocItem::buildLayersFromFile(PCStackDocCtrlr *docCtrlr)
{
    if (layeredFile()) {
        if (mKey.kind == kKindSyncPreview && !QFileInfo::exists(mPath.path()))
            return 0;
        DocRef doc;
        if (const int result = openStructure(&doc.doc))
            return logFailure(result, __LINE__);
        const int layers = int(ZNDocGetLayerCount(doc.doc));

        // A smart photo carries the settings of its whole stack.
        if (ZNDocGetSmartPhoto(doc.doc)) {
            if (CFDataRef settings = ZNDocPhotoSettingsGetData(ZNDocGetPhotoSettings(doc.doc))) {
                if (settingsMatch(settings, qMax(1, layers))) {
                    if (const int result = docCtrlr->loadArchive(settings))
                        return logFailure(result, __LINE__);
                    docCtrlr->setDocPath(mPath.path());
                    return 0;
                }
                mSettingsProblem = true;
            }
        }

        if (!hasSettingsToMigrate() && layers > 0) {
            for (int i = 0; i < layers; ++i) {
                ZNLayerRef docLayer = ZNDocGetLayerAtIndex(doc.doc, i);
                // Every layer is kept, named or not, so that the full load
                // finds as many layers as the file has.
                if (const int result = addLayer(docCtrlr, ZNCFStringToQString(ZNLayerGetName(docLayer))))
                    return logFailure(result, __LINE__);
                ZNCoreStackLayer *layer = docCtrlr->layerAtIndex(i);
                layer->setBlendMode(ZNCoreStackDocCtrlr::blendModeFromFourCC(ZNLayerGetBlend(docLayer)));
                layer->setOpacity(ZNLayerGetOpacity(docLayer) / 255.0);
                layer->setVisible(ZNLayerGetVisible(docLayer));
                CFArrayRef items = ZNLayerGetSmartItems(docLayer);
                if (items && CFArrayGetCount(items) > 0) {
                    if (CFDataRef archive = ZNLayerSmartItemGetData(CFArrayGetValueAtIndex(items, 0))) {
                        // A stack that does not load leaves the layer with
                        // the default one.
                        const int loaded = layer->stackCtrlr()->loadArchive(archive);
                        if (loaded != 0)
                            ZNLogWithParams(3, "PCDocItem", 0, "the stack of layer %d did not load (%d)", i, loaded);
                    }
                }
            }
            return 0;
        }
    }

    // One layer for the whole picture; a native document's is unnamed.
    const QString name = mPath.isZNPhoto() ? QString() : mPath.filename();
    if (const int result = addLayer(docCtrlr, name))
        return logFailure(result, __LINE__);
    return 0;
}

int PCDocItem::buildDocCtrlr()
{
    ZNCoreRef<PCStackDocCtrlr> docCtrlr = ZNCoreRef<PCStackDocCtrlr>::adopt(new PCStackDocCtrlr);
    docCtrlr->setDocName(mPhoto ? mPhoto->name() : mPath.filename());

    if (mSettingsData) {
        int layers = 1;
        bool read = false;
        if (const int result = probeLayers(&layers, &read))
            return result;
        if (read && !settingsMatch(mSettingsData, layers)) {
            mSettingsProblem = true;
            setSettingsData(nullptr);
        }
    }

    if (mSettingsData) {
        docCtrlr->setDocPath(mPath.path());
        docCtrlr->setDocKey(mKey);
        if (const int result = docCtrlr->loadArchive(mSettingsData))
            return logFailure(result, __LINE__);
        setProxyDocCtrlr(docCtrlr.get());
        return 0;
    }

    if (const int result = buildLayersFromFile(docCtrlr.get()))
        return result;
    docCtrlr->setDocPath(mPath.path());
    docCtrlr->setDocKey(mKey);
    setProxyDocCtrlr(docCtrlr.get());
    return 0;
}
