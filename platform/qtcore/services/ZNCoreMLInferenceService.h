#pragma once

// The local machine-learning inference service: knows the models (the
// built-in engines and the validated ONNX models of the model folders), runs
// inference jobs on one worker per device in priority order, and chooses
// which model assets the component manager installs.
//
// Life cycle: initialize reads the "inference_service" options and scans the
// model folders; startup starts the workers; shutdown cancels every queued
// and running job, joins the workers and is idempotent. After shutdown the
// job and model calls answer 1007 until the service is initialised again.
//
// Jobs end with their done callback on the worker (jobs still queued when
// the service stops are finished with 1007 too). Result codes: 0; 1005 no
// provider or an empty image; 1006 not started, or a synchronous call from
// the service's own worker; 1007 cancelled or stopped; 1016 no model for the
// problem; 1059 the model (or its file) is missing; 1002 the model failed.

#include "platform/core/ZNProduct.h"
#include "platform/core/ZNProgressRef.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/qtcore/services/ZNComponentMgrAsset.h"
#include "platform/qtcore/services/ZNComponentMgrRequests.h"
#include "platform/qtcore/services/ZNCoreMLInferenceJob.h"
#include "platform/qtcore/services/ZNCoreMLModelStore.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

class QWidget;

class ZNCoreMLInferenceService {
public:
    static ZNCoreMLInferenceService *sharedInstance();

    // Services of their own (tests); the program uses the shared one.
    ZNCoreMLInferenceService();
    ~ZNCoreMLInferenceService();
    ZNCoreMLInferenceService(const ZNCoreMLInferenceService &) = delete;
    ZNCoreMLInferenceService &operator=(const ZNCoreMLInferenceService &) = delete;

    int initialize(ZNProductRef product, int flags);
    bool isInitialized() const;
    int startup(ZNProductRef product, bool preloadModels);
    bool isStarted() const;
    // Set by shutdown, cleared by the next initialize.
    bool isStopped() const;
    int shutdown();
    ZNProductRef product() const;

    // The folders scanned for installed models, in order. Empty (the
    // default): "models" in the product's system data folder and in its user
    // data folder. Takes effect at the next initialize.
    void setModelFolders(const QStringList &folders);
    QStringList modelFolders() const;
    // The model checker program (default: ZNCoreMLModelStore::defaultCheckProgram).
    void setCheckProgram(const QString &path);
    // Where "debug_dump" writes (default: "InferenceDebug" in the temporary folder).
    void setDebugFolder(const QString &folder);
    QString debugFolder() const;

    // --- Models -----------------------------------------------------------
    // The newest valid model of a problem: installed ONNX models rank above
    // the built-in engine of the problem, then the higher version wins.
    int latestModelIDForProblem(const QString &problem, int &outModelID, QString &outName) const;
    int latestModelIDForProblem(const QString &problem, QString &outModelID, int &outVersion) const;
    // The valid models of a problem, best first.
    QList<ZNCoreMLModelManifest> manifestsForProblem(const QString &problem) const;
    // Every model read at initialize, the invalid ones with their reason.
    QList<ZNCoreMLModelManifest> allManifests() const;
    int manifestForModel(int modelID, ZNCoreMLModelManifest &out) const;
    // The device a model runs on, from the "devices" option.
    ZNCoreMLDeviceID deviceForModel(const QString &modelName) const;

    // --- Jobs -------------------------------------------------------------
    int scheduleJob(const ZNCoreMLInferenceJob &job);
    // Schedules and waits for the job's end; its result.
    int scheduleJobSync(const ZNCoreMLInferenceJob &job);
    // Runs the job under the application's modal progress over widget: 1007
    // at once when the service is stopped; 1006 when the job already has a
    // done callback. (Defined in the widgets layer, which owns the progress.)
    static int scheduleJobSyncWith(ZNCoreMLInferenceService *service, QWidget *widget, const QString &title,
                                   ZNCoreMLInferenceJob job);
    // Cancels the queued and running jobs of one job-type key; how many.
    int cancelJobs(const QString &jobTypeKey);
    int queuedJobCount() const;

    // --- Reports ------------------------------------------------------------
    // Times each model's test run (repetitions times, each within timeoutMs)
    // and writes "compile_report.json" and "compile_report.csv" to folder.
    int modelCompileReport(ZNProductRef product, ZNProgressRef progress, CFURLRef folder, int timeoutMs,
                           int repetitions);
    int modelCompileReport(ZNProductRef product, ZNProgressRef progress, const QString &folder, int timeoutMs,
                           int repetitions);
    // Runs each valid model on up to maxSamples samples of its problem
    // ("<samples>/<problem>/<name>.png" with "<name>.expected.png") and
    // compares with the expected output: a sample passes when the mean
    // absolute difference is within meanTolerance and the largest within
    // maxTolerance. Writes "validation_report.json" and ".csv" to folder.
    int modelValidationReport(ZNProductRef product, ZNProgressRef progress, CFURLRef samples, CFURLRef folder,
                              int maxSamples, double meanTolerance, double maxTolerance);
    int modelValidationReport(ZNProductRef product, ZNProgressRef progress, const QString &samples,
                              const QString &folder, int maxSamples, double meanTolerance, double maxTolerance);

    // --- Component manager (asset type 13) ------------------------------------
    // The newest candidate of type 13; 1006 without one.
    int selectBestComponentManagerAsset(const QList<ZNComponentMgrAsset> &candidates, ZNComponentMgrAsset &chosen) const;
    // The type-13 assets to install for scope: none for "quit"; for a silent
    // update only newer versions of installed models; otherwise every asset
    // not installed at its version or a newer one.
    int filterComponentManagerAssets(ZNComponentMgrInstallScope scope, const QList<ZNComponentMgrAsset> &assets,
                                     QList<ZNComponentMgrAsset> &selected) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
