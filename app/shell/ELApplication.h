#pragma once

// The process's single application object: it owns the start-up manager and
// registers the program's named start-up steps, each a start and an optional
// stop function returning 0 on success, 1007 when the user cancelled, or the
// error code that the function has already logged.

#include "platform/core/ZNProgressRef.h"
#include "platform/qtcore/ZNStartupManager.h"
#include "platform/qtcore/services/ZNNDServiceParams.h"
#include "platform/widgets/VemoApplication.h"

#include <QtCore/QStringList>

#include <array>
#include <functional>
#include <memory>

class QSplashScreen;
class ELMainWindow;
class ELToolbox;
class ELSingleInstance;
class ELComponentInstallDialog;
class ELExploreSvcListener;
class ELNDSvcListener;
class ELSettings;
class ELExploreUpgradeDatabaseCmd;
class ZNBackgroundTaskMgr;
class ZNExploreParams;
class ZNNDCommviDiravaMgr;
class ZNNDServiceParams;

class ELApplication : public VemoApplication
{
    Q_OBJECT
public:
    // Host applications that can start the program, as given by "--host=".
    enum HostKind {
        kHostNone = 0,
        kHostPhotoshop = 1,
        kHostLightroom = 2,
        kHostPhotos = 3,
        kHostAffinityPhoto = 4,
        kHostCorelPaint = 5,
        kHostCaptureOne = 6,
    };
    // Order of the language switches and of languageSwitches.
    enum Language { kGerman, kSpanish, kFrench, kItalian, kJapanese, kKorean, kDutch, kRussian,
                    kPortuguese, kChinese, kLanguageCount };

    ELApplication(int &argc, char **argv);
    ~ELApplication() override;

    static ELApplication *instance();

    // Registers the steps, starts them and runs the event loop; returns its
    // exit code (the failing step's code when start-up stops).
    int run();

    // How the program was started: kHostPhotos when a store build runs a
    // photo handed over by the system's photo library application, else the
    // "--host=" switch of the command line (kHostNone without one).
    int hostKind() const;
    const QStringList &arguments() const { return m_arguments; }
    bool languageSwitch(Language language) const { return languageSwitches[language]; }
    QString rawTestArgument() const { return m_rawTestArgument; }
    ELMainWindow *mainWindow() const { return m_mainWindow; }
    ELToolbox *toolbox() const { return m_toolbox; }
    ZNStartupManager &startupManager() { return m_startupManager; }

    // One start-up step as registered: name, flag, start and stop. Exposed so
    // tests can replace a step's functions before run().
    struct Step {
        QString name;
        ZNStartupStepFlag flag;
        std::function<int()> start;
        std::function<int()> stop;
    };
    std::vector<Step> &steps();

    // Process-wide count of document saves in flight, polled by the main
    // window's stop.
    static int runningSaveCount();

    // Parses the switches of the command line into the fields above; called
    // once by the constructor.
    void parseCommandLine();

    // Opens the settings store through open(). 0; without a store the
    // failure is logged, the user is told, and 1016 stops start-up.
    static int openSettingsStore(const std::function<ELSettings *()> &open);

    // The catalog service's parameters for this run (settings, host kind,
    // folders, the recovery question and the sidecar reader). Rewrites a
    // stored scan interval of one minute as five minutes.
    ZNExploreParams makeExploreParams();
    // What a catalog upgrade's result means for start-up: 0 and 1007 go on;
    // 1069 tells the user that the old catalog could not be converted; any
    // other code is logged. Returns the code that ends start-up, or 0.
    static int finishCatalogUpgrade(int result);
    // A new parameter object of the non-destructive service in out (one
    // reference for the caller): its folders, the catalog's id, the sidecar
    // flag, the error dialog, the preset types and the photo settings that
    // crashed earlier runs. 0.
    int createNDParams(ZNNDServiceParams *&out);
    // Hands the photo settings that crashed earlier runs to the service as
    // corrupt. 0; failures are logged.
    int quarantineBadPhotoSettings();
    // The photo settings that crashed earlier runs, as the crash-slot
    // tracker found them at start.
    static QList<ZNNDServiceParams::BadPhotoSetting> badPhotoSettings();
    // Offered when a modifier key is held at start. 0.
    int offerSettingsReset();
    // Tells the user, once per run and over the shown main window, that
    // installed component updates need a restart.
    void showRestartRecommendedNotice();

signals:
    void deviceConfigChanged();
    void computerWillSleep();
    void computerDidWake();

protected:
    // Opens the command line's files, keeps the crash reporter's user
    // details, and quits by closing the main window.
    bool event(QEvent *event) override;

private slots:
    void onStepStarting(ZNStartupTimingPhase phase, const ZNStartupStepTiming &timing);
    void onStepFinished(ZNStartupTimingPhase phase, const ZNStartupStepTiming &timing);

private:
    void registerMetaTypes();
    void buildStepTable();

