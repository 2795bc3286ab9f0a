// The service's life cycle and job queue: priority order, cancel by job
// type within one tile, the modal run's codes, shutdown with jobs queued,
// injected failures, devices, the remote service and the asset choice.

#include "InferenceTestSupport.h"

#include "platform/core/ZNProgress.h"
#include "platform/qtcore/ZNConfig.h"
#include "platform/qtcore/services/ZNCoreMLConfigureParams.h"
#include "platform/qtcore/services/ZNCoreMLDeviceManager.h"
#include "platform/qtcore/services/ZNCoreMLInferenceProvider.h"
#include "platform/qtcore/services/ZNCoreMLInferenceService.h"
#include "platform/qtcore/services/ZNCoreMLRemoteInferenceService.h"
#include "platform/widgets/VemoProgressMgr.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace inference_test;

namespace {

// Holds the worker inside inputImage until released, so that the tests can
// fill the queue behind it.
class GateProvider : public ZNCoreMLImageProvider {
public:
    explicit GateProvider(const cv::Mat &image) : ZNCoreMLImageProvider(image) {}
    int inputImage(cv::Mat &out) const override
    {
        std::unique_lock<std::mutex> g(lock);
        entered = true;
        changed.notify_all();
        changed.wait(g, [&] { return open; });
        return ZNCoreMLImageProvider::inputImage(out);
    }
    void waitEntered()
    {
        std::unique_lock<std::mutex> g(lock);
        changed.wait(g, [&] { return entered; });
    }
    void release()
    {
        std::lock_guard<std::mutex> g(lock);
        open = true;
        changed.notify_all();
    }

private:
    mutable std::mutex lock;
    mutable std::condition_variable changed;
    mutable bool entered = false;
    bool open = false;
};

class Service : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        models = root.filePath(QStringLiteral("models"));
        ASSERT_TRUE(QDir().mkpath(models));
        ASSERT_TRUE(QFile::copy(fixture("conv3x3.onnx"), QDir(models).filePath(QStringLiteral("conv.onnx"))));
        // Small tiles: a 512x512 image takes over a hundred of them.
        ASSERT_TRUE(writeAll(QDir(models).filePath(QStringLiteral("conv.json")),
                             QJsonDocument(convManifest(150, QStringLiteral("conv.onnx"), fixtureSha(), 48, 4)).toJson()));
        service.setModelFolders({models});
        service.setCheckProgram(QStringLiteral(HD_MODEL_CHECK));
        ASSERT_EQ(service.initialize(nullptr, 0), 0);
        ASSERT_EQ(service.startup(nullptr, false), 0);
    }

    ZNCoreMLInferenceJob job(int modelID, const cv::Mat &image, int64_t value = 0, const QString &key = QString())
    {
        ZNCoreMLInferenceJob j;
        j.setModelID(modelID);
        j.setProvider(std::make_shared<ZNCoreMLImageProvider>(image));
        j.setSchedulingValue(value);
        j.setJobTypeKey(key);
        return j;
    }

    QTemporaryDir root;
    QString models;
    ZNCoreMLInferenceService service;
};

cv::Mat smallImage()
{
    return scene(Scene::Edges, 32);
}

cv::Mat largeImage()
{
    cv::Mat m(512, 512, CV_32FC3);
    cv::randu(m, 0.0, 1.0);
    return m;
}

} // namespace

