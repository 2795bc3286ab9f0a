#include "app/shell/ELApplication.h"
#include "app/shell/ELStepSupport.h"

#include "app/mainwindow/ELMainWindow.h"
#include "app/settings/ELSettings.h"
#include "app/shell/ELBadStuffTracker.h"
#include "app/shell/ELHostConfig.h"
#include "app/shell/ELSingleInstance.h"
#include "app/shell/ELToolbox.h"
#include "browse/catalog/BREmbedMgr.h"
#include "browse/sources/BRSourcesSharedModel.h"
#include "edit/hosting/ELProxyMgr.h"
#include "edit/masking/PCSaveDocJob.h"
#include "edit/tools/ELCopyPasteBuffer.h"
#include "files/listeners/ELExploreSvcListener.h"
#include "files/listeners/ELNDSvcListener.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProgress.h"
#include "platform/core/ZNProcessInit.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/document/ZNDocInProgress.h"
#include "platform/document/ZNImageFormat.h"
#include "platform/os/ZNErrorMode.h"
#include "platform/os/ZNTerminationHandler.h"
#include "platform/qtcore/ZNQtSysInfo.h"
#include "platform/qtcore/services/ZNAIAutoCropMgr.h"
#include "platform/qtcore/services/ZNAIQuickMaskMgr.h"
#include "platform/qtcore/services/ZNBackgroundTaskMgr.h"
#include "platform/qtcore/services/ZNCloudConnect.h"
#include "platform/qtcore/services/ZNComponentMgr.h"
#include "platform/qtcore/services/ZNCoreMLInferenceService.h"
#include "platform/qtcore/services/ZNCoreMLRecommendedPresetDatabase.h"
#include "platform/qtcore/services/ZNCoreMLRemoteInferenceService.h"
#include "platform/qtcore/services/ZNCorePixelCreator.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNGPUDeviceMgr.h"
#include "platform/qtcore/services/ZNPerfMark.h"
#include "platform/qtcore/services/ZNHttp.h"
#include "platform/qtcore/services/ZNImageCacheMgr.h"
#include "platform/qtcore/services/ZNMappingService.h"
#include "platform/qtcore/services/ZNNDCommviDiravaMgr.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/ZNPhotoSettingsCacheMgr.h"
#include "platform/qtcore/services/ZNPreviewSvc.h"
#include "platform/qtcore/services/ZNQtNetwork.h"
#include "platform/qtcore/services/types/ZNMetaTypes.h"
#include "platform/toolbox/ZNAnalyticsFeatures.h"
#include "platform/widgets/VemoMessageBox.h"
#include "platform/widgets/VemoFont.h"
#include "presets/assets/ELAssetMgr.h"
#include "presets/assets/ELRecommendedPresetController.h"

#include <QtCore/QThread>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QSplashScreen>

namespace {

constexpr int kErrRequiredObjectMissing = 1016;

const char *phaseText(ZNStartupTimingPhase phase)
{
    return phase == kZNStartupPhaseStartup ? "Startup" : "Shutdown";
}

// Logs a stop's failure (never a cancel) and passes the code on.

const char *const kLanguageSwitchNames[ELApplication::kLanguageCount] = {
    "--german", "--spanish", "--french", "--italian", "--japanese",
    "--korean", "--dutch", "--russian", "--portuguese", "--chinese",
};

struct HostSuffix {
    const char *suffix;
    int kind;
};
// "photos" comes last: "--host=xphotoshop" must not be read as Photos.
const HostSuffix kHostSuffixes[] = {
    {"photoshop", ELApplication::kHostPhotoshop},
    {"lightroom", ELApplication::kHostLightroom},
    {"affinity_photo", ELApplication::kHostAffinityPhoto},
    {"corel_paint", ELApplication::kHostCorelPaint},
    {"capture_one", ELApplication::kHostCaptureOne},
    {"photos", ELApplication::kHostPhotos},
};

} // namespace

ELApplication::ELApplication(int &argc, char **argv)
    : VemoApplication(argc, argv)
{
    m_toolbox = new ELToolbox;

    // No system error boxes for critical errors or missing media.
    SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);

    ZNTerminationHandler::install();

    m_arguments = QCoreApplication::arguments();
    parseCommandLine();
    if (languageSwitches[kGerman])
        m_arguments.removeOne(QStringLiteral("--german"));

    connect(&m_startupManager, &ZNStartupManager::stepStarting, this, &ELApplication::onStepStarting);
    connect(&m_startupManager, &ZNStartupManager::stepFinished, this, &ELApplication::onStepFinished);

    // The asset manager names the product's shared extras folder.
    if (CFStringRef product = ELHostConfig::sharedInstance()->productName())
        ELAssetMgr::sharedInstance()->setProductName(ZNCFStringToQString(product));

    buildStepTable();
}

