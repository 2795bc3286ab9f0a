// The start functions of the steps that bring up the catalog, the
// non-destructive settings service and its caches, the previews, cloud
// sync, the listeners and the main window. Each returns 0 to let start-up
// go on or the error code it has logged (never logging 1007, the user's
// cancel).

#include "app/shell/ELApplication.h"
#include "app/shell/ELStepSupport.h"

#include "app/mainwindow/ELMainWindow.h"
#include "app/settings/ELSettings.h"
#include "app/shell/ELBadStuffTracker.h"
#include "app/shell/ELHostConfig.h"
#include "app/shell/ELPresetProcessor.h"
#include "app/shell/ELPreviewSvcMetadataTools.h"
#include "batch/photobuilder/ELPhotoBuilder.h"
#include "batch/photobuilder/ELPhotoBuilderRenderer.h"
#include "app/shell/ELStartupSteps.h"
#include "app/shell/ELToolbox.h"
#include "app/shell/ELUtils.h"
#include "browse/catalog/BREmbedMgr.h"
#include "browse/sources/BRSourcesSharedModel.h"
#include "edit/hosting/ELProxyMgr.h"
#include "edit/tools/ELCopyPasteBuffer.h"
#include "edit/tools/ELRawTest.h"
#include "edit/tools/ELToolsForFilterFactory.h"
#include "files/listeners/ELAssetMgrListener.h"
#include "files/listeners/ELExploreSvcListener.h"
#include "files/listeners/ELNDSvcListener.h"
#include "files/migration/ELMigrateUserData.h"
#include "files/sidecar/ELNDSidecarPathResolver.h"
#include "files/tracking/ELBadFileTracker.h"
#include "files/upgrade/ELExploreToolsForUpgrade.h"
#include "files/upgrade/ELExploreUpgradeDatabaseCmd.h"
#include "files/utils/ELFileUtils.h"
#include "platform/qtcore/services/ZNCoreStackDocBuilder.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProcess.h"
#include "platform/core/ZNProduct.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/NaturalStringCompare.h"
#include "platform/qtcore/ZNAppOpenFilesEvent.h"
#include "platform/qtcore/ZNConfig.h"
#include "platform/qtcore/ZNQtPathUtils.h"
#include "platform/qtcore/ZNQtStringUtils.h"
#include "platform/qtcore/services/PCStackCtrlr.h"
#include "platform/qtcore/services/ZNAIAutoCropMgr.h"
#include "platform/qtcore/services/ZNCloudConnect.h"
#include "platform/qtcore/services/ZNComponentMgr.h"
#include "platform/qtcore/services/ZNCoreStackConfig2.h"
#include "platform/qtcore/services/ZNCoreStackCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackDocCtrlr.h"
#include "platform/qtcore/services/ZNExploreParams.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNLensMgr.h"
#include "platform/qtcore/services/ZNNDCommviDiravaMgr.h"
#include "platform/qtcore/services/ZNNDPhotoMetadataTools.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/ZNNDServiceParams.h"
#include "platform/qtcore/services/ZNPhotoSettingsCacheMgr.h"
#include "platform/qtcore/services/ZNPreviewSvc.h"
#include "platform/toolbox/ZNAnalyticsFeatures.h"
#include "platform/widgets/VemoMessageBox.h"
#include "platform/widgets/VemoProgressMgr.h"
#include "platform/widgets/ZNWidgetsActiveMainWindow.h"
#include "presets/assets/ELAssetMgr.h"
#include "resize/module/RZPaneRestore.h"
#include "resize/pipeline/RZStackBundleDocumentSize.h"
#include "resize/pipeline/RZStackCtrlr.h"
#include "services/cloud/ELCloudConnectConfig.h"
#include "services/cloud/ELCloudConnectExtraSaver.h"
#include "services/cloud/ELCloudConnectMigrator.h"

#include <QtCore/QDir>
#include <QtCore/QThread>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QSplashScreen>

#include <mutex>