TEST_F(Service, RunsJobsByPriorityThenInOrder)
{
    auto gate = std::make_shared<GateProvider>(smallImage());
    ZNCoreMLInferenceJob first = job(150, cv::Mat());
    first.setProvider(gate);
    ASSERT_EQ(service.scheduleJob(first), 0);
    gate->waitEntered();

    std::mutex lock;
    QStringList order;
    const struct {
        const char *name;
        int64_t value;
    } queued[] = {{"low", 0}, {"mid-a", 5}, {"high", 100000}, {"mid-b", 5}, {"negative", -3}};
    std::vector<ZNCoreMLInferenceJob> jobs;
    for (const auto &q : queued) {
        ZNCoreMLInferenceJob j = job(150, smallImage(), q.value);
        const QString name = QString::fromLatin1(q.name);
        j.setDoneCallback([&lock, &order, name](const ZNCoreMLInferenceJob &) {
            std::lock_guard<std::mutex> g(lock);
            order << name;
        });
        ASSERT_EQ(service.scheduleJob(j), 0);
        jobs.push_back(j);
    }
    EXPECT_EQ(service.queuedJobCount(), 5);
    gate->release();
    for (ZNCoreMLInferenceJob &j : jobs)
        EXPECT_EQ(j.wait(20000), 0);
    EXPECT_EQ(first.wait(20000), 0);
    std::lock_guard<std::mutex> g(lock);
    EXPECT_EQ(order, QStringList({"high", "mid-a", "mid-b", "low", "negative"}));
    EXPECT_EQ(jobs[0].device(), ZNCoreMLDeviceManager::cpuDevice());
}

TEST_F(Service, CancelByJobTypeStopsWithinOneTile)
{
    // The running job is cancelled while the worker holds it, just before
    // its first tile; it must end after that tile.
    auto gate = std::make_shared<GateProvider>(largeImage());
    ZNCoreMLInferenceJob running = job(150, cv::Mat(), 0, QStringLiteral("preview"));
    running.setProvider(gate);
    ZNCoreMLInferenceJob queued = job(150, smallImage(), 0, QStringLiteral("preview"));
    ZNCoreMLInferenceJob other = job(150, smallImage(), 0, QStringLiteral("export"));
    std::atomic<bool> callbackOnWorker{false};
    const std::thread::id testThread = std::this_thread::get_id();
    queued.setDoneCallback([&](const ZNCoreMLInferenceJob &) { callbackOnWorker = std::this_thread::get_id() != testThread; });
    ASSERT_EQ(service.scheduleJob(running), 0);
    gate->waitEntered();
    ASSERT_EQ(service.scheduleJob(queued), 0);
    ASSERT_EQ(service.scheduleJob(other), 0);
    EXPECT_EQ(service.cancelJobs(QStringLiteral("preview")), 2);
    gate->release();
    EXPECT_EQ(running.wait(20000), 1007);
    EXPECT_EQ(queued.wait(20000), 1007);
    EXPECT_EQ(other.wait(20000), 0);
    EXPECT_TRUE(callbackOnWorker.load());
    // 512 + 2 x 4 padding in tiles of 48 with stride 44: 12 x 12 tiles, of
    // which exactly one ran.
    EXPECT_DOUBLE_EQ(running.fraction(), 1.0 / 144.0);
}