ELApplication::~ELApplication()
{
    // Stops must run while every field they use still exists.
    m_startupManager.shutdown();

    VemoFont::unloadApplicationFonts();
    if (m_toolbox) {
        delete m_toolbox;
        m_toolbox = nullptr;
    }
    if (m_componentProgress) {
        ZNProgressRelease(m_componentProgress);
        m_componentProgress = nullptr;
    }
    if (m_singleInstance) {
        delete m_singleInstance;
        m_singleInstance = nullptr;
    }
    delete m_splashScreen;
    m_splashScreen = nullptr;
}

ELApplication *ELApplication::instance()
{
    return qobject_cast<ELApplication *>(QCoreApplication::instance());
}

int ELApplication::hostKind() const
{
    if (ELHostConfig::sharedInstance()->isStoreBuild() && ELProxyMgr::sharedInstance()->isCurrentRunFromPhotos())
        return kHostPhotos;
    return m_hostKind;
}

void ELApplication::parseCommandLine()
{
    for (const QString &argument : std::as_const(m_arguments)) {
        if (argument.startsWith(QLatin1String("--plugin="))) {
            // Read later by the open-request builder.
            continue;
        }
        if (argument.startsWith(QLatin1String("--host="))) {
            const QString lower = argument.toLower();
            for (const HostSuffix &host : kHostSuffixes) {
                if (lower.endsWith(QLatin1String(host.suffix))) {
                    m_hostKind = host.kind;
                    break;
                }
            }
            continue;
        }
        if (argument.startsWith(QLatin1String("--rawtest="))) {
            m_rawTestArgument = argument;
            continue;
        }
        bool language = false;
        for (int i = 0; i < kLanguageCount; ++i) {
            if (argument == QLatin1String(kLanguageSwitchNames[i])) {
                languageSwitches[i] = true;
                language = true;
                break;
            }
        }
        if (language)
            continue;
        if (argument == QLatin1String("--nvidia-profile")) {
            ZNGPUDeviceMgr::setNvidiaProfile(true);
            continue;
        }
        if (argument == QLatin1String("--enable-perf-mark")) {
            ZNPerfMark::setEnabledCmdLine(true);
            continue;
        }
        if (argument.startsWith(QLatin1String("--set-graphics-engine"))) {
            const QStringList parts = argument.split(QLatin1Char('='));
            if (parts.size() == 2) {
                if (parts.at(1) == QLatin1String("vulkan"))
                    ZNGPUDeviceMgr::setGraphicsEngine(0);
                else if (parts.at(1) == QLatin1String("dx12"))
                    ZNGPUDeviceMgr::setGraphicsEngine(1);
            }
            continue;
        }
        if (argument.startsWith(QLatin1String("--enable-gpu-validation"))) {
            const QStringList parts = argument.split(QLatin1Char('='));
            if (parts.size() == 2)
                ZNGPUDeviceMgr::setEnableValidation(parts.at(1).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
            continue;
        }
    }
    ZNGPUDeviceMgr::ensureDefaultEngine();
}

std::vector<ELApplication::Step> &ELApplication::steps()
{
    return m_steps;
}

int ELApplication::runningSaveCount()
{
    return PCSaveDocJob::runningCount();
}

void ELApplication::registerMetaTypes()
{
    ZNRegisterMetaTypes();
}

void ELApplication::buildStepTable()
{
    // Start functions of steps whose subsystems are not built yet succeed
    // without doing anything.
    const auto none = [] { return 0; };
    const auto member = [this](int (ELApplication::*fn)()) { return std::function<int()>([this, fn] { return (this->*fn)(); }); };
    const ZNStartupStepFlag fg = kZNStartupStepNone;
    const ZNStartupStepFlag bg = kZNStartupStepThreaded;

    m_steps = {
        {"ProcessInit", fg, member(&ELApplication::startProcessInit), member(&ELApplication::stopProcessInit)},
        {"Logging", fg, none, {}},
        {"Locale", fg, member(&ELApplication::startLocale), {}},
        {"Styling", fg, member(&ELApplication::startStyling), {}},
        {"ConflictResolution", fg, member(&ELApplication::startConflictResolution), member(&ELApplication::stopConflictResolution)},
        {"SplashScreen", fg, member(&ELApplication::startSplashScreen), {}},
        {"CMS", fg, member(&ELApplication::startCMS), {}},
        {"DebugFolders", fg, member(&ELApplication::startDebugFolders), {}},
        {"CrashReporting", fg, member(&ELApplication::startCrashReporting), member(&ELApplication::stopCrashReporting)},
        {"Analytics", fg, member(&ELApplication::startAnalytics), member(&ELApplication::stopAnalytics)},
        {"GraphicsDevices", fg, none, member(&ELApplication::stopGraphicsDevices)},
        {"PixelCreator", fg, member(&ELApplication::startPixelCreator), member(&ELApplication::stopPixelCreator)},
        {"Networking", fg, member(&ELApplication::startNetworking), member(&ELApplication::stopNetworking)},
        {"BadTrackers", fg, member(&ELApplication::startBadTrackers), member(&ELApplication::stopBadTrackers)},
        {"FirstUserDataMigration", fg, member(&ELApplication::startFirstUserDataMigration), {}},
        {"AutoUpdate", fg, member(&ELApplication::startAutoUpdate), member(&ELApplication::stopAutoUpdate)},
        {"BackgroundTaskMgr", fg, member(&ELApplication::startBackgroundTaskMgr), member(&ELApplication::stopBackgroundTaskMgr)},
        {"ComponentManagerInitialize", fg, none, none},
        {"InferenceServiceInitialize", fg, member(&ELApplication::startInferenceServiceInitialize), none},
        {"ComponentManagerStartup", bg, member(&ELApplication::startupComponentManager), member(&ELApplication::stopComponentManagerStartup)},
        {"InferenceServiceStartup", fg, member(&ELApplication::startupInferenceService), member(&ELApplication::stopInferenceServiceStartup)},
        {"RawlineInitialize", fg, member(&ELApplication::startRawlineInitialize), none},
        {"RawlineStartup", bg, member(&ELApplication::startupRawEngine), none},
        {"ImageCacheMgr", fg, member(&ELApplication::startImageCacheMgr), member(&ELApplication::stopImageCacheMgr)},
        {"MapService", fg, member(&ELApplication::startMapService), member(&ELApplication::stopMapService)},
        {"TagwiseModel", bg, member(&ELApplication::startTagwiseModel), none},
        {"ExploreServiceInitialize", fg, member(&ELApplication::initializeExploreService), member(&ELApplication::stopExploreServiceInitialize)},
        {"StackConfig", fg, member(&ELApplication::startStackConfig), none},
        {"PreviewService", fg, member(&ELApplication::startPreviewService), member(&ELApplication::stopPreviewService)},
        {"NDService", fg, member(&ELApplication::startNDService), member(&ELApplication::stopNDService)},
        {"ExploreServiceStartup", fg, member(&ELApplication::startupExploreService), member(&ELApplication::stopExploreServiceStartup)},
        {"CommviDiravaMgr", fg, member(&ELApplication::startCommviDiravaMgr), member(&ELApplication::stopCommviDiravaMgr)},
        {"PhotoSettingsCache", fg, member(&ELApplication::initializePhotoSettingsCache), member(&ELApplication::stopPhotoSettingsCache)},
        {"PreviewService2", fg, none, member(&ELApplication::stopPreviewService)},
        {"LensMgr", fg, member(&ELApplication::startLensMgr), none},
        {"AIQuickMaskMgr", fg, member(&ELApplication::startupAIQuickMask), member(&ELApplication::stopAIQuickMaskMgr)},
        {"AutoCropMgr", fg, member(&ELApplication::startAutoCropMgr), member(&ELApplication::stopAutoCropMgr)},
        {"SecondUserDataMigration", fg, member(&ELApplication::startSecondUserDataMigration), {}},
        {"CloudConnect", fg, member(&ELApplication::initializeCloudConnect), member(&ELApplication::stopCloudConnect)},
        {"IngestPresets", bg, member(&ELApplication::ingestPresets), {}},
        {"ExploreSvcListener", fg, member(&ELApplication::startExploreSvcListener), member(&ELApplication::stopExploreSvcListener)},
        {"NDSvcListener", fg, member(&ELApplication::startNDSvcListener), member(&ELApplication::stopNDSvcListener)},
        {"AIStyleAdvisor", fg, member(&ELApplication::startupStyleAdvisor), member(&ELApplication::stopAIStyleAdvisor)},
        {"CopyPasteBuffer", fg, member(&ELApplication::startCopyPasteBuffer), member(&ELApplication::stopCopyPasteBuffer)},
        {"EmbedMgr", fg, member(&ELApplication::startEmbedMgr), member(&ELApplication::stopEmbedMgr)},
        {"BrowseSourcesModel", fg, member(&ELApplication::startBrowseSourcesModel), member(&ELApplication::stopBrowseSourcesModel)},
        {"MainWindow", fg, member(&ELApplication::startMainWindow), member(&ELApplication::stopMainWindow)},
    };
}

int ELApplication::run()
{
    registerMetaTypes();
    for (const Step &step : m_steps)
        m_startupManager.addStep(step.name, step.flag, step.start, step.stop);
    // While start-up runs, closing the splash screen or a dialog must not end
    // the program; the main window turns this back on once it shows.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    m_startupManager.startup();
    const int code = QApplication::exec();
    m_startupManager.shutdown();
    return code;
}

void ELApplication::onStepStarting(ZNStartupTimingPhase phase, const ZNStartupStepTiming &timing)
{
    ZNLog("%s: name=%s state=starting", phaseText(phase), timing.name.toLocal8Bit().constData());
    if (phase == kZNStartupPhaseStartup && m_splashScreen) {
        m_splashScreen->showMessage(tr("Starting %1...").arg(timing.name), Qt::AlignLeft, Qt::white);
        if (m_splashScreen->isHidden())
            m_splashScreen->show();
    }
}

void ELApplication::onStepFinished(ZNStartupTimingPhase phase, const ZNStartupStepTiming &timing)
{
    ZNLog("%s: name=%s state=finished duration=%lld ms error=%d", phaseText(phase),
          timing.name.toLocal8Bit().constData(), static_cast<long long>(timing.durationMs), timing.errorCode);
}

// ---------------------------------------------------------------------------
// Start functions

int ELApplication::openSettingsStore(const std::function<ELSettings *()> &open)
{
    if (open())
        return 0;
    // Every later step reads settings; without a store the program cannot
    // run, so start-up ends here.
    ZNLogEvent(kErrRequiredObjectMissing, __FILE__, __LINE__);
    const QString title = ELHostConfig::sharedInstance()->title();
    VemoMessageBox::critical(nullptr, title,
                             tr("The settings of %1 could not be opened, so it cannot start. "
                                "Reinstalling the application may help.")
                                 .arg(title));
    return kErrRequiredObjectMissing;
}

int ELApplication::startLocale()
{
    // The interface language comes from the settings, so this is where the
    // store is first opened.
    return openSettingsStore(&ELSettings::sharedInstance);
}

// ---------------------------------------------------------------------------
// Stop functions, run in reverse order of the table.

int ELApplication::stopProcessInit()
{
    ZNImageShutdown();
    ZNAccelerateShutdown();
    return 0;
}

int ELApplication::stopConflictResolution()
{
    delete m_singleInstance;
    m_singleInstance = nullptr;
    return 0;
}

int ELApplication::stopCrashReporting()
{
    return EL_LOGGED(m_toolbox->stopCrashReporting());
}

int ELApplication::stopAnalytics()
{
    return EL_LOGGED(m_toolbox->stopAnalytics());
}

int ELApplication::stopGraphicsDevices()
{
    ZNGPUDeviceMgr::shutdown();
    return 0;
}

int ELApplication::stopPixelCreator()
{
    return EL_LOGGED(ZNCorePixelCreator::sharedInstance()->shutdown());
}

int ELApplication::stopNetworking()
{
    ZNQtNetwork::sharedInstance()->stopListening();
    ZNHttp::shutdown();
    return 0;
}

int ELApplication::stopBadTrackers()
{
    const int result = ELBadStuffTracker::instance()->closeCrashSlots();
    if (result == 0)
        ZNDocStopInProgressPersistence();
    return EL_LOGGED(result);
}

int ELApplication::stopAutoUpdate()
{
    return EL_LOGGED(m_toolbox->stopAutoUpdate());
}

int ELApplication::stopBackgroundTaskMgr()
{
    if (!m_backgroundTaskMgr)
        return 0;
    m_backgroundTaskMgr->stopTimers();
    const int result = m_backgroundTaskMgr->shutdown();
    if (result != 0)
        return EL_LOGGED(result); // keep the reference: the manager may still hold jobs
    m_backgroundTaskMgr->Release();
    m_backgroundTaskMgr = nullptr;
    return 0;
}

int ELApplication::stopComponentManagerStartup()
{
    return EL_LOGGED(ZNComponentMgr::instance()->shutdown());
}

int ELApplication::stopInferenceServiceStartup()
{
    EL_LOGGED(ZNCoreMLRemoteInferenceService::sharedInstance()->shutdown());
    return EL_LOGGED(ZNCoreMLInferenceService::sharedInstance()->shutdown());
}

int ELApplication::stopImageCacheMgr()
{
    return EL_LOGGED(ZNImageCacheMgr::shutdown());
}

int ELApplication::stopMapService()
{
    ZNMappingService::sharedInstance();
    ZNMappingService::shutdown();
    return 0;
}

int ELApplication::stopExploreServiceInitialize()
{
    if (!ZNExploreService::sharedInstance())
        return 0;
    return EL_LOGGED(ZNExploreService::shutdown());
}

int ELApplication::stopPreviewService()
{
    ZNPreviewSvc::shutdown();
    return 0;
}

int ELApplication::stopNDService()
{
    return EL_LOGGED(ZNNDService::shutdown());
}

int ELApplication::stopExploreServiceStartup()
{
    ZNExploreService *service = ZNExploreService::sharedInstance();
    if (!service)
        return 0;
    ZNExploreAnalytics analytics;
    const int result = service->makeAnalytics(analytics);
    if (result == 0) {
        m_toolbox->trackFeatureValue(kZNAnalyticsBrowseRootCatalogedFolderCount, analytics.rootFolderCount);
        m_toolbox->trackFeatureValue(kZNAnalyticsBrowseCatalogedFolderCount, analytics.folderCount);
        m_toolbox->trackFeatureValue(kZNAnalyticsBrowseCatalogedPhotoCount, analytics.photoCount);
    }
    service->prepareForShutdown();
    return result;
}

int ELApplication::stopCommviDiravaMgr()
{
    if (m_commviDiravaMgr) {
        m_commviDiravaMgr->shutdown();
        m_commviDiravaMgr->Release();
        m_commviDiravaMgr = nullptr;
    }
    return 0;
}

int ELApplication::stopPhotoSettingsCache()
{
    return EL_LOGGED(ZNPhotoSettingsCacheMgr::sharedInstance()->shutdown());
}

int ELApplication::stopAIQuickMaskMgr()
{
    return EL_LOGGED(ZNAIQuickMaskMgr::sharedInstance()->shutdown());
}

int ELApplication::stopAutoCropMgr()
{
    return EL_LOGGED(ZNAIAutoCropMgr::sharedInstance()->shutdown());
}

int ELApplication::stopCloudConnect()
{
    if (ZNCloudConnect *cloud = ZNCloudConnect::sharedInstance()) {
        // The catalog outlives the sync service by a few stops; it must not
        // keep a pointer to the ended service.
        if (ZNExploreService *catalog = ZNExploreService::sharedInstance()) {
            if (catalog->cloudConnect() == cloud)
                catalog->setCloudConnect(nullptr);
        }
        cloud->hintShutdown();
        cloud->shutdown();
    }
    return 0;
}

int ELApplication::stopExploreSvcListener()
{
    if (m_exploreSvcListener) {
        m_exploreSvcListener->stop();
        m_exploreSvcListener->deleteLater();
        m_exploreSvcListener = nullptr;
    }
    return 0;
}

int ELApplication::stopNDSvcListener()
{
    if (m_ndSvcListener) {
        m_ndSvcListener->stop();
        m_ndSvcListener->deleteLater();
        m_ndSvcListener = nullptr;
    }
    return 0;
}

int ELApplication::stopAIStyleAdvisor()
{
    if (ELHostConfig::sharedInstance()->hasRecommendedPresets()) {
        ELRecommendedPresetController::sharedInstance()->closeFeatureDatabase();
        ZNCoreMLRecommendedPresetDatabase::sharedInstance()->shutdown();
    }
    return 0;
}

int ELApplication::stopCopyPasteBuffer()
{
    if (ELCopyPasteBuffer::shared())
        ELCopyPasteBuffer::releaseShared();
    return 0;
}

int ELApplication::stopEmbedMgr()
{
    ZNLog("Shutdown: Shutting down Embed Mgr.\n");
    BREmbedMgr::sharedInstance()->stop();
    return 0;
}

int ELApplication::stopBrowseSourcesModel()
{
    ZNLog("Shutdown: Stop sources model.\n");
    if (BRSourcesSharedModel *model = BRSourcesSharedModel::shared())
        return EL_LOGGED(model->stop());
    return 0;
}

int ELApplication::stopMainWindow()
{
    if (!m_mainWindow)
        return 0;
    ZNLog("Shutdown: Waiting for Save to Finish.\n");
    while (runningSaveCount() > 0)
        QThread::msleep(10);
    m_mainWindow->shutdown();
    delete m_mainWindow;
    m_mainWindow = nullptr;
    return 0;
}