namespace {

constexpr int kCloudConnectMissing = 1003;
constexpr int kErrRequiredObjectMissing = 1016;
constexpr int kErrNoCatalogService = 1036;
constexpr int kErrCatalogNotConverted = 1069;
// The cloud-sync priority of items that a catalog upgrade converted.
constexpr int kUpgradedItemSyncPriority = 100;
// How long the asset manager's queue gathers changes before the cloud
// listener hears of them, in milliseconds.
constexpr int kAssetListenerDelayMs = 500;




// Runs fn on the GUI thread and returns its answer: the services ask their
// questions from their own threads, and widgets live on the GUI thread.
template <typename Fn>
auto onGuiThread(Fn fn) -> decltype(fn())
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return fn();
    decltype(fn()) answer{};
    QMetaObject::invokeMethod(app, [&] { answer = fn(); }, Qt::BlockingQueuedConnection);
    return answer;
}

bool askRecoverCatalog()
{
    return onGuiThread([] {
        return VemoMessageBox::warning(ZNWidgetsActiveMainWindow(), ELApplication::tr("Recover Photo Catalog?"),
                                       ELApplication::tr("The catalog of photos is damaged.  Click 'Ok' to recover "
                                                         "the catalog from a backup.  Click 'Cancel' to exit the "
                                                         "application."),
                                       QMessageBox::Ok | QMessageBox::Cancel)
               == QMessageBox::Ok;
    });
}

int updateFromSidecar(const ZNQtPath &path, int flags)
{
    ZNNDService *service = ZNNDService::sharedInstanceAddRef();
    if (!service)
        return kErrRequiredObjectMissing;
    const int result = service->updateFromSidecarByPhotoPath(path, flags);
    service->Release();
    return result;
}

// Makes the folder (one level) when it is missing; a failure is only
// logged, the service gets the path anyway.
void ensurePresetFolder(const ZNQtPath &folder, const char *failureText)
{
    if (QFileInfo::exists(folder.path()))
        return;
    if (!QDir().mkdir(folder.path()))
        ZNLog("%s", failureText);
}

void applyPreviewConfig()
{
    ZNPreviewSvc::instance()->loadConfig(ZNConfig::sharedInstance());
}

void applySourcesModelConfig()
{
    if (BRSourcesSharedModel *model = BRSourcesSharedModel::shared())
        model->setLogLevel(ZNConfig::sharedInstance()->valueInt(QStringLiteral("folders_pane_model"),
                                                                QStringLiteral("log_level"), 0));
}

// The configuration callbacks stay registered for the life of the process,
// however often the steps run.
std::once_flag gPreviewCallbackOnce;
std::once_flag gSourcesModelCallbackOnce;

} // namespace

// ---------------------------------------------------------------------------
// Catalog