    // Start functions built here; the others come with their own subsystems.
    // The process, appearance and core-service steps are in
    // ELApplicationStartSteps.cpp.
    int startProcessInit();
    int startLocale();
    int startStyling();
    // Ends start-up with 1123 when this product, or one that may not run
    // beside it, already runs (ELSingleInstance.h).
    int startConflictResolution();
    int startSplashScreen();
    int startCMS();
    int startDebugFolders();
    int startCrashReporting();
    int startAnalytics();
    int startPixelCreator();
    int startNetworking();
    int startBadTrackers();
    int startFirstUserDataMigration();
    int startAutoUpdate();
    int startBackgroundTaskMgr();
    int startInferenceServiceInitialize();
    int startRawlineInitialize();
    int startImageCacheMgr();
    int startMapService();
    int startTagwiseModel();
    // Catalog, settings services, previews, cloud sync, listeners and the
    // main window: ELApplicationServiceSteps.cpp.
    int initializeExploreService();
    int startStackConfig();
    int startPreviewService();
    int startNDService();
    int startCommviDiravaMgr();
    int initializePhotoSettingsCache();
    int startLensMgr();
    int startAutoCropMgr();
    int startSecondUserDataMigration();
    int initializeCloudConnect();
    int startExploreSvcListener();
    int startNDSvcListener();
    int startCopyPasteBuffer();
    int startEmbedMgr();
    int startBrowseSourcesModel();
    int startMainWindow();
    // The component manager, inference services, raw engine configuration,
    // catalog loader, quick masks, preset ingestion and style advisor:
    // ELApplicationServiceStartup.cpp.
    int startupComponentManager();
    int startupInferenceService();
    int startupRawEngine();
    int startupExploreService();
    int startupAIQuickMask();
    int ingestPresets();
    int startupStyleAdvisor();
    // Stop functions.
    int stopProcessInit();
    int stopConflictResolution();
    int stopCrashReporting();
    int stopAnalytics();
    int stopGraphicsDevices();
    int stopPixelCreator();
    int stopNetworking();
    int stopBadTrackers();
    int stopAutoUpdate();
    int stopBackgroundTaskMgr();
    int stopComponentManagerStartup();
    int stopInferenceServiceStartup();
    int stopImageCacheMgr();
    int stopMapService();
    int stopExploreServiceInitialize();
    int stopPreviewService();
    int stopNDService();
    int stopExploreServiceStartup();
    int stopCommviDiravaMgr();
    int stopPhotoSettingsCache();
    int stopAIQuickMaskMgr();
    int stopAutoCropMgr();
    int stopCloudConnect();
    int stopExploreSvcListener();
    int stopNDSvcListener();
    int stopAIStyleAdvisor();
    int stopCopyPasteBuffer();
    int stopEmbedMgr();
    int stopBrowseSourcesModel();
    int stopMainWindow();

    ZNStartupManager m_startupManager;
    ELSingleInstance *m_singleInstance = nullptr;
    QSplashScreen *m_splashScreen = nullptr;
    ELComponentInstallDialog *m_componentInstallDialog = nullptr;
    // The installation dialog's progress handle (one reference), handed to
    // the component manager's installation; null until the dialog exists.
    ZNProgressRef m_componentProgress = nullptr;
    ELMainWindow *m_mainWindow = nullptr;
    int m_hostKind = kHostNone;
    ELToolbox *m_toolbox = nullptr;
    ZNBackgroundTaskMgr *m_backgroundTaskMgr = nullptr;
    ZNNDCommviDiravaMgr *m_commviDiravaMgr = nullptr;
    ELExploreUpgradeDatabaseCmd *m_upgradeDatabaseCmd = nullptr;
    ELExploreSvcListener *m_exploreSvcListener = nullptr;
    ELNDSvcListener *m_ndSvcListener = nullptr;
    bool m_restartNoticeShown = false;
    std::array<bool, kLanguageCount> languageSwitches{};
    QStringList m_arguments;
    QString m_rawTestArgument;
    std::vector<Step> m_steps;
};
