#include "platform/qtcore/services/ZNCoreMLInferenceService.h"

#include "platform/core/ZNLog.h"
#include "platform/core/ZNProgress.h"
#include "platform/qtcore/ZNConfig.h"
#include "platform/qtcore/ZNQtPathUtils.h"
#include "platform/qtcore/ZNQtStringUtils.h"
#include "platform/qtcore/services/ZNCoreMLConfigureParams.h"
#include "platform/qtcore/services/ZNCoreMLDeviceManager.h"
#include "platform/qtcore/services/ZNCoreMLEngines.h"
#include "platform/qtcore/services/ZNCoreMLInferenceProvider.h"
#include "platform/qtcore/services/ZNCoreMLOnnxRunner.h"

#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtNetwork/QHostInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QVersionNumber>
#include <QtGui/QImage>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <map>
#include <mutex>
#include <random>
#include <thread>

namespace {

const QString kGroup = QStringLiteral("inference_service");
// Seed of the injected failures, so that a run with a failure rate set can
// be repeated.
constexpr unsigned kFailureSeed = 0x1d35u;
// Informational lines carry this priority; "log_priority" is the lowest
// priority that is still written ("Off" writes none).
constexpr int kInfoPriority = 100000;

cv::Mat imageFromFile(const QString &path, int *outDepth = nullptr)
{
    QImage image(path);
    if (image.isNull())
        return cv::Mat();
    const bool deep = image.depth() > 32;
    if (outDepth)
        *outDepth = deep ? 16 : 8;
    cv::Mat out;
    if (deep) {
        image = image.convertToFormat(QImage::Format_RGBX64);
        cv::Mat rgba(image.height(), image.width(), CV_16UC4, image.bits(), size_t(image.bytesPerLine()));
        cv::cvtColor(rgba, out, cv::COLOR_RGBA2RGB);
        out.convertTo(out, CV_32FC3, 1.0 / 65535.0);
    } else {
        image = image.convertToFormat(QImage::Format_RGB888);
        cv::Mat rgb(image.height(), image.width(), CV_8UC3, image.bits(), size_t(image.bytesPerLine()));
        rgb.convertTo(out, CV_32FC3, 1.0 / 255.0);
    }
    return out;
}

bool writeImage(const cv::Mat &image, const QString &path)
{
    cv::Mat rgb;
    if (image.channels() == 1)
        cv::cvtColor(image, rgb, cv::COLOR_GRAY2RGB);
    else
        rgb = image;
    cv::Mat bytes;
    rgb.convertTo(bytes, CV_8UC3, 255.0);
    QImage q(bytes.data, bytes.cols, bytes.rows, int(bytes.step), QImage::Format_RGB888);
    return q.save(path, "PNG");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QString csvField(QString s)
{
    if (s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n')))
        return QLatin1Char('"') + s.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return s;
}

QString productName(ZNProductRef product)
{
    if (!product)
        return QString();
    return ZNQtStringUtils::createQStringFromCFStringRef(ZNProductGetName(product));
}

QString urlPath(CFURLRef url)
{
    return url ? ZNQtStringUtils::createQStringFileSystemRepresentationFromCFUrlRef(url) : QString();
}

// Ranking: installed models above built-ins, then the higher version, then
// the higher id.
bool betterModel(const ZNCoreMLModelManifest &a, const ZNCoreMLModelManifest &b)
{
    if (a.kind != b.kind)
        return a.kind == ZNCoreMLModelManifest::kOnnx;
    if (a.version != b.version)
        return a.version > b.version;
    return a.id > b.id;
}

} // namespace

struct ZNCoreMLInferenceService::Private {
    mutable std::mutex lock;
    std::condition_variable wake;
    bool initialized = false;
    bool started = false;
    std::atomic<bool> stopped{false};
    ZNProductRef product = nullptr;

    QStringList folders;
    QString checkProgram;
    QString debugFolder;

    // Options.
    bool cacheModels = true;
    bool debugDump = false;
    int fatalFailureRate = 0;
    int retryableFailureRate = 0;
    int logPriority = kInfoPriority;
    QVariantList devices;
    std::mt19937 failures{kFailureSeed};

    QList<ZNCoreMLModelManifest> models;
    std::map<int, std::shared_ptr<cv::dnn::Net>> nets;
    std::mutex netLock;

    // Key: (-scheduling value, sequence), so the map's first entry runs next.
    std::map<std::pair<int64_t, uint64_t>, ZNCoreMLInferenceJob> queue;
    std::vector<ZNCoreMLInferenceJob> running;
    uint64_t sequence = 0;
    std::vector<std::thread> workers;
    std::vector<std::thread::id> workerIDs;
    std::atomic<int> dumpCounter{0};

    void info(const QString &text) const
    {
        if (kInfoPriority >= logPriority)
            ZNLogUTF8("%s\n", text.toUtf8().constData());
    }

    bool modelLocked(int id, ZNCoreMLModelManifest &out) const
    {
        for (const ZNCoreMLModelManifest &m : models)
            if (m.id == id && m.valid) {
                out = m;
                return true;
            }
        return false;
    }

    void workerLoop();
    int runJob(ZNCoreMLInferenceJob &job);
    int runModel(const ZNCoreMLModelManifest &model, const cv::Mat &in, cv::Mat &out, const ZNCoreMLInferenceJob *job);
    int netFor(const ZNCoreMLModelManifest &model, std::shared_ptr<cv::dnn::Net> &net);
    void complete(ZNCoreMLInferenceJob &job, int result);
    void dump(const cv::Mat &image, const QString &label);
};

ZNCoreMLInferenceService *ZNCoreMLInferenceService::sharedInstance()
{
    static ZNCoreMLInferenceService instance;
    return &instance;
}

ZNCoreMLInferenceService::ZNCoreMLInferenceService() : d(std::make_unique<Private>())
{
    d->debugFolder = QDir::temp().filePath(QStringLiteral("InferenceDebug"));
}

ZNCoreMLInferenceService::~ZNCoreMLInferenceService()
{
    shutdown();
}

void ZNCoreMLInferenceService::setModelFolders(const QStringList &folders)
{
    std::lock_guard<std::mutex> g(d->lock);
    d->folders = folders;
}

QStringList ZNCoreMLInferenceService::modelFolders() const
{
    std::lock_guard<std::mutex> g(d->lock);
    if (!d->folders.isEmpty() || !d->product)
        return d->folders;
    const QString name = productName(d->product);
    QStringList folders;
    const ZNQtPath system = ZNQtPathUtils::getSystemDataPathForProduct(name);
    if (!system.isEmpty())
        folders << QDir(system.path()).filePath(QStringLiteral("models"));
    const ZNQtPath user = ZNQtPathUtils::getUserAppDataPathForProduct(name, QString(), false);
    if (!user.isEmpty())
        folders << QDir(user.path()).filePath(QStringLiteral("models"));
    return folders;
}

void ZNCoreMLInferenceService::setCheckProgram(const QString &path)
{
    std::lock_guard<std::mutex> g(d->lock);
    d->checkProgram = path;
}

void ZNCoreMLInferenceService::setDebugFolder(const QString &folder)
{
    std::lock_guard<std::mutex> g(d->lock);
    d->debugFolder = folder;
}

QString ZNCoreMLInferenceService::debugFolder() const
{
    std::lock_guard<std::mutex> g(d->lock);
    return d->debugFolder;
}

int ZNCoreMLInferenceService::initialize(ZNProductRef product, int flags)
{
    Q_UNUSED(flags);
    {
        std::lock_guard<std::mutex> g(d->lock);
        if (d->initialized && !d->stopped.load())
            return 0;
        d->product = product;
        d->stopped = false;

        ZNConfig *config = ZNConfig::sharedInstance();
        d->cacheModels = config->valueBool(kGroup, QStringLiteral("cache_models"), true);
        d->debugDump = config->valueBool(kGroup, QStringLiteral("debug_dump"), false);
        d->fatalFailureRate = std::clamp(config->valueInt(kGroup, QStringLiteral("fatal_failure_rate"), 0), 0, 100);
        d->retryableFailureRate =
            std::clamp(config->valueInt(kGroup, QStringLiteral("retryable_failure_rate"), 0), 0, 100);
        d->logPriority = config->valueInt(kGroup, QStringLiteral("log_priority"), kInfoPriority);
        d->devices = config->configItem(kGroup, QStringLiteral("devices")).toList();
        d->failures.seed(kFailureSeed);
    }

    const QStringList folders = modelFolders();
    QString checker;
    {
        std::lock_guard<std::mutex> g(d->lock);
        checker = d->checkProgram.isEmpty() ? ZNCoreMLModelStore::defaultCheckProgram() : d->checkProgram;
    }
    QList<ZNCoreMLModelManifest> models = ZNCoreMLModelStore::builtins();
    const int builtinCount = int(models.size());
    for (const QString &folder : folders)
        models += ZNCoreMLModelStore::scanFolder(folder, checker);
    int invalid = 0;
    for (int i = builtinCount; i < models.size(); ++i) {
        ZNCoreMLModelManifest &m = models[i];
        if (m.valid) {
            for (int j = 0; j < i; ++j)
                if (models[j].id == m.id && models[j].valid) {
                    m.valid = false;
                    m.invalidReason = QStringLiteral("id %1 is taken").arg(m.id);
                }
        }
        if (!m.valid) {
            ++invalid;
            ZNLogUTF8("Inference model \"%s\" (%s) is invalid: %s\n", m.name.toUtf8().constData(),
                      QDir::toNativeSeparators(m.manifestPath).toUtf8().constData(),
                      m.invalidReason.toUtf8().constData());
        }
    }
    {
        std::lock_guard<std::mutex> g(d->netLock);
        d->nets.clear();
    }
    std::lock_guard<std::mutex> g(d->lock);
    d->models = models;
    d->initialized = true;
    d->info(QStringLiteral("Inference service: %1 built-in engines, %2 installed models (%3 invalid) in %4.")
                .arg(builtinCount)
                .arg(models.size() - builtinCount - invalid)
                .arg(invalid)
                .arg(folders.isEmpty() ? QStringLiteral("no model folder") : folders.join(QStringLiteral(", "))));
    return 0;
}

bool ZNCoreMLInferenceService::isInitialized() const
{
    std::lock_guard<std::mutex> g(d->lock);
    return d->initialized;
}

int ZNCoreMLInferenceService::startup(ZNProductRef product, bool preloadModels)
{
    if (d->stopped.load())
        return 1007;
    if (!isInitialized()) {
        const int result = initialize(product, 0);
        if (result != 0)
            return result;
    }
    QList<ZNCoreMLModelManifest> toLoad;
    {
        std::lock_guard<std::mutex> g(d->lock);
        if (d->started)
            return 0;
        if (product)
            d->product = product;
        QList<ZNCoreMLDeviceID> devices;
        ZNCoreMLDeviceManager::sharedInstance()->enumerateDeviceIDs(devices);
        // One worker per device; each device runs one job at a time and the
        // engines spread a job over the processor's threads themselves.
        for (int i = 0; i < std::max<int>(1, int(devices.size())); ++i)
            d->workers.emplace_back([this] { d->workerLoop(); });
        for (const std::thread &t : d->workers)
            d->workerIDs.push_back(t.get_id());
        d->started = true;
        if (preloadModels)
            for (const ZNCoreMLModelManifest &m : d->models)
                if (m.valid && m.kind == ZNCoreMLModelManifest::kOnnx)
                    toLoad.append(m);
        d->info(QStringLiteral("Inference service started with %1 worker(s).").arg(d->workers.size()));
    }
    for (const ZNCoreMLModelManifest &m : toLoad) {
        std::shared_ptr<cv::dnn::Net> net;
        d->netFor(m, net);
    }
    return 0;
}

bool ZNCoreMLInferenceService::isStarted() const
{
    std::lock_guard<std::mutex> g(d->lock);
    return d->started;
}

bool ZNCoreMLInferenceService::isStopped() const
{
    return d->stopped.load();
}

ZNProductRef ZNCoreMLInferenceService::product() const
{
    std::lock_guard<std::mutex> g(d->lock);
    return d->product;
}

int ZNCoreMLInferenceService::shutdown()
{
    std::vector<std::thread> workers;
    std::vector<ZNCoreMLInferenceJob> orphans;
    {
        std::lock_guard<std::mutex> g(d->lock);
        d->stopped = true;
        for (auto &entry : d->queue)
            entry.second.cancel();
        for (ZNCoreMLInferenceJob &job : d->running)
            job.cancel();
        workers.swap(d->workers);
        d->workerIDs.clear();
        // Without workers nobody would end the queued jobs.
        if (workers.empty()) {
            for (auto &entry : d->queue)
                orphans.push_back(entry.second);
            d->queue.clear();
        }
    }
    d->wake.notify_all();
    for (ZNCoreMLInferenceJob &job : orphans)
        d->complete(job, 1007);
    // The workers finish the cancelled jobs (each ends at its next tile) and
    // leave once the queue is empty.
    for (std::thread &t : workers)
        if (t.joinable())
            t.join();
    {
        std::lock_guard<std::mutex> g(d->lock);
        d->started = false;
        d->initialized = false;
    }
    std::lock_guard<std::mutex> g(d->netLock);
    d->nets.clear();
    return 0;
}

void ZNCoreMLInferenceService::Private::workerLoop()
{
    for (;;) {
        ZNCoreMLInferenceJob job;
        {
            std::unique_lock<std::mutex> g(lock);
            wake.wait(g, [&] { return !queue.empty() || stopped.load(); });
            if (queue.empty())
                return;
            job = queue.begin()->second;
            queue.erase(queue.begin());
            running.push_back(job);
        }
        const int result = (stopped.load() || job.isCancelled()) ? 1007 : runJob(job);
        {
            std::lock_guard<std::mutex> g(lock);
            running.erase(std::remove_if(running.begin(), running.end(),
                                         [&](const ZNCoreMLInferenceJob &j) { return j.sameJob(job); }),
                          running.end());
        }
        complete(job, result);
    }
}

void ZNCoreMLInferenceService::Private::complete(ZNCoreMLInferenceJob &job, int result)
{
    if (result != 0 && result != 1007)
        ZNLogEvent(result, __FILE__, __LINE__);
    job.finish(result);
}

int ZNCoreMLInferenceService::Private::netFor(const ZNCoreMLModelManifest &model, std::shared_ptr<cv::dnn::Net> &net)
{
    std::lock_guard<std::mutex> g(netLock);
    const auto it = nets.find(model.id);
    if (it != nets.end()) {
        net = it->second;
        return 0;
    }
    const int result = ZNCoreMLOnnxRunner::load(model, net);
    if (result != 0)
        return result;
    bool cache;
    {
        std::lock_guard<std::mutex> g2(lock);
        cache = cacheModels;
    }
    if (cache)
        nets[model.id] = net;
    return 0;
}

void ZNCoreMLInferenceService::Private::dump(const cv::Mat &image, const QString &label)
{
    QString folder;
    {
        std::lock_guard<std::mutex> g(lock);
        if (!debugDump)
            return;
        folder = debugFolder;
    }
    if (!QDir().mkpath(folder))
        return;
    const int n = dumpCounter++;
    writeImage(image, QDir(folder).filePath(QStringLiteral("%1_%2.png").arg(n, 5, 10, QLatin1Char('0')).arg(label)));
}

int ZNCoreMLInferenceService::Private::runModel(const ZNCoreMLModelManifest &model, const cv::Mat &in, cv::Mat &out,
                                                 const ZNCoreMLInferenceJob *job)
{
    if (in.empty())
        return 1005;
    cv::Mat image;
    if (in.depth() == CV_32F)
        image = in;
    else if (in.depth() == CV_8U)
        in.convertTo(image, CV_32F, 1.0 / 255.0);
    else if (in.depth() == CV_16U)
        in.convertTo(image, CV_32F, 1.0 / 65535.0);
    else
        return 1005;
    if (image.channels() != 1 && image.channels() != 3)
        return 1005;
    auto cancelled = [job] { return job && job->isCancelled(); };
    if (model.kind == ZNCoreMLModelManifest::kBuiltin) {
        dump(image, QStringLiteral("%1_in").arg(model.problem));
        int result = 1016;
        if (model.id == ZNCoreMLModelStore::kBuiltinDenoiseID) {
            ZNCoreMLDenoiseParams params;
            params.cancelled = cancelled;
            if (job) {
                params.style = job->option(QStringLiteral("style"), 1.0).toDouble();
                // A photo's own noise profile: a, b per channel (variance
                // a x + b on the 0..1 scale).
                const QVariantList profile = job->option(QStringLiteral("noise_profile")).toList();
                if (profile.size() == 6) {
                    for (int c = 0; c < 3; ++c) {
                        params.profile.channels[size_t(c)].a = profile[2 * c].toDouble();
                        params.profile.channels[size_t(c)].b = profile[2 * c + 1].toDouble();
                    }
                    params.profile.valid = true;
                }
            }
            result = ZNCoreMLEngines::denoise(image, out, params);
        } else if (model.id == ZNCoreMLModelStore::kBuiltinDeblurID) {
            const double sigma = job ? job->option(QStringLiteral("sigma"), 0.0).toDouble() : 0.0;
            const int iterations = job ? job->option(QStringLiteral("iterations"), 8).toInt() : 8;
            result = ZNCoreMLEngines::deblur(image, out, sigma, iterations, cancelled);
        }
        if (result == 0)
            dump(out, QStringLiteral("%1_out").arg(model.problem));
        return result;
    }
    std::shared_ptr<cv::dnn::Net> net;
    int result = netFor(model, net);
    if (result != 0)
        return result;
    // A copy shares the job's state.
    ZNCoreMLInferenceJob owner = job ? *job : ZNCoreMLInferenceJob();
    const bool hasOwner = job != nullptr;
    return ZNCoreMLOnnxRunner::run(*net, model, image, out,
                                   [this, owner, hasOwner](int index, int count, const cv::Mat &tileIn,
                                                           const cv::Mat &tileOut) mutable {
                                       dump(tileIn, QStringLiteral("tile%1_in").arg(index));
                                       dump(tileOut, QStringLiteral("tile%1_out").arg(index));
                                       if (!hasOwner)
                                           return true;
                                       owner.setFraction(double(index + 1) / count);
                                       return !owner.isCancelled();
                                   });
}

int ZNCoreMLInferenceService::Private::runJob(ZNCoreMLInferenceJob &job)
{
    ZNCoreMLModelManifest model;
    int fatal, retryable;
    {
        std::lock_guard<std::mutex> g(lock);
        if (!modelLocked(job.modelID(), model))
            return 1059;
        fatal = fatalFailureRate;
        retryable = retryableFailureRate;
    }
    const std::shared_ptr<ZNCoreMLInferenceProvider> provider = job.provider();
    if (!provider)
        return 1005;
    cv::Mat in;
    int result = provider->inputImage(in);
    if (result != 0)
        return result;
    if (in.empty())
        return 1005;
    job.setDevice(ZNCoreMLDeviceManager::cpuDevice());

    // Injected failures (diagnostic options): a fatal one ends the job, a
    // retryable one is retried up to twice.
    auto draw = [this] {
        std::lock_guard<std::mutex> g(lock);
        return int(failures() % 100u);
    };
    if (fatal > 0 && draw() < fatal) {
        info(QStringLiteral("Inference job of model %1: injected fatal failure.").arg(model.id));
        return 1002;
    }
    for (int attempt = 0;; ++attempt) {
        if (retryable > 0 && draw() < retryable) {
            info(QStringLiteral("Inference job of model %1: injected retryable failure (attempt %2).")
                     .arg(model.id)
                     .arg(attempt + 1));
            if (attempt < 2)
                continue;
            return 1002;
        }
        break;
    }

    cv::Mat out;
    result = runModel(model, in, out, &job);
    if (result != 0)
        return result;
    if (job.isCancelled())
        return 1007;
    provider->setOutputImage(out);
    job.setFraction(1.0);
    return 0;
}

// --- Models ------------------------------------------------------------------

QList<ZNCoreMLModelManifest> ZNCoreMLInferenceService::manifestsForProblem(const QString &problem) const
{
    QList<ZNCoreMLModelManifest> out;
    std::lock_guard<std::mutex> g(d->lock);
    if (d->stopped.load())
        return out;
    for (const ZNCoreMLModelManifest &m : d->models)
        if (m.valid && m.problem == problem)
            out.append(m);
    std::stable_sort(out.begin(), out.end(), betterModel);
    return out;
}

int ZNCoreMLInferenceService::latestModelIDForProblem(const QString &problem, int &outModelID, QString &outName) const
{
    if (d->stopped.load())
        return 1007;
    const QList<ZNCoreMLModelManifest> models = manifestsForProblem(problem);
    if (models.isEmpty())
        return 1016;
    outModelID = models.first().id;
    outName = models.first().name;
    return 0;
}

int ZNCoreMLInferenceService::latestModelIDForProblem(const QString &problem, QString &outModelID,
                                                       int &outVersion) const
{
    int id = 0;
    QString name;
    const int result = latestModelIDForProblem(problem, id, name);
    if (result != 0)
        return result;
    outModelID = QString::number(id);
    ZNCoreMLModelManifest m;
    manifestForModel(id, m);
    outVersion = m.version;
    return 0;
}

QList<ZNCoreMLModelManifest> ZNCoreMLInferenceService::allManifests() const
{
    std::lock_guard<std::mutex> g(d->lock);
    return d->models;
}

int ZNCoreMLInferenceService::manifestForModel(int modelID, ZNCoreMLModelManifest &out) const
{
    std::lock_guard<std::mutex> g(d->lock);
    if (d->stopped.load())
        return 1007;
    return d->modelLocked(modelID, out) ? 0 : 1059;
}

ZNCoreMLDeviceID ZNCoreMLInferenceService::deviceForModel(const QString &modelName) const
{
    QVariantList devices;
    {
        std::lock_guard<std::mutex> g(d->lock);
        devices = d->devices;
    }
    const ZNCoreMLDeviceID cpu = ZNCoreMLDeviceManager::cpuDevice();
    ZNCoreMLDeviceManager *manager = ZNCoreMLDeviceManager::sharedInstance();
    for (const QVariant &entry : std::as_const(devices)) {
        const QVariantMap map = entry.toMap();
        if (map.value(QStringLiteral("model")).toString() != modelName)
            continue;
        const QVariantList ids = map.value(QStringLiteral("device")).toList();
        if (ids.size() != 3)
            break;
        const ZNCoreMLDeviceID id(ids[0].toLongLong(), ids[1].toLongLong(), ids[2].toLongLong());
        // (-1, -1, -1) pins a model to the processor.
        if (id.vendorID == -1)
            return cpu;
        if (!id.isDefault() && manager->exists(id))
            return id;
        break;
    }
    const ZNCoreMLDeviceID preferred = ZNCoreMLConfigureParams::defaultAccelerator();
    return !preferred.isDefault() && manager->exists(preferred) ? preferred : cpu;
}

// --- Jobs --------------------------------------------------------------------

int ZNCoreMLInferenceService::scheduleJob(const ZNCoreMLInferenceJob &job)
{
    std::lock_guard<std::mutex> g(d->lock);
    if (d->stopped.load())
        return 1007;
    if (!d->started) {
        ZNLogEvent(1006, __FILE__, __LINE__);
        return 1006;
    }
    if (!job.provider()) {
        ZNLogEvent(1005, __FILE__, __LINE__);
        return 1005;
    }
    ZNCoreMLInferenceJob copy = job;
    copy.setSequence(++d->sequence);
    d->queue.emplace(std::make_pair(-copy.schedulingValue(), copy.sequence()), copy);
    d->wake.notify_one();
    return 0;
}

int ZNCoreMLInferenceService::scheduleJobSync(const ZNCoreMLInferenceJob &job)
{
    {
        std::lock_guard<std::mutex> g(d->lock);
        // Waiting on our own worker would never end.
        if (std::find(d->workerIDs.begin(), d->workerIDs.end(), std::this_thread::get_id()) != d->workerIDs.end()) {
            ZNLogEvent(1006, __FILE__, __LINE__);
            return 1006;
        }
    }
    const int result = scheduleJob(job);
    if (result != 0)
        return result;
    return job.wait();
}

int ZNCoreMLInferenceService::cancelJobs(const QString &jobTypeKey)
{
    int count = 0;
    std::lock_guard<std::mutex> g(d->lock);
    // Queued jobs stay queued, cancelled: the worker ends them at once, so
    // their callbacks still come from the worker.
    for (auto &entry : d->queue)
        if (entry.second.jobTypeKey() == jobTypeKey) {
            entry.second.cancel();
            ++count;
        }
    for (ZNCoreMLInferenceJob &job : d->running)
        if (job.jobTypeKey() == jobTypeKey) {
            job.cancel();
            ++count;
        }
    return count;
}

int ZNCoreMLInferenceService::queuedJobCount() const
{
    std::lock_guard<std::mutex> g(d->lock);
    return int(d->queue.size());
}

// --- Reports -------------------------------------------------------------------

int ZNCoreMLInferenceService::modelCompileReport(ZNProductRef product, ZNProgressRef progress, CFURLRef folder,
                                                 int timeoutMs, int repetitions)
{
    return modelCompileReport(product, progress, urlPath(folder), timeoutMs, repetitions);
}

int ZNCoreMLInferenceService::modelCompileReport(ZNProductRef product, ZNProgressRef progress, const QString &folder,
                                                 int timeoutMs, int repetitions)
{
    Q_UNUSED(product);
    if (d->stopped.load())
        return 1007;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return 1005;
    const QList<ZNCoreMLModelManifest> models = allManifests();
    QString checker;
    {
        std::lock_guard<std::mutex> g(d->lock);
        checker = d->checkProgram.isEmpty() ? ZNCoreMLModelStore::defaultCheckProgram() : d->checkProgram;
    }
    repetitions = std::max(1, repetitions);
    if (progress)
        ZNProgressDoProgressBeginStage(progress, 0, QStringLiteral("Compiling Models"), int(models.size()));
    QJsonArray entries;
    QStringList csv{QStringLiteral("id,name,problem,version,kind,valid,runs,min_ms,mean_ms,reason")};
    // A synthetic test input for the built-in engines.
    cv::Mat probe(64, 64, CV_32FC3);
    cv::randu(probe, 0.2, 0.8);
    for (int i = 0; i < models.size(); ++i) {
        if (progress && ZNProgressGetCancel(progress))
            return 1007;
        const ZNCoreMLModelManifest &m = models[i];
        QJsonArray times;
        QString reason = m.invalidReason;
        if (m.valid) {
            for (int r = 0; r < repetitions; ++r) {
                double ms = 0.0;
                if (m.kind == ZNCoreMLModelManifest::kOnnx) {
                    if (ZNCoreMLModelStore::runCheck(checker, m, timeoutMs, ms, reason) != 0)
                        break;
                } else {
                    const qint64 start = QDateTime::currentMSecsSinceEpoch();
                    cv::Mat out;
                    d->runModel(m, probe, out, nullptr);
                    ms = double(QDateTime::currentMSecsSinceEpoch() - start);
                }
                times.append(ms);
            }
        }
        double minMs = 0.0, sum = 0.0;
        for (int r = 0; r < times.size(); ++r) {
            const double t = times[r].toDouble();
            minMs = r == 0 ? t : std::min(minMs, t);
            sum += t;
        }
        const double mean = times.isEmpty() ? 0.0 : sum / times.size();
        const QString kind = m.kind == ZNCoreMLModelManifest::kOnnx ? QStringLiteral("onnx") : QStringLiteral("builtin");
        entries.append(QJsonObject{{QStringLiteral("id"), m.id},
                                   {QStringLiteral("name"), m.name},
                                   {QStringLiteral("problem"), m.problem},
                                   {QStringLiteral("version"), m.version},
                                   {QStringLiteral("kind"), kind},
                                   {QStringLiteral("valid"), m.valid},
                                   {QStringLiteral("milliseconds"), times},
                                   {QStringLiteral("reason"), reason}});
        csv << QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9")
                   .arg(m.id)
                   .arg(csvField(m.name), csvField(m.problem))
                   .arg(m.version)
                   .arg(kind, m.valid ? QStringLiteral("1") : QStringLiteral("0"))
                   .arg(times.size())
                   .arg(QString::number(minMs, 'f', 3), QString::number(mean, 'f', 3)) +
                   QLatin1Char(',') + csvField(reason);
        if (progress)
            ZNProgressDoProgressUpdateStage(progress, i + 1);
    }
    const QJsonObject report{{QStringLiteral("host"), QHostInfo::localHostName()},
                             {QStringLiteral("created"), QDateTime::currentDateTime().toString(Qt::ISODate)},
                             {QStringLiteral("timeout_ms"), timeoutMs},
                             {QStringLiteral("repetitions"), repetitions},
                             {QStringLiteral("models"), entries}};
    const QDir dir(folder);
    if (!writeFile(dir.filePath(QStringLiteral("compile_report.json")), QJsonDocument(report).toJson()) ||
        !writeFile(dir.filePath(QStringLiteral("compile_report.csv")), (csv.join(QLatin1Char('\n')) + '\n').toUtf8()))
        return 1002;
    return 0;
}

int ZNCoreMLInferenceService::modelValidationReport(ZNProductRef product, ZNProgressRef progress, CFURLRef samples,
                                                    CFURLRef folder, int maxSamples, double meanTolerance,
                                                    double maxTolerance)
{
    return modelValidationReport(product, progress, urlPath(samples), urlPath(folder), maxSamples, meanTolerance,
                                 maxTolerance);
}

int ZNCoreMLInferenceService::modelValidationReport(ZNProductRef product, ZNProgressRef progress,
                                                    const QString &samples, const QString &folder, int maxSamples,
                                                    double meanTolerance, double maxTolerance)
{
    Q_UNUSED(product);
    if (d->stopped.load())
        return 1007;
    if (samples.isEmpty() || folder.isEmpty() || !QFileInfo(samples).isDir() || !QFileInfo(folder).isDir())
        return 1005;
    QList<ZNCoreMLModelManifest> models;
    for (const ZNCoreMLModelManifest &m : allManifests())
        if (m.valid)
            models.append(m);
    if (progress)
        ZNProgressDoProgressBeginStage(progress, 0, QStringLiteral("Validating Models"), int(models.size()));
    QJsonArray entries;
    QStringList csv{QStringLiteral("id,name,problem,sample,mean_abs,max_abs,passed")};
    int failed = 0;
    for (int i = 0; i < models.size(); ++i) {
        const ZNCoreMLModelManifest &m = models[i];
        const QDir problemDir(QDir(samples).filePath(m.problem));
        QStringList inputs = problemDir.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
        inputs.erase(std::remove_if(inputs.begin(), inputs.end(),
                                    [](const QString &n) { return n.endsWith(QLatin1String(".expected.png")); }),
                     inputs.end());
        int used = 0;
        for (const QString &name : std::as_const(inputs)) {
            if (used >= maxSamples)
                break;
            if (progress && ZNProgressGetCancel(progress))
                return 1007;
            const QString stem = name.left(name.size() - 4);
            int depth = 8;
            const cv::Mat expected = imageFromFile(problemDir.filePath(stem + QStringLiteral(".expected.png")), &depth);
            const cv::Mat input = imageFromFile(problemDir.filePath(name));
            if (expected.empty() || input.empty())
                continue;
            ++used;
            cv::Mat out;
            double meanAbs = -1.0, maxAbs = -1.0;
            bool passed = false;
            if (d->runModel(m, input, out, nullptr) == 0 && out.size() == expected.size() &&
                out.channels() == expected.channels()) {
                // Compared at the expected file's precision.
                const double levels = depth == 16 ? 65535.0 : 255.0;
                cv::Mat quantized;
                out.convertTo(quantized, depth == 16 ? CV_16UC3 : CV_8UC3, levels);
                quantized.convertTo(quantized, CV_32FC3, 1.0 / levels);
                cv::Mat diff;
                cv::absdiff(quantized, expected, diff);
                const cv::Scalar mean = cv::mean(diff);
                meanAbs = (mean[0] + mean[1] + mean[2]) / 3.0;
                cv::minMaxLoc(diff.reshape(1), nullptr, &maxAbs);
                passed = meanAbs <= meanTolerance && maxAbs <= maxTolerance;
            }
            failed += passed ? 0 : 1;
            entries.append(QJsonObject{{QStringLiteral("id"), m.id},
                                       {QStringLiteral("name"), m.name},
                                       {QStringLiteral("problem"), m.problem},
                                       {QStringLiteral("sample"), name},
                                       {QStringLiteral("mean_abs"), meanAbs},
                                       {QStringLiteral("max_abs"), maxAbs},
                                       {QStringLiteral("passed"), passed}});
            csv << QStringLiteral("%1,%2,%3,%4,%5,%6,%7")
                       .arg(m.id)
                       .arg(csvField(m.name), csvField(m.problem), csvField(name))
                       .arg(QString::number(meanAbs, 'g', 6), QString::number(maxAbs, 'g', 6),
                            passed ? QStringLiteral("1") : QStringLiteral("0"));
        }
        if (progress)
            ZNProgressDoProgressUpdateStage(progress, i + 1);
    }
    const QJsonObject report{{QStringLiteral("host"), QHostInfo::localHostName()},
                             {QStringLiteral("created"), QDateTime::currentDateTime().toString(Qt::ISODate)},
                             {QStringLiteral("mean_tolerance"), meanTolerance},
                             {QStringLiteral("max_tolerance"), maxTolerance},
                             {QStringLiteral("failed"), failed},
                             {QStringLiteral("samples"), entries}};
    const QDir dir(folder);
    if (!writeFile(dir.filePath(QStringLiteral("validation_report.json")), QJsonDocument(report).toJson()) ||
        !writeFile(dir.filePath(QStringLiteral("validation_report.csv")), (csv.join(QLatin1Char('\n')) + '\n').toUtf8()))
        return 1002;
    return 0;
}

// --- Component manager -----------------------------------------------------------

int ZNCoreMLInferenceService::selectBestComponentManagerAsset(const QList<ZNComponentMgrAsset> &candidates,
                                                              ZNComponentMgrAsset &chosen) const
{
    const ZNComponentMgrAsset *best = nullptr;
    for (const ZNComponentMgrAsset &a : candidates) {
        if (a.assetType != 13)
            continue;
        if (!best || QVersionNumber::fromString(a.version) > QVersionNumber::fromString(best->version))
            best = &a;
    }
    if (!best) {
        ZNLogEvent(1006, __FILE__, __LINE__);
        return 1006;
    }
    chosen = *best;
    return 0;
}

int ZNCoreMLInferenceService::filterComponentManagerAssets(ZNComponentMgrInstallScope scope,
                                                           const QList<ZNComponentMgrAsset> &assets,
                                                           QList<ZNComponentMgrAsset> &selected) const
{
    selected.clear();
    if (scope == kZNComponentMgrInstallScopeQuit)
        return 0;
    // Installed versions by model name.
    QHash<QString, QVersionNumber> installed;
    {
        std::lock_guard<std::mutex> g(d->lock);
        for (const ZNCoreMLModelManifest &m : d->models)
            if (m.valid && m.kind == ZNCoreMLModelManifest::kOnnx) {
                const QVersionNumber v(m.version);
                if (!installed.contains(m.name) || installed.value(m.name) < v)
                    installed.insert(m.name, v);
            }
    }
    for (const ZNComponentMgrAsset &a : assets) {
        if (a.assetType != 13)
            continue;
        const QVersionNumber version = QVersionNumber::fromString(a.version);
        const bool known = installed.contains(a.identifier);
        if (known && !(installed.value(a.identifier) < version))
            continue;
        if (scope == kZNComponentMgrInstallScopeSilentUpdate && !known)
            continue;
        selected.append(a);
    }
    return 0;
}