ZNExploreParams ELApplication::makeExploreParams()
{
    ZNExploreParams params;
    ELSettings *settings = ELSettings::sharedInstance();

    // The extras hold presets and brushes, not photos: their metadata is
    // never read into the catalog.
    ELAssetMgr *assets = ELAssetMgr::sharedInstance();
    QStringList ignored{assets->extrasFolder(false).path(), assets->extrasFolder(true).path()};
    QString alternate;
    if (ZNComponentMgr::instance()->usingAlternateExtrasLocation(&alternate))
        ignored.append(alternate);
    ignored.removeAll(QString());
    ignored.removeDuplicates();
    params.setValue(ZNExploreParams::kIgnoreMetadataPaths, ignored);

    // Watched folders belong to the program running on its own; started
    // for a host application it only edits what it was handed.
    params.setValue(ZNExploreParams::kEnableWatchedFolders, hostKind() == kHostNone ? 1 : 0);

    const int stored = settings ? settings->timeBetweenPolledScans() : 300000;
    const int interval = ELWatchedFolderScanInterval(stored);
    if (settings && interval != stored) {
        settings->setTimeBetweenPolledScans(interval);
        settings->saveCachedKey("TimeBetweenPolledScans");
    }
    params.setValue(ZNExploreParams::kTimeBetweenWatchedFolderScanMS, interval);

    const bool tagwise = ELSettings::tagwiseEnabled();
    const auto option = [&](bool (ELSettings::*getter)() const) { return tagwise && settings && (settings->*getter)(); };
    params.setValue(ZNExploreParams::kTagwise_Enabled, tagwise);
    params.setValue(ZNExploreParams::kTagwise_WriteToXmp, option(&ELSettings::writeTagwiseToXmp));
    params.setValue(ZNExploreParams::kTagwise_UseGPS, option(&ELSettings::tagwiseUseGPS));
    params.setValue(ZNExploreParams::kTagwise_AddSeasons, option(&ELSettings::tagwiseAddSeasons));
    params.setValue(ZNExploreParams::kTagwise_ScanPhotographicProperties,
                    option(&ELSettings::tagwiseScanPhotographicProperties));
    params.setValue(ZNExploreParams::kTagwise_ScanFaces, option(&ELSettings::tagwiseScanFaces));
    params.setValue(ZNExploreParams::kTagwise_ScanHistogramProperties,
                    option(&ELSettings::tagwiseScanHistogramProperties));
    params.setValue(ZNExploreParams::kTagwise_ScanObjects, option(&ELSettings::tagwiseScanObjects));
    params.setValue(ZNExploreParams::kTagwise_EstimateAge, option(&ELSettings::tagwiseEstimateAge));
    params.setValue(ZNExploreParams::kTagwise_EstimateGender, option(&ELSettings::tagwiseEstimateGender));
    params.setValue(ZNExploreParams::kTagwise_ScanFolderNames, option(&ELSettings::tagwiseScanFolderNames));
    params.setValue(ZNExploreParams::kTagwise_AddRelatedTerms, option(&ELSettings::tagwiseAddRelatedTerms));
    params.setValue(ZNExploreParams::kTagwise_AddResultsToStandardKeywords,
                    option(&ELSettings::tagwiseAddResultsToStandardKeywords));
    params.setValue(ZNExploreParams::kTagwise_HomeHemisphere, settings ? settings->tagwiseHomeHemisphere() : QString());

    params.setValue(ZNExploreParams::kDatastore, 2);
    params.setValue(ZNExploreParams::kDatastoreType, 4);
    params.setValue(ZNExploreParams::kRunConsistencyCheck, settings ? settings->runExploreServiceConsistencyCheck() : 0);
    params.setValue(ZNExploreParams::kMetadataFileExtensions, ELFileUtils::metadataFileExtensions());
    QStringList badFiles;
    for (const ZNQtPath &path : ELBadFileTracker::sharedInstance()->badFiles())
        badFiles.append(path.path());
    params.setValue(ZNExploreParams::kBadFilePaths, badFiles);
    params.setValue(ZNExploreParams::kDatastoreLocation,
                    elUserAppDataFolder().appended(QStringLiteral("ExploreService"), true).path());

    if (ELOffersCatalogRecovery(ZNProductGetID(ELHostConfig::sharedInstance()->product())))
        params.setRecoverQuestion(askRecoverCatalog);
    params.setSidecarUpdater(updateFromSidecar);
    return params;
}

int ELApplication::initializeExploreService()
{
    bool needsUpgrade = false;
    int result = ZNExploreService::initialize(makeExploreParams(), 0, &needsUpgrade);
    if (result != 0)
        return EL_LOGGED(result);
    if (ZNExploreService *service = ZNExploreService::sharedInstance()) {
        service->setStringComparer(NaturalStringCompare);
        auto *factory = new ELToolsForFilterFactory;
        service->setToolsForFilterFactory(factory);
        factory->Release();
    }
    if (!needsUpgrade)
        return 0;

    ZNNDServiceParams *ndParams = nullptr;
    result = createNDParams(ndParams);
    if (result != 0) {
        EL_LOGGED(result);
    } else {
        auto *tools = new ELExploreToolsForUpgrade(ndParams);
        m_upgradeDatabaseCmd = new ELExploreUpgradeDatabaseCmd(VemoProgressMgr::sharedInstance(), tools);
        tools->Release();
        result = finishCatalogUpgrade(m_upgradeDatabaseCmd->run());
    }
    if (ndParams)
        ndParams->Release();
    return result;
}

int ELApplication::finishCatalogUpgrade(int result)
{
    if (result == 0 || result == kELUserCancelled)
        return 0;
    if (result == kErrCatalogNotConverted) {
        VemoMessageBox::critical(ZNWidgetsActiveMainWindow(), tr("Photo Database Conversion Error"),
                                 tr("The previous version of the Corvel photo database could not be converted to "
                                    "the new version.  If you have a previous version of Corvel software running, "
                                    "please close it and run the new version again"),
                                 QMessageBox::Ok);
    }
    return EL_LOGGED(result);
}

int ELApplication::startStackConfig()
{
    return EL_LOGGED(ZNCoreStackConfig2::sharedInstance()->initialize(m_backgroundTaskMgr));
}