TEST_F(Service, ShutdownWithQueuedJobsEndsEveryJobAndLaterCallsAreStopped)
{
    // The worker is held inside the first job while the others wait; the
    // shutdown must end all of them, the running one at its first tile.
    auto gate = std::make_shared<GateProvider>(largeImage());
    std::atomic<int> callbacks{0};
    std::vector<ZNCoreMLInferenceJob> jobs;
    for (int i = 0; i < 6; ++i) {
        ZNCoreMLInferenceJob j = job(150, largeImage(), i == 0 ? 10 : i);
        if (i == 0)
            j.setProvider(gate);
        j.setDoneCallback([&](const ZNCoreMLInferenceJob &) { ++callbacks; });
        ASSERT_EQ(service.scheduleJob(j), 0);
        jobs.push_back(j);
        if (i == 0)
            gate->waitEntered();
    }
    const auto start = std::chrono::steady_clock::now();
    std::thread stopper([&] { EXPECT_EQ(service.shutdown(), 0); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    gate->release();
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(callbacks.load(), 6);
    for (const ZNCoreMLInferenceJob &j : jobs)
        EXPECT_EQ(j.result(), 1007);
    EXPECT_LT(jobs[0].fraction(), 0.05);
    EXPECT_EQ(service.shutdown(), 0);
    EXPECT_TRUE(service.isStopped());
    EXPECT_EQ(service.scheduleJob(job(150, smallImage())), 1007);
    EXPECT_EQ(service.scheduleJobSync(job(150, smallImage())), 1007);
    int id = 0;
    QString name;
    EXPECT_EQ(service.latestModelIDForProblem(QStringLiteral("denoise"), id, name), 1007);
    EXPECT_EQ(service.startup(nullptr, false), 1007);
    // A new initialise starts afresh.
    ASSERT_EQ(service.initialize(nullptr, 0), 0);
    ASSERT_EQ(service.startup(nullptr, false), 0);
    EXPECT_EQ(service.scheduleJobSync(job(150, smallImage())), 0);
}

TEST_F(Service, JobResultsForBadInputMissingModelsAndTheBuiltIns)
{
    EXPECT_EQ(service.scheduleJobSync(job(999, smallImage())), 1059);
    EXPECT_EQ(service.scheduleJobSync(job(ZNCoreMLModelStore::kBuiltinDenoiseID, cv::Mat())), 1005);
    ZNCoreMLInferenceJob noProvider;
    noProvider.setModelID(ZNCoreMLModelStore::kBuiltinDenoiseID);
    EXPECT_EQ(service.scheduleJob(noProvider), 1005);

    const cv::Mat clean = scene(Scene::Edges, 64);
    const cv::Mat noisy = addNoise(clean, 0.0, 0.002);
    auto provider = std::make_shared<ZNCoreMLImageProvider>(noisy);
    ZNCoreMLInferenceJob denoise = job(ZNCoreMLModelStore::kBuiltinDenoiseID, cv::Mat());
    denoise.setProvider(provider);
    denoise.setOption(QStringLiteral("style"), 2);
    ASSERT_EQ(service.scheduleJobSync(denoise), 0);
    EXPECT_GT(psnr(clean, provider->output()), psnr(clean, noisy) + 5.0);

    // A job's own done callback may schedule more work; a synchronous wait
    // from the worker would never end and is refused.
    std::atomic<int> nested{-1};
    ZNCoreMLInferenceJob outer = job(150, smallImage());
    outer.setDoneCallback([&](const ZNCoreMLInferenceJob &) { nested = service.scheduleJobSync(job(150, smallImage())); });
    ASSERT_EQ(service.scheduleJobSync(outer), 0);
    while (nested.load() == -1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(nested.load(), 1006);
}

TEST(ServiceFailures, InjectedFailuresFollowTheOptions)
{
    ZNConfig *config = ZNConfig::sharedInstance();
    const QString group = QStringLiteral("inference_service");
    const struct {
        int fatal, retryable, expected;
    } cases[] = {{0, 0, 0}, {100, 0, 1002}, {0, 100, 1002}};
    for (const auto &c : cases) {
        config->setValueInt(group, QStringLiteral("fatal_failure_rate"), c.fatal);
        config->setValueInt(group, QStringLiteral("retryable_failure_rate"), c.retryable);
        ZNCoreMLInferenceService service;
        service.setModelFolders({QStringLiteral("/nonexistent")});
        ASSERT_EQ(service.initialize(nullptr, 0), 0);
        ASSERT_EQ(service.startup(nullptr, false), 0);
        ZNCoreMLInferenceJob j;
        j.setModelID(ZNCoreMLModelStore::kBuiltinDeblurID);
        j.setProvider(std::make_shared<ZNCoreMLImageProvider>(scene(Scene::Edges, 32)));
        EXPECT_EQ(service.scheduleJobSync(j), c.expected) << c.fatal << " " << c.retryable;
    }
    config->setValueInt(group, QStringLiteral("fatal_failure_rate"), 0);
    config->setValueInt(group, QStringLiteral("retryable_failure_rate"), 0);
}

TEST_F(Service, DebugDumpWritesTheTiles)
{
    ZNConfig::sharedInstance()->setValueBool(QStringLiteral("inference_service"), QStringLiteral("debug_dump"), true);
    ZNCoreMLInferenceService dumping;
    QTemporaryDir debug;
    dumping.setDebugFolder(debug.path());
    dumping.setModelFolders({models});
    dumping.setCheckProgram(QStringLiteral(HD_MODEL_CHECK));
    ASSERT_EQ(dumping.initialize(nullptr, 0), 0);
    ZNConfig::sharedInstance()->setValueBool(QStringLiteral("inference_service"), QStringLiteral("debug_dump"), false);
    ASSERT_EQ(dumping.startup(nullptr, false), 0);
    ASSERT_EQ(dumping.scheduleJobSync(job(150, scene(Scene::Edges, 60))), 0);
    // 60 + 2 x 4 padding in tiles of 48 with overlap 4: 2 x 2 tiles, each
    // written as input and output.
    EXPECT_EQ(QDir(debug.path()).entryList({QStringLiteral("*.png")}, QDir::Files).size(), 8);
}

TEST(ServiceModal, ScheduleJobSyncWithCodes)
{
    ZNCoreMLInferenceService service;
    service.setModelFolders({QStringLiteral("/nonexistent")});
    ASSERT_EQ(service.initialize(nullptr, 0), 0);
    ASSERT_EQ(service.startup(nullptr, false), 0);
    VemoProgressMgr *progress = VemoProgressMgr::sharedInstance();

    auto provider = std::make_shared<ZNCoreMLImageProvider>(scene(Scene::Edges, 32));
    ZNCoreMLInferenceJob ok;
    ok.setModelID(ZNCoreMLModelStore::kBuiltinDeblurID);
    ok.setProvider(provider);
    ok.setCancelEnabled(true);
    EXPECT_EQ(ZNCoreMLInferenceService::scheduleJobSyncWith(&service, nullptr, QStringLiteral("Analyzing Image"), ok), 0);
    EXPECT_FALSE(provider->output().empty());
    EXPECT_FALSE(progress->progressRunning());
    EXPECT_TRUE(ok.progress() != nullptr);

    ZNCoreMLInferenceJob withCallback;
    withCallback.setModelID(ZNCoreMLModelStore::kBuiltinDeblurID);
    withCallback.setProvider(provider);
    withCallback.setDoneCallback([](const ZNCoreMLInferenceJob &) {});
    EXPECT_EQ(ZNCoreMLInferenceService::scheduleJobSyncWith(&service, nullptr, QStringLiteral("x"), withCallback), 1006);

    service.shutdown();
    const int before = progress->currentProgressId();
    ZNCoreMLInferenceJob stopped;
    EXPECT_EQ(ZNCoreMLInferenceService::scheduleJobSyncWith(&service, nullptr, QStringLiteral("x"), stopped), 1007);
    EXPECT_EQ(progress->currentProgressId(), before); // no progress was begun
}

TEST(InferenceDevices, TheProcessorAndAutoExistAndModelsMapToThem)
{
    ZNCoreMLDeviceManager *devices = ZNCoreMLDeviceManager::sharedInstance();
    QList<ZNCoreMLDeviceID> ids;
    ASSERT_EQ(devices->enumerateDeviceIDs(ids), 0);
    ASSERT_EQ(ids.size(), 1);
    EXPECT_EQ(ids[0], ZNCoreMLDeviceID(1, 0, 0));
    EXPECT_TRUE(devices->exists(ZNCoreMLDeviceID()));
    EXPECT_TRUE(devices->exists(ids[0]));
    EXPECT_FALSE(devices->exists(ZNCoreMLDeviceID(0x10de, 0x2204, 1)));
    EXPECT_EQ(devices->deviceNameByID(ZNCoreMLDeviceID()), QStringLiteral("Auto"));
    EXPECT_TRUE(devices->deviceNameByID(ids[0]).startsWith(QStringLiteral("CPU")));
    EXPECT_TRUE(devices->deviceNameByID(ZNCoreMLDeviceID(5, 5, 5)).isEmpty());

    ASSERT_EQ(ZNConfig::sharedInstance()->loadDocument(R"({"children": [
        {"class_id": "inference_service", "display_name": "Inference Service", "items": [
          {"name": "devices", "display_name": "Devices", "value_type": 1000,
           "value": [{"device": [-1, -1, -1], "model": "ImageInpaintV1"},
                     {"device": [7, 7, 7], "model": "Gone"}]}]}]})"),
              0);
    ZNCoreMLInferenceService service;
    service.setModelFolders({QStringLiteral("/nonexistent")});
    ASSERT_EQ(service.initialize(nullptr, 0), 0);
    EXPECT_EQ(service.deviceForModel(QStringLiteral("ImageInpaintV1")), ZNCoreMLDeviceID(1, 0, 0));
    EXPECT_EQ(service.deviceForModel(QStringLiteral("Gone")), ZNCoreMLDeviceID(1, 0, 0));
    EXPECT_EQ(service.deviceForModel(QStringLiteral("Other")), ZNCoreMLDeviceID(1, 0, 0));
}

TEST(RemoteInference, OnlyALoopbackServerIsAccepted)
{
    ZNCoreMLRemoteInferenceService *remote = ZNCoreMLRemoteInferenceService::sharedInstance();
    const struct {
        const char *url;
        int result;
        bool started;
    } cases[] = {
        {"", 0, false},
        {"http://127.0.0.1:8080/infer", 0, true},
        {"https://localhost/infer", 0, true},
        {"http://[::1]:9000", 0, true},
        {"http://example.com/infer", 1005, false},
        {"http://10.0.0.1/infer", 1005, false},
        {"http://127.0.0.1.example.com/", 1005, false},
        {"file:///etc/passwd", 1005, false},
        {"not a url", 1005, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(remote->startup(QString::fromLatin1(c.url), nullptr), c.result) << c.url;
        EXPECT_EQ(remote->isStarted(), c.started) << c.url;
        remote->shutdown();
    }
}

TEST(InferenceAssets, ChoiceAndScopeFilter)
{
    ZNCoreMLInferenceService service;
    QTemporaryDir root;
    const QString models = root.filePath(QStringLiteral("models"));
    ASSERT_TRUE(QDir().mkpath(models));
    ASSERT_TRUE(QFile::copy(fixture("conv3x3.onnx"), QDir(models).filePath(QStringLiteral("conv.onnx"))));
    QJsonObject m = convManifest(160, QStringLiteral("conv.onnx"), fixtureSha(), 64, 8, 3);
    m.insert(QStringLiteral("name"), QStringLiteral("Installed"));
    ASSERT_TRUE(writeAll(QDir(models).filePath(QStringLiteral("m.json")), QJsonDocument(m).toJson()));
    service.setModelFolders({models});
    service.setCheckProgram(QStringLiteral(HD_MODEL_CHECK));
    ASSERT_EQ(service.initialize(nullptr, 0), 0);

    auto asset = [](const char *id, const char *version, int type = 13) {
        ZNComponentMgrAsset a;
        a.assetType = type;
        a.identifier = QString::fromLatin1(id);
        a.version = QString::fromLatin1(version);
        return a;
    };
    ZNComponentMgrAsset chosen;
    EXPECT_EQ(service.selectBestComponentManagerAsset({asset("A", "1.2"), asset("A", "1.10"), asset("A", "9", 4)}, chosen), 0);
    EXPECT_EQ(chosen.version, QStringLiteral("1.10"));
    EXPECT_EQ(service.selectBestComponentManagerAsset({asset("A", "1", 4)}, chosen), 1006);

    const QList<ZNComponentMgrAsset> offered = {asset("Installed", "3"), asset("Installed", "4"), asset("New", "1"),
                                                asset("Other", "1", 4)};
    QList<ZNComponentMgrAsset> selected;
    ASSERT_EQ(service.filterComponentManagerAssets(kZNComponentMgrInstallScopeAll, offered, selected), 0);
    EXPECT_EQ(selected, QList<ZNComponentMgrAsset>({offered[1], offered[2]}));
    ASSERT_EQ(service.filterComponentManagerAssets(kZNComponentMgrInstallScopeSilentUpdate, offered, selected), 0);
    EXPECT_EQ(selected, QList<ZNComponentMgrAsset>({offered[1]}));
    ASSERT_EQ(service.filterComponentManagerAssets(kZNComponentMgrInstallScopeQuit, offered, selected), 0);
    EXPECT_TRUE(selected.isEmpty());
}
