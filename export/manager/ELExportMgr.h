#pragma once

// The single entry point of every export: it keeps the client id of the
// background task manager that background exports run on, the number of
// threads each background export may use, and the export log level. One
// for the process, made on first use and never destroyed. GUI thread,
// except where noted.

#include "platform/corefoundation/CFBase.h"
#include "platform/qtcore/ZNQtPath.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QMutex>

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <memory>

class ELExportForegroundThread;
class ELExportJobData;
class ELTaskMgrExportJob;
class IZNBackgroundTaskMgrImplementation;
class QWidget;
struct ZNBackgroundTaskProgressError;
class ZNBackgroundTaskMgr;
class ZNConfig;
class ZNExploreKey;
class ZNPhotoLocation;
class ELExportParams2;
class ELExportPhoto;
class ELExportPhotoList;
class ZNNDPresetCategory;
struct _ELExportContextInfo;
#include "platform/core/ZNProgressRef.h"

class ELExportMgr
{
public:
    static ELExportMgr *sharedInstance();

    // Once, at the main window's start: keeps the task manager and a new
    // client id of it, and reads the log level from the advanced options
    // ("export_mgr"/"log_level"), again whenever that group changes.
    // Returns 0.
    int setup(ZNBackgroundTaskMgr *taskManager);
    ZNBackgroundTaskMgr *taskManager() const { return mTaskManager; }
    int clientId() const { return mClientId; }

    // A module became active (its plug-in id; empty for none): background
    // exports get max(2, processors / 2) threads while the browse module is
    // active, else max(1, processors / 4). Nothing for an empty id.
    void onPluginSwitched(const QByteArray &pluginID);
    // The thread count that onPluginSwitched chooses for a module and a
    // processor count.
    static int threadCountFor(const QByteArray &pluginID, int processors);
    int backgroundThreadCount() const;
    // Gives every queued or running background export the count; new ones
    // take backgroundThreadCount.
    void setJobThreadCount(int count);

    // The export log level: above 0 every part of the export logs verbose
    // lines. Any thread.
    static int exportRunMode();
    static void setLogLevel(int level);
    // Reads the log level from the options.
    static void readLogLevel(ZNConfig *config);

    using PresetPtr = std::shared_ptr<ELExportParams2>;
    using PresetList = QList<PresetPtr>;
    using PhotoPtr = std::shared_ptr<ELExportPhoto>;

    // What the manager asks of the application above it: its settings, the
    // host's edition, analytics, the main window, and the dialogs it shows.
    // The application fills the members at start-up; an empty member keeps
    // the manager's own behaviour (settings kept in memory, the standard
    // dialogs). Tests replace the dialogs and the disk probes. GUI thread.
    struct Environment {
        std::function<QList<QByteArray>()> enabledPresetIds;
        std::function<void(const QList<QByteArray> &ids)> setEnabledPresetIds;
        std::function<QByteArray()> lastPresetId;
        std::function<void(const QByteArray &id)> setLastPresetId;
        std::function<bool()> exportInBackground;
        // The document edit options: file format and colour profile name.
        std::function<void(int &fileType, QString &colorProfile)> docEditOptions;
        std::function<bool()> isStoreEdition;
        std::function<bool()> isSuiteResizeOrKeywordProduct;
        std::function<QString()> appTitle;
        // The product's per-user application-data folder.
        std::function<ZNQtPath()> userAppDataFolder;
        std::function<void(const QString &feature)> trackFeature;
        // False when the user does not want to export sync-preview data.
        std::function<bool()> confirmUseSyncPreviewData;
        std::function<QWidget *()> mainWindow;
        // The export dialog: true with the presets to export, false when
        // cancelled.
        std::function<bool(const _ELExportContextInfo &context, int dialogFlag, bool allowResize, QWidget *parent,
                           PresetList &out)>
            runDialog;
        // A folder chooser; an empty path when cancelled.
        std::function<ZNQtPath(QWidget *parent, const QString &caption)> chooseFolder;
        // A modal warning with the single button Ok.
        std::function<void(QWidget *parent, const QString &title, const QString &text)> warn;
        // Free bytes of the volume at the path, -1 when unknown.
        std::function<qint64(const QString &volume)> freeBytes;
        // Whether this process may create files in the folder.
        std::function<bool(const ZNQtPath &folder)> isWritable;
        // A script command's stored answer: 1 approved, 0 declined, -1 never
        // asked; and storing one.
        std::function<int(const QString &command)> scriptDecision;
        std::function<void(const QString &command, bool approved)> setScriptDecision;
        // Asks whether the preset's script may run.
        std::function<bool(QWidget *parent, const QString &presetName, const QString &command)> askScript;
    };
    // The members that are set replace the current ones.
    void setEnvironment(const Environment &environment);
    // The environment with every member filled (the manager's own where
    // none was set).
    Environment environment() const;
    void resetEnvironmentForTesting();

    // ---- Preset store (the settings service's category "export.styles")
    int presetCategory(ZNNDPresetCategory *&out);
    // 1005 for an empty id; 0 with out empty when nothing is stored there.
    int loadPreset(const QByteArray &id, PresetPtr &out);
    // Every stored preset with a name; bodies that do not read are skipped.
    int loadExportPresets(PresetList &out);
    // A preset without guid gets its id from the store; outId and the
    // record's guid receive it.
    int saveExportPreset(const PresetPtr &preset, QByteArray &outId);
    int deletePreset(const QByteArray &id);
    // The stored default settings of this catalog, or new ones from the
    // document edit options; isDefault set. Empty without a catalog.
    PresetPtr defaultPreset();
    static QByteArray defaultPresetId(const QString &databaseGuid);
    bool isPresetOffered(const PresetPtr &preset) const;
    // The enabled ids and the last id of the dialog; true when any.
    bool exportWithPreviousPresets(QList<QByteArray> &ids, bool &inBackground) const;
    void batchFolder(ZNQtPath &out) const;