// ---------------------------------------------------------------------------
// Previews

int ELApplication::startPreviewService()
{
    ZNPreviewSvc *preview = ZNPreviewSvc::instance();
    preview->setPreferredNDESettingsKey(QByteArray());

    QSize magicSize;
    QSize fitSize;
    ELUtils::browseFitSizes(magicSize, fitSize);
    ZNLog("Magic Size: %dx%d Fit Size: %dx%d\n", magicSize.width(), magicSize.height(), fitSize.width(),
          fitSize.height());

    const ELSettings *settings = ELSettings::sharedInstance();
    const int result = preview->initialize(elProductName(), settings ? settings->sRGBProfileName() : QString());
    if (result != 0)
        return EL_LOGGED(result);

    preview->setMagicSize(ZNSize{magicSize.width(), magicSize.height()});
    auto *tools = new ELPreviewSvcMetadataTools;
    preview->setMetadataTools(tools);
    tools->Release();
    ELBadFileTracker *badFiles = ELBadFileTracker::sharedInstance();
    preview->setBadFilesProvider(badFiles);
    preview->setExclusionList(badFiles->badFiles());

    applyPreviewConfig();
    std::call_once(gPreviewCallbackOnce, [] {
        ZNConfig::sharedInstance()->registerCallback(QString::fromLatin1(ZNPreviewSvc::kConfigPreviewSvc),
                                                     std::function<void()>(applyPreviewConfig));
    });

    const int64_t cacheSize =
        ELPreviewMemCacheSize(ZNProcessGetPhysicalMem(), settings ? settings->zNImageCacheMemoryPercent() : 0.0,
                              settings ? settings->previewServiceMaxMemCachSizePercent() : 0);
    preview->setMemCacheSize(cacheSize);
    ZNLog("Setting memory cache size to %ld.\n", long(cacheSize));

    const int threads = ELPreviewClientThreads(ZNProcessGetNumProcessors());
    preview->setFSMConfig(3, threads);
    preview->setFSMConfig(2, threads);

    // Previews that no cache holds are loaded and rendered with their
    // settings by the photo builder, which takes raw reference images from
    // the main window's image provider.
    ELPhotoBuilder::setImageProviderSource(&ELMainWindow::hostImageProvider);
    preview->setRenderer(std::make_shared<ELPhotoBuilderRenderer>());
    // Stored settings are drawn by the stack document builder: previews
    // show the photo as edited.
    ZNCoreStackDocBuilder::installSettingsRenderer();
    return 0;
}

// ---------------------------------------------------------------------------
// Non-destructive settings service

int ELApplication::createNDParams(ZNNDServiceParams *&out)
{
    auto *params = new ZNNDServiceParams;
    out = params;
    const ELHostConfig *config = ELHostConfig::sharedInstance();
    const ELSettings *settings = ELSettings::sharedInstance();
    const ZNQtPath userData = ZNQtPathUtils::getUserAppDataPathForProduct(elProductName(), QString(), true);

    params->serviceDataFolder = userData.appended(QStringLiteral("NDService"), true);
    params->userPresetsFolder = userData.appended(QStringLiteral("Presets"), true);
    ensurePresetFolder(params->userPresetsFolder, "Could not make the user presets directory.");
    params->factoryPresetsFolder =
        ZNQtPathUtils::getSystemDataPathForProduct(elProductName()).appended(QStringLiteral("Presets"), true);
    ensurePresetFolder(params->factoryPresetsFolder, "Could not make the factory presets directory.");

    ZNExploreService *catalog = ZNExploreService::sharedInstance();
    if (catalog)
        params->databaseGuid = catalog->getDatabaseGuid();
    params->writeSidecars = settings ? settings->writeNonDestructiveSidecars() : true;
    params->setPresetProcessor(std::make_shared<ELPresetProcessor>());
    auto *resolver = new ELNDSidecarPathResolver(catalog);
    params->setSidecarPathResolver(resolver);
    resolver->Release();
    params->setErrorDialogCallback([](const ZNQtPath &path, const QString &message) {
        // The service reports from its threads too; only reports made on the
        // GUI thread are shown.
        if (!ZNProcessGetIsMainThread())
            return;
        VemoMessageBox::warning(ZNWidgetsActiveMainWindow(), path.fileName(), message, QMessageBox::Ok);
    });

    const QHash<QByteArray, QList<QByteArray>> versions = config->supportedDocumentVersions();
    for (auto it = versions.cbegin(); it != versions.cend(); ++it)
        params->setPhotoSettingPresetTypes(it.key(), it.value());

    if (config->query121()) {
        // The presets shared with the sibling product live beside the
        // maker's extras.
        const ZNQtPath common = ELAssetMgr::sharedInstance()->extrasFolder(false).appended(QStringLiteral("Presets"), true);
        ensurePresetFolder(common, "Could not make the common presets directory.");
        params->commonPresetsFolder = common;
    }

    params->setBadPhotoSettings(badPhotoSettings());
    return 0;
}

