#include "edit/loading/ELStackDocBuilder.h"

#include "batch/photobuilder/ELPhotoBuilder.h"
#include "platform/core/ZNLog.h"
#include "platform/document/ZNDoc.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNPhotoLocationFactory.h"
#include "platform/qtcore/services/ZNCoreStackDocCtrlr.h"
#include "platform/qtcore/services/ZNNDPresetWrapper.h"
#include "platform/qtcore/services/ZNPerfMark.h"
#include "platform/qtcore/services/types/ZNExploreMetadataProperties.h"

#include <QtCore/QThread>

namespace {

constexpr int kErrCancelled = 1007;
constexpr int kErrMissing = 1026;
constexpr const char *kLogSource = "Source/Common/Plugin/Process/ELStackDocBuilder";

int logFailure(int code, int line)
{
    if (code != 0 && code != kErrCancelled)
        ZNLogEvent(code, kLogSource, line);
    return code;
}

struct ProgressRef {
    ZNProgressRef progress = nullptr;
    ~ProgressRef() { ZNProgressRelease(progress); }
};

} // namespace

ELStackDocBuilder::ELStackDocBuilder() = default;

ELStackDocBuilder::~ELStackDocBuilder()
{
    mSettingsType.clear();
    setMetaData(nullptr);
    setViewInfos(nullptr);
}

void ELStackDocBuilder::setMetaData(ZNExploreMetadataProperties *metadata)
{
    ZNReplaceReference(mMetaData, metadata);
}

void ELStackDocBuilder::setViewInfos(PCDocViewInfos *views)
{
    ZNReplaceReference(mViewInfos, views);
}

int ELStackDocBuilder::loadDocForKey(const ZNExploreKey &key, ZNCoreStackDocCtrlr *docCtrlr, int allowMigration)
{
    ZNPhotoLocation *location = nullptr;
    int result = ZNPhotoLocationFactory::initialize(key, location);
    if (result != 0 || !location)
        return logFailure(result != 0 ? result : kErrMissing, __LINE__);
    result = loadDoc(location, docCtrlr, allowMigration);
    location->release();
    return logFailure(result, __LINE__);
}

int ELStackDocBuilder::loadPhoto(ELPhotoBuilder &photoBuilder, ZNPhotoLocation *location)
{
    return photoBuilder.loadFromInfo(location);
}

// The photo builder's own progress: its decoding steps move the pixel part
// of the display progress, and the builder's cancel reaches it here.
int ELStackDocBuilder::loadPixelsProgressCB(ZNProgressRef progress, ZNProgressCmdType command, void *refCon)
{
    auto *self = static_cast<ELStackDocBuilder *>(refCon);
    if (self->isCancelled())
        ZNProgressSetCancel(progress, true);
    if (command == kZNProgressCmdUpdateStage && self->displayProgress()) {
        // The pixel part is the first of the display stage's two steps.
        const double fraction = ZNProgressGetFraction(progress);
        ZNProgressSetStageValue(self->displayProgress(), fraction >= 1.0 ? 1 : 0);
    }
    return 0;
}

int ELStackDocBuilder::loadDoc(ZNPhotoLocation *location, ZNCoreStackDocCtrlr *docCtrlr, int allowMigration)
{
    if (!location)
        return logFailure(kErrMissing, __LINE__);
    ZNPerfMark mark(0, true, "ZNCoreStackDocBuilder::loadDoc");
    ELPhotoBuilder photoBuilder;

    mPath = location->path();
    mKey = location->exploreKey();
    migratedSettings = false;
    beginDisplayProgress();

    // Only a layered Photoshop file has a merged composite to choose.
    if (mPath.isPhotoshop())
        photoBuilder.compositeOnly = compositeOnly;

    ProgressRef pixelProgress;
    if (mPixelProgress) {
        pixelProgress.progress = ZNProgressCreate();
        ZNProgressAddCB(pixelProgress.progress, &ELStackDocBuilder::loadPixelsProgressCB, this);
        photoBuilder.setProgress(pixelProgress.progress);
    } else {
        photoBuilder.setProgress(cancelProgress());
    }

    photoBuilder.threadCount = threadCount > 0 ? threadCount : QThread::idealThreadCount();
    photoBuilder.migrateFlag = allowMigration != 0;
    photoBuilder.useSandbox = mUseSandbox;
    photoBuilder.output16Bit = photoOutput16Bit;
    photoBuilder.loadMetadata = photoLoadMetadata;
    photoBuilder.applyLensCorrection = applyLensCorrection;
    photoBuilder.setPrefferedSettingsKey(QByteArray::fromStdString(mSettingsType));
    if (docCtrlr)
        photoBuilder.setDocCtrlr(docCtrlr);

    int result = loadPhoto(photoBuilder, location);
    logFailure(result, __LINE__);

    bool takeSettings = true;
    if (!photoBuilder.path().isEmpty())
        mPath = photoBuilder.path();
    if (result == 0) {
        completeLoadPixelsDisplayProgress();
        setDoc(photoBuilder.doc());
        // The migration configured the given controller already: keeping its
        // settings too would apply them a second time.
        if (docCtrlr && photoBuilder.migrated) {
            migratedSettings = true;
            takeSettings = false;
        }
    }

    if (isCancelled()) {
        // A cancel wins over whatever the photo builder answered.
        result = kErrCancelled;
        endDisplayProgress(false);
    } else if (result == 0) {
        if (takeSettings) {
            CFDataRef settings = nullptr;
            if (ZNNDPresetWrapper *found = photoBuilder.photoSettingsObject())
                settings = found->data();
            else if (ZNDocPhotoSettingsRef stored = ZNDocGetPhotoSettings(doc()))
                settings = ZNDocPhotoSettingsGetData(stored);
            setPhotoSettings(settings);
        }
    } else {
        endDisplayProgress(false);
    }

    setMetaData(photoBuilder.metadataProperties);
    mImplementation = photoBuilder.implementation;
    logLoadInfo(photoBuilder.path().fileName(), result);

    if (pixelProgress.progress)
        ZNProgressRemoveCB(pixelProgress.progress, &ELStackDocBuilder::loadPixelsProgressCB, this);
    return result;
}

void ELStackDocBuilder::logLoadInfo(const QString &fileName, int result) const
{
    const QByteArray name = fileName.toUtf8();
    ZNLogWithParams(3, "ELStackDocBuilder", result, "load '%s' (reader %d)", name.constData(), int(mImplementation));
}