    // ---- Entries. Each returns 0, 1007 for the user's cancel, or a code.
    int exportItems(const QList<PhotoPtr> &items, void *unused, QWidget *parent, int dialogFlag, bool allowResize);
    int exportWithDialog(const ZNExploreKey &currentKey, const QList<ZNPhotoLocation *> &locations, QWidget *parent,
                         int dialogFlag);
    // documentSource may be null; see exportWithPresets in the .cpp.
    int exportWithPresets(const ZNExploreKey &currentKey, const QList<ZNPhotoLocation *> &locations,
                          class IELExportDocumentSource *documentSource, const QList<QByteArray> &presetIds,
                          bool async, int dialogFlag, QWidget *parent);
    int exportDocumentsWithPresets(const QList<PhotoPtr> &items, const QList<QByteArray> &presetIds, bool async,
                                   int dialogFlag, QWidget *parent);
    int exportToFiles(const QList<ZNPhotoLocation *> &locations, const PresetPtr &preset, QWidget *parent,
                      QList<ZNQtPath> &outPaths);
    int runExport(const std::shared_ptr<ELExportJobData> &job);
    bool showExportDialog(const _ELExportContextInfo &context, PresetList &out, int dialogFlag, bool allowResize,
                          QWidget *parent);

    // ---- Context
    int createExportContext(const QList<ZNPhotoLocation *> &locations, bool recurse, bool withProgress,
                            _ELExportContextInfo &context);
    int fillExportContext(const QList<ZNPhotoLocation *> &locations, bool recurse, ZNProgressRef progress,
                          _ELExportContextInfo &context);
    int collectPhotos(const QList<ZNPhotoLocation *> &locations, bool recurse, ZNProgressRef progress,
                      _ELExportContextInfo &context);
    int makeExportPhoto(ZNPhotoLocation *location, PhotoPtr &out);
    int makeExportPhotoForKey(const ZNExploreKey &key, PhotoPtr &out);

    // ---- Preflight
    int askDestination(const std::shared_ptr<ELExportJobData> &job);
    int preflight(const std::shared_ptr<ELExportJobData> &job);
    bool preflightPreset(const PresetPtr &preset, const std::shared_ptr<ELExportJobData> &job, QWidget *parent);
    bool checkDestination(const PresetPtr &preset, const ZNQtPath &folder, QWidget *parent);
    bool checkWatermarks(const PresetPtr &preset);
    bool checkFreeSpace(const PresetPtr &preset, const std::shared_ptr<ELExportPhotoList> &photos, int logFlag,
                        QString &outMessage);
    static double estimateExportSizeMB(const ELExportParams2 &preset, ELExportPhoto &photo);
    // Asks, once per command text, about the scripts of the job's presets
    // that were never answered; the answers are stored. GUI thread, before
    // the job runs.
    void confirmScripts(const std::shared_ptr<ELExportJobData> &job);
    // The answer that confirmScripts found for the command: only approved
    // scripts run. Any thread.
    bool scriptApproved(const QString &command) const;

    // Runs the job on a foreground thread under the modal progress and
    // returns when it has ended; with outPaths, the written files are put
    // there. When photos failed (and the run was not cancelled) the export
    // report is shown, and with outPaths a run that was otherwise fine
    // returns 1001. Codes other than 0 and 1007 are logged.
    int runForeground(const std::shared_ptr<ELExportJobData> &job, QList<ZNQtPath> *outPaths = nullptr);
    // "Export Report": exported and failed counts, "Close" and, when the
    // run has a log, "Show Log", which opens the log.
    void showExportReport(ELExportForegroundThread *thread);

    // Queues the job on the background task manager as "Export Job %1"
    // and returns at once: 0, the job's validation failure (nothing
    // queued, no job number used) or the manager's.
    int runBackground(const std::shared_ptr<ELExportJobData> &job);
    // The completion callback: the job leaves the list. Any thread.
    void onJobFinished(IZNBackgroundTaskMgrImplementation *job, int code,
                       const QList<ZNBackgroundTaskProgressError> &errors);
    // Background exports queued or running.
    int jobCount() const;
    // Background exports started in this process.
    int jobCounter() const { return mJobCounter; }

    static const char *const kLogSource;

private:
    ELExportMgr() = default;

    int mJobCounter = 0;
    QList<ELTaskMgrExportJob *> mJobs;   // one reference each, under mJobLock

    ZNBackgroundTaskMgr *mTaskManager = nullptr;
    int mClientId = 0;
    int mConfigCallback = 0;
    mutable QMutex mJobLock;
    int mBackgroundThreadCount = 1;

    QMutex mPresetLock;
    Environment mEnvironment;
    mutable QMutex mEnvironmentLock;
    // In-memory settings used until the application provides its own.
    QList<QByteArray> mEnabledIds;
    QByteArray mLastId;
    QHash<QString, bool> mScriptDecisions;
    QHash<QString, bool> mApprovedScripts;
};

// Where a preset entry can take the live document of the module that
// exports (editor, resize): its current photo's key, plug-in and document.
class IELExportDocumentSource
{
public:
    virtual ~IELExportDocumentSource() = default;
    virtual int currentExploreKey(ZNExploreKey &key) = 0;
    // 0, 1007 or 1025 are accepted; doc is retained for the caller;
    // settings (may stay null) retained for the caller.
    virtual int currentDocument(QByteArray &pluginId, struct ZNDoc *&doc, CFDataRef &settings) = 0;
};