int ELApplication::quarantineBadPhotoSettings()
{
    const QList<ZNNDServiceParams::BadPhotoSetting> bad = badPhotoSettings();
    if (bad.isEmpty())
        return 0;
    ZNNDService *service = ZNNDService::sharedInstanceAddRef();
    ZNExploreService *catalog = ZNExploreService::sharedInstanceAddRef();
    if (catalog) {
        // Named in the log only when the catalog still knows the photo; the
        // service gets every entry either way.
        for (const ZNNDServiceParams::BadPhotoSetting &entry : bad) {
            ZNExploreKey key;
            if (EL_LOGGED(catalog->keyForGuid(entry.guid, key)) != 0 || !key.isValid())
                continue;
            ZNQtPath path;
            if (EL_LOGGED(catalog->pathFromKey(key, path)) != 0)
                continue;
            ZNQtStringUtils::ZNLogQString(
                QStringLiteral("Bad Setting File %1 %2 %3").arg(entry.guid, entry.text, path.path()));
        }
    }
    if (service) {
        EL_LOGGED(service->updateCorruptSettings(bad));
        if (m_toolbox)
            m_toolbox->trackFeature(kZNAnalyticsQuarantinePhotoSettings);
    }
    if (catalog)
        catalog->Release();
    if (service)
        service->Release();
    return 0;
}

QList<ZNNDServiceParams::BadPhotoSetting> ELApplication::badPhotoSettings()
{
    QList<ZNNDServiceParams::BadPhotoSetting> bad;
    for (const auto &entry : ELBadStuffTracker::instance()->crashedSettings())
        bad.append({entry.first, QString::fromUtf8(entry.second)});
    return bad;
}

int ELApplication::startNDService()
{
    ZNNDService *service = ZNNDService::sharedInstanceAddRef();
    if (!service)
        return EL_LOGGED(kErrRequiredObjectMissing);
    const ELSettings *settings = ELSettings::sharedInstance();
    const ELHostConfig *config = ELHostConfig::sharedInstance();

    ZNCoreStackCtrlr::setDefaultApplyLensCorrectionRawDefault(settings && settings->applyLensCorrectionToRaw());
    int result = PCStackCtrlr::registerModel(config);
    if (result == 0) {
        RZStackBundleDocumentSize::setApplyResizeAtAllMagnifications(settings
                                                                     && settings->restoreApplyResizeAtAllMagnifications());
        RZPaneRestore::setDefaultRestoreStyleName(settings ? settings->defaultRestoreStyleName()
                                                           : QStringLiteral("Faithful"));
        result = RZStackCtrlr::registerModel(config);
    }
    if (result != 0) {
        service->Release();
        return EL_LOGGED(result);
    }

    ZNExploreService *catalog = ZNExploreService::sharedInstance();
    if (!catalog) {
        service->Release();
        return EL_LOGGED(kErrNoCatalogService);
    }

    ZNNDServiceParams *params = nullptr;
    result = createNDParams(params);
    if (result == 0) {
        if (settings && settings->writeNonDestructiveSidecars() && m_toolbox)
            m_toolbox->trackFeatureOncePerRun(kZNAnalyticsUsingCorvelSidecars);
        auto *tools = new ZNNDPhotoMetadataTools(catalog);
        params->setPhotoMetadataTools(tools);
        tools->Release();
        result = service->initialize(catalog, params);
        if (result == 0) {
            ZNLogUTF8("NDService: data folder %s, user presets %s, factory presets %s\n",
                      params->serviceDataFolder.path().toUtf8().constData(),
                      params->userPresetsFolder.path().toUtf8().constData(),
                      params->factoryPresetsFolder.path().toUtf8().constData());
            result = quarantineBadPhotoSettings();
        }
    }
    if (params)
        params->Release();
    service->Release();
    return EL_LOGGED(result);
}

