#include "edit/loading/PCDocLoadJob.h"

#include "platform/core/CBaseCore.h"
#include "edit/loading/ELStackDocBuilder.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProgress.h"
#include "platform/document/ZNMetaData.h"
#include "platform/qtcore/ZNConfig.h"
#include "platform/qtcore/services/ZNComponentMgr.h"
#include "platform/qtcore/services/ZNCoreStackDocCtrlr.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/types/ZNExploreMetadataProperties.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>

#include <atomic>

namespace {

constexpr int kErrCancelled = 1007;
constexpr const char *kLogSource = "Source/Common/Plugin/Process/PCDocLoadJob";
constexpr int kAssetSteps = 4;

std::atomic<bool> gLogPerformance{false};

int logFailure(int code, int line)
{
    return ZNLogFailure(code, kLogSource, line);
}

bool processModuleOption(const char *key)
{
    const ZNConfig *config = ZNConfig::sharedInstance();
    return config && config->valueBool(QStringLiteral("process_module"), QString::fromLatin1(key), false);
}

} // namespace

PCDocLoadJob::PCDocLoadJob()
    : created(QDateTime::currentDateTime())
{
    setName(QStringLiteral("PCDocLoadJob"));
}

PCDocLoadJob::~PCDocLoadJob()
{
    setDoc(nullptr);
    setDocCtrlr(nullptr);
    setProxyDocCtrlr(nullptr);
    setViewInfos(nullptr);
}

void PCDocLoadJob::setLogPerformance(bool on)
{
    gLogPerformance = on;
}

bool PCDocLoadJob::logPerformance()
{
    return gLogPerformance;
}

void PCDocLoadJob::setDoc(ZNDocRef doc)
{
    ZNReplaceHandle(mDoc, doc, ZNDocRetain, ZNDocRelease);
}

void PCDocLoadJob::setDocCtrlr(ZNCoreStackDocCtrlr *docCtrlr)
{
    ZNReplaceReference(mDocCtrlr, docCtrlr);
}

void PCDocLoadJob::setProxyDocCtrlr(ZNCoreStackDocCtrlr *docCtrlr)
{
    ZNReplaceReference(mProxyDocCtrlr, docCtrlr);
}

void PCDocLoadJob::setViewInfos(PCDocViewInfos *views)
{
    ZNReplaceReference(mViewInfos, views);
}

std::unique_ptr<ELStackDocBuilder> PCDocLoadJob::makeBuilder()
{
    return std::make_unique<ELStackDocBuilder>();
}

int PCDocLoadJob::ensureAssets(const QStringList &assets, ZNProgressRef progress)
{
    return ZNComponentMgr::instance()->ensureAssets(assets, progress);
}

int PCDocLoadJob::build(ZNProgressRef display, ZNProgressRef cancel)
{
    std::unique_ptr<ELStackDocBuilder> builder = makeBuilder();
    builder->setCancelProgress(cancel);
    builder->setDisplayProgress(display);
    // A layered file whose layers the editor built before the load gets
    // them filled in; otherwise its merged picture is enough.
    builder->compositeOnly = !(mProxyDocCtrlr && mProxyDocCtrlr->numLayers() > 1);
    builder->applyLensCorrection = lensCorrection;
    builder->threadCount = QThread::idealThreadCount();
    builder->setExploreKey(key);
    builder->setUseSandbox(processModuleOption("use_sandbox"));
    builder->setBackupDocPath(backupDocPath);
    builder->useBasePixelTextures = false;
    builder->setSettingsType(settingsType);
    builder->optionA = builder->optionB = builder->optionC = builder->optionD = true;

    if (mDoc) {
        builder->setDoc(mDoc);
    } else {
        const int result = builder->loadDocForKey(key, mProxyDocCtrlr, 1);
        if (result != 0)
            return logFailure(result, __LINE__);
        migratedSettings = builder->migratedSettings;
        setDoc(builder->doc());
    }
    builder->setViewInfos(mViewInfos);

    if (mProxyDocCtrlr) {
        const int result = builder->fillInDocCtrlr(mProxyDocCtrlr);
        if (result != 0)
            return logFailure(result, __LINE__);
        setDocCtrlr(mProxyDocCtrlr);
        if (mDoc) {
            ZNMetaDataRef meta = ZNDocGetMetaData(mDoc);
            // The stored settings may crop: the document's metadata tell
            // the size the photo has in the editor.
            const ZNRect shown = mProxyDocCtrlr->filteredImageRectAt100();
            const ZNRect bounds = ZNDocGetBounds(mDoc);
            if (meta && shown.width > 0 && shown.height > 0 &&
                (shown.width != bounds.width || shown.height != bounds.height || shown.x != bounds.x ||
                 shown.y != bounds.y))
                ZNMetaDataSetDimensions(meta, shown.width, shown.height);
            int unit = 0;
            double x = 0.0;
            double y = 0.0;
            if (meta && builder->metaData() && builder->metaData()->resolution(unit, x, y) && unit != 0 && x > 0.0 &&
                y > 0.0) {
                ZNMetaDataSetResolutionUnits(meta, unit);
                ZNMetaDataSetResolution(meta, double(int(x + 0.5)), double(int(y + 0.5)));
            }
        }
    } else if (mDocCtrlr) {
        // A controller handed over without its pixels gets them here.
        const int result = builder->fillInDocCtrlr(mDocCtrlr);
        if (result != 0)
            return logFailure(result, __LINE__);
    } else {
        PCStackDocCtrlr *made = nullptr;
        const int result = builder->createDocCtrlr(&made);
        if (result != 0)
            return logFailure(result, __LINE__);
        setDocCtrlr(made);
        made->Release();
    }
    resetSettings = builder->resetSettings;
    return 0;
}

void PCDocLoadJob::run()
{
    QElapsedTimer timer;
    timer.start();
    ZNProgressRef display = stageProgress();
    ZNProgressRef cancel = itemProgress();
    const QString title = ZNProgressGetTitle(display);

    int result = 0;
    if (!mDocCtrlr || !mDocCtrlr->imageLoaded())
        result = build(display, cancel);

    if (result == 0 && mDocCtrlr) {
        const QStringList assets = mDocCtrlr->requiredAssets();
        if (!assets.isEmpty()) {
            if (display) {
                ZNProgressSetTitle(display, QStringLiteral("%1 - Checking Assets").arg(title));
                ZNProgressDoProgressBeginStage(display, 1, QCoreApplication::translate("PCDocLoadJob", "Checking Assets"),
                                               kAssetSteps);
            }
            // A missing asset shows later, where the stack uses it; the load
            // itself stands.
            logFailure(ensureAssets(assets, display), __LINE__);
        }
    }

    if (display)
        ZNProgressDoProgressEndStage(display);
    if (gLogPerformance)
        ZNLogWithParams(3, "PCDocLoadJob", 0, "PCDocLoadJob::run %lld ms", static_cast<long long>(timer.elapsed()));
    mResult = result;
}