int ELApplication::startCommviDiravaMgr()
{
    if (!ELHostConfig::sharedInstance()->query121())
        return 0;
    ZNNDServiceParams *params = nullptr;
    const int result = createNDParams(params);
    if (result == 0) {
        m_commviDiravaMgr = new ZNNDCommviDiravaMgr(params);
        m_commviDiravaMgr->start(QThread::InheritPriority);
    }
    if (params)
        params->Release();
    return EL_LOGGED(result);
}

int ELApplication::initializePhotoSettingsCache()
{
    ZNPhotoSettingsCacheMgr *cache = ZNPhotoSettingsCacheMgr::sharedInstance();
    const int result = cache->initialize(elProductName());
    if (result != 0)
        return EL_LOGGED(result);
    cache->setCB([](const QList<ZNNDServiceMsg> &messages) {
        for (const ZNNDServiceMsg &message : messages)
            ELApplyPhotoSettingsCacheMessage(message);
    });
    return 0;
}

int ELApplication::startLensMgr()
{
    return EL_LOGGED(ZNLensMgr::sharedInstance()->initialize());
}

int ELApplication::startAutoCropMgr()
{
    return EL_LOGGED(ZNAIAutoCropMgr::sharedInstance()->startup(elProductName()));
}

int ELApplication::startSecondUserDataMigration()
{
    if (ELMigrateUserData::isPhaseDone(1))
        return 0;
    ELMigrateUserData migration;
    QString errorText;
    return EL_LOGGED(migration.migrate(1, nullptr, errorText));
}

// ---------------------------------------------------------------------------
// Cloud sync

int ELApplication::initializeCloudConnect()
{
    ELHostConfig *config = ELHostConfig::sharedInstance();
    if (config->isStoreBuild())
        return 0;
    const ELSettings *settings = ELSettings::sharedInstance();
    ELCloudConnectMigrator::create(settings ? int(settings->productIsFirstLaunch()) : 0, config);

    ZNNDService *ndService = ZNNDService::sharedInstanceAddRef();
    ZNExploreService *catalog = ZNExploreService::sharedInstance();
    int result = ZNCloudConnect::startup(catalog, ndService);
    ZNCloudConnect *cloud = result == 0 ? ZNCloudConnect::sharedInstance() : nullptr;
    if (result == 0 && !cloud)
        result = kCloudConnectMissing;
    if (result == 0) {
        auto *extras = new ELCloudConnectExtraSaver(config->product(), ELAssetMgr::sharedInstance());
        cloud->setExtrasInterface(extras);
        extras->Release();
        cloud->setProxyCreator(ELUtils::createCloudProxy);
        cloud->setDataMigrationFunction([] {
            bool done = false;
            return ELCloudConnectMigrator::migrate(true, done);
        });

        result = ELCloudConnectConfig::create(elProductName(), settings ? settings->writeNonDestructiveSidecars() : true);
        if (result == 0) {
            auto *factory = new ELToolsForFilterFactory;
            cloud->setToolsForFilterFactory(factory);
            factory->Release();
            result = cloud->initialize(m_backgroundTaskMgr, ELCloudConnectConfig::sharedInstance());
        }
    }
    if (result == 0) {
        if (catalog)
            catalog->setCloudConnect(cloud);
        const bool syncPresets = settings ? settings->cloudConnectSyncPresets() : true;
        cloud->setBlockAI(settings && settings->cloudConnectNoAI());
        cloud->setSyncPresets(syncPresets);
        cloud->setSyncExtras(syncPresets);
        cloud->setAutoDownloadExtras(syncPresets);

        if (m_upgradeDatabaseCmd) {
            for (const ZNExploreKey &key : m_upgradeDatabaseCmd->upgradedKeys()) {
                QString guid;
                const int found = catalog ? catalog->guidForKey(key, guid) : kErrNoCatalogService;
                if (found != 0) {
                    EL_LOGGED(found);
                    continue;
                }
                if (!guid.isEmpty())
                    EL_LOGGED(cloud->syncObjectAsync(guid, kUpgradedItemSyncPriority));
            }
            m_upgradeDatabaseCmd->deleteLater();
            m_upgradeDatabaseCmd = nullptr;
        }

        auto *listener = new ELAssetMgrListener;
        ELAssetMgr::sharedInstance()->registerListener(listener, kAssetListenerDelayMs);
        listener->Release();
    }
    if (ndService)
        ndService->Release();
    return EL_LOGGED(result);
}

// ---------------------------------------------------------------------------
// Listeners, shared buffers and the browse services

int ELApplication::startExploreSvcListener()
{
    if (!m_exploreSvcListener) {
        m_exploreSvcListener = new ELExploreSvcListener;
        m_exploreSvcListener->start();
    }
    return 0;
}

int ELApplication::startNDSvcListener()
{
    // The listener starts its thread itself.
    if (!m_ndSvcListener) {
        m_ndSvcListener = new ELNDSvcListener;
        ZNLogUTF8("ELNDSvcListener started.\n");
    }
    return 0;
}

int ELApplication::startCopyPasteBuffer()
{
    ELCopyPasteBuffer::createShared();
    return 0;
}

int ELApplication::startEmbedMgr()
{
    const ELSettings *settings = ELSettings::sharedInstance();
    BREmbedMgr *embed = BREmbedMgr::sharedInstance();
    embed->setActive(settings && settings->automaticallyEmbedMetadata());
    embed->applyDebugConfig(ZNConfig::sharedInstance());
    // Without its queue database the manager embeds nothing this run; the
    // program is still usable.
    EL_LOGGED(embed->openDatabase(elUserAppDataFolder().appended(QStringLiteral("EmbedMgr.db"), false), m_backgroundTaskMgr));
    return 0;
}

int ELApplication::startBrowseSourcesModel()
{
    BRSourcesSharedModel *model = BRSourcesSharedModel::create();
    applySourcesModelConfig();
    std::call_once(gSourcesModelCallbackOnce, [] {
        ZNConfig::sharedInstance()->registerCallback(QStringLiteral("folders_pane_model"),
                                                     std::function<void()>(applySourcesModelConfig));
    });
    model->start();
    return 0;
}

// ---------------------------------------------------------------------------
// Main window

int ELApplication::offerSettingsReset()
{
    // The question and the reset come with the settings-reset dialog; a
    // held modifier key is only noted for now.
    ZNLogUTF8("A modifier key is held at start: the settings reset is offered.\n");
    return 0;
}

void ELApplication::showRestartRecommendedNotice()
{
    if (m_restartNoticeShown || !ZNComponentMgr::instance()->restartRecommended())
        return;
    ZNLogUTF8("CMAN: Component updates were prepared or installed and a restart is recommended.\n");
    if (!m_mainWindow || !m_mainWindow->isVisible())
        return;
    VemoMessageBox::information(m_mainWindow, tr("Updates Require Restart"),
                                tr("Updates were installed or prepared that require this program to be restarted."),
                                QMessageBox::Ok);
    m_restartNoticeShown = true;
}

int ELApplication::startMainWindow()
{
    if (QGuiApplication::queryKeyboardModifiers() & (Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier))
        offerSettingsReset();

    m_mainWindow = new ELMainWindow(m_backgroundTaskMgr, m_toolbox, nullptr);
    if (m_exploreSvcListener)
        connect(m_exploreSvcListener, &ELExploreSvcListener::logoutAndQuitApp, m_mainWindow,
                &ELMainWindow::onLogoutAndQuitApp, Qt::QueuedConnection);
    int result = m_mainWindow->initializeUI();
    if (result == 0)
        result = m_mainWindow->appDidFinishLaunching();
    if (result != 0)
        return EL_LOGGED(result);

    m_mainWindow->show();
    m_mainWindow->activateWindow();
    m_mainWindow->updatePluginsFeature();
    QGuiApplication::setQuitOnLastWindowClosed(true);

    if (m_splashScreen) {
        m_splashScreen->close();
        delete m_splashScreen;
        m_splashScreen = nullptr;
    }
    showRestartRecommendedNotice();

    // The command line is opened from the event loop, after this step has
    // finished.
    QCoreApplication::postEvent(this, new ZNAppOpenFilesEvent);

    if (!m_rawTestArgument.isEmpty()) {
        QString path = m_rawTestArgument;
        path.remove(QStringLiteral("--rawtest="));
        ELRawTest::run(path);
    }
    return 0;
}
