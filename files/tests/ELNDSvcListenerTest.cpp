// The settings-service listener: which records it queues, the change
// notices it sends for catalogued photos, its log lines, stopping while
// records arrive, and the catalog fields it derives from stored settings.

#include "files/listeners/ELNDSvcListener.h"
#include "files/sidecar/ELNDSidecarPathResolver.h"

#include "platform/core/ZNLog.h"
#include "platform/qtcore/ZNConfig.h"
#include "platform/qtcore/services/IZNExploreServiceListener.h"
#include "platform/qtcore/services/ZNCloudConnect.h"
#include "platform/qtcore/services/ZNExploreParams.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/types/ZNExploreFolder.h"
#include "platform/qtcore/services/types/ZNExplorePhoto.h"
#include "platform/testing/WaitFor.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

const QString kLogLine = QStringLiteral("ELNDSvcListener[INFO] Photo settings changed.");

// Deliveries pass a worker thread and a queued call.
constexpr int kWaitMs = 10000;

ZNNDServiceMsg record(uint32_t kind, const QString &guid, const QString &context = QString())
{
    ZNNDServiceMsg message;
    message.kind = kind;
    message.guid = guid;
    message.context = context;
    return message;
}

class SettingsNotices : public IZNExploreServiceListener {
public:
    void exploreServiceChanged(const QList<ZNExploreServiceChange> &changes) override
    {
        for (const ZNExploreServiceChange &change : changes)
            if (change.changeFlags & kZNExploreChangeHintSettings)
                keys.append(change.key);
    }
    QList<ZNExploreKey> keys;
};

// A running catalog in a scratch folder, and a listener whose refreshes
// are recorded in order.
class NDSvcListenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mScratch.isValid());
        ZNExploreParams params;
        params.setValue(ZNExploreParams::kDatastoreLocation, mScratch.filePath(QStringLiteral("store")));
        ASSERT_EQ(ZNExploreService::initialize(params, 0, nullptr), 0);
        catalog = ZNExploreService::sharedInstance();
        setLogLevel(0);
    }

    void TearDown() override
    {
        delete listener;
        ZNNDService::shutdown();
        ZNNDService::resetForTesting();
        ZNExploreService::shutdown();
        setLogLevel(0);
    }

    static void setLogLevel(int level)
    {
        ZNConfig::sharedInstance()->setValueInt(QLatin1String(ZNExploreService::kConfigExploreService),
                                                QLatin1String(ZNExploreService::kConfigExploreService_LogLevel), level);
    }

    void makeListener()
    {
        listener = new ELNDSvcListener;
        QObject::connect(listener, &ELNDSvcListener::guidRefreshed, listener,
                         [this](const QString &guid, int result) {
                             QMutexLocker lock(&mMutex);
                             mRefreshed.append(guid);
                             mResults.append(result);
                         },
                         Qt::DirectConnection);
    }

    QStringList refreshed() const
    {
        QMutexLocker lock(&mMutex);
        return mRefreshed;
    }

    int lastResult() const
    {
        QMutexLocker lock(&mMutex);
        return mResults.isEmpty() ? -1 : mResults.last();
    }

    // A copy of the sample photo catalogued in folder (made a catalog root
    // when cataloged).
    ZNExplorePhoto *catalogPhoto(const QString &folder, bool cataloged)
    {
        const QString dir = mScratch.filePath(QStringLiteral("photos/") + folder);
        QDir().mkpath(dir);
        const QString path = dir + QStringLiteral("/IMG_x.jpg");
        EXPECT_TRUE(QFile::copy(QStringLiteral(HD_SAMPLES_DIR "/olympus_pen_e-p3_iso1600.jpg"), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        ZNExploreFolder *made = nullptr;
        EXPECT_EQ(catalog->discoverFolder(ZNQtPath(dir, true), made), 0);
        if (!made)
            return nullptr;
        const ZNExploreKey folderKey = made->key();
        made->Release();
        if (cataloged) {
            ZNExploreKey root;
            EXPECT_EQ(catalog->addCatalog(ZNQtPath(dir, true), root), 0);
        }
        // Metadata read on this thread (one thread, no pool).
        EXPECT_EQ(catalog->catalogFolderSync({folderKey}, ZNExploreService::kCatalogMetadata, 1, nullptr), 0);
        ZNExploreKey key;
        EXPECT_EQ(catalog->keyFromPath(ZNQtPath(path), key), 0);
        ZNExplorePhoto *photo = nullptr;
        EXPECT_EQ(catalog->readPhotoCopy(key, photo), 0);
        return photo;
    }

    QTemporaryDir mScratch;
    ZNExploreService *catalog = nullptr;
    ELNDSvcListener *listener = nullptr;
    mutable QMutex mMutex;
    QStringList mRefreshed;
    QList<int> mResults;
};

TEST_F(NDSvcListenerTest, OnlyOwnSettingsChangesAreQueuedEachTimeTheyCome)
{
    makeListener();
    const QString cloud = QLatin1String(ZNCloudConnect::kContext);
    listener->proxy()->receive({
        record(ZNNDServiceMsg::kPhotoSettingsStored, QStringLiteral("a")),
        record(ZNNDServiceMsg::kPhotoSettingsRemoved, QStringLiteral("b"), QStringLiteral("PCUndoCmdReset")),
        record(ZNNDServiceMsg::kPhotoSettingsStored, QStringLiteral("cloud"), cloud),
        record(ZNNDServiceMsg::kPhotoSettingsRemoved, QStringLiteral("deleted"), QStringLiteral("deletePhoto")),
        // The deletion context is matched exactly.
        record(ZNNDServiceMsg::kPhotoSettingsRemoved, QStringLiteral("e"), QStringLiteral("DeletePhoto")),
        record(ZNNDServiceMsg::kPresetChanged, QStringLiteral("preset")),
        record(ZNNDServiceMsg::kStarted, QStringLiteral("started")),
        // Reported twice before the worker wakes: refreshed twice.
        record(ZNNDServiceMsg::kPhotoSettingsStored, QStringLiteral("a")),
    });
    listener->proxy()->receive({record(ZNNDServiceMsg::kPhotoSettingsStored, QStringLiteral("last"))});
    ASSERT_TRUE(hdWaitFor([&] { return refreshed().contains(QStringLiteral("last")); }, kWaitMs));
    EXPECT_EQ(refreshed(), QStringList({"a", "b", "e", "a", "last"}));
}

TEST_F(NDSvcListenerTest, WithoutTheCatalogNothingIsQueued)
{
    makeListener();
    ZNExploreService::shutdown();
    listener->proxy()->receive({record(ZNNDServiceMsg::kPhotoSettingsStored, QStringLiteral("a"))});
    QThread::msleep(50);
    EXPECT_TRUE(refreshed().isEmpty());
}

TEST_F(NDSvcListenerTest, CataloguedPhotosAreAnnouncedAtOnce)
{
    ZNExplorePhoto *kept = catalogPhoto(QStringLiteral("kept"), true);
    ZNExplorePhoto *loose = catalogPhoto(QStringLiteral("loose"), false);
    ASSERT_TRUE(kept && loose);
    auto *notices = new SettingsNotices;
    catalog->addListener(notices, 0);
    makeListener();
    listener->proxy()->receive({
        record(ZNNDServiceMsg::kPhotoSettingsStored, kept->guid()),
        record(ZNNDServiceMsg::kPhotoSettingsStored, loose->guid()),
        record(ZNNDServiceMsg::kPhotoSettingsStored, kept->guid(), QLatin1String(ZNCloudConnect::kContext)),
    });
    ASSERT_TRUE(hdWaitFor([&] { return refreshed().size() == 2; }, kWaitMs));
    catalog->flushMessages();
    EXPECT_EQ(notices->keys, QList<ZNExploreKey>{kept->key()});
    catalog->removeListener(notices, false);
    notices->Release();
    kept->Release();
    loose->Release();
}

TEST_F(NDSvcListenerTest, EveryRecordIsLoggedAboveLevelOne)
{
    for (int level : {1, 2}) {
        SCOPED_TRACE(level);
        setLogLevel(level);
        makeListener();
        ZNLogCapture::clear();
        ZNLogCapture::start();
        listener->proxy()->receive({
            record(ZNNDServiceMsg::kPhotoSettingsStored, QStringLiteral("a")),
            record(ZNNDServiceMsg::kPhotoSettingsStored, QStringLiteral("b"), QLatin1String(ZNCloudConnect::kContext)),
            record(ZNNDServiceMsg::kPhotoSettingsRemoved, QStringLiteral("c"), QStringLiteral("deletePhoto")),
            record(ZNNDServiceMsg::kPresetChanged, QStringLiteral("d")),
        });
        ZNLogCapture::stop();
        EXPECT_EQ(ZNLogCapture::lines().filter(kLogLine).size(), level > 1 ? 3 : 0);
        delete listener;
        listener = nullptr;
    }
}

// The service may be delivering on its own thread while the program stops
// the listener: once stop has returned, no record reaches the listener (its
// log line would show it) and its thread has ended.
TEST_F(NDSvcListenerTest, StopWhileRecordsArrive)
{
    setLogLevel(2);
    makeListener();
    IZNNDServiceListener *proxy = listener->proxy();
    proxy->AddRef();   // as the service's bus holds it
    std::atomic<bool> stopped{false};
    std::atomic<bool> done{false};
    std::atomic<int> sentAfterStop{0};
    ZNLogCapture::clear();
    ZNLogCapture::start();
    std::thread service([&] {
        int n = 0;
        while (!done.load()) {
            const bool after = stopped.load();
            proxy->receive({record(ZNNDServiceMsg::kPhotoSettingsStored, QString::number(++n))});
            if (after)
                ++sentAfterStop;
        }
    });
    QThread::msleep(30);
    listener->stop();
    const int linesAtStop = ZNLogCapture::lines().filter(kLogLine).size();
    stopped = true;
    while (sentAfterStop.load() < 200)
        QThread::yieldCurrentThread();
    done = true;
    service.join();
    ZNLogCapture::stop();

    EXPECT_GT(linesAtStop, 0);
    EXPECT_EQ(ZNLogCapture::lines().filter(kLogLine).size(), linesAtStop);
    EXPECT_TRUE(listener->isFinished());
    const int refreshedAtStop = refreshed().size();
    QThread::msleep(20);
    EXPECT_EQ(refreshed().size(), refreshedAtStop);
    proxy->Release();
}

// Settings stored through the service reach the catalog: the sidecar is
// written beside the photo where the resolver puts it, and the photo's
// settings bits and last edit date follow what was stored and removed.
TEST_F(NDSvcListenerTest, StoredSettingsReachTheCatalog)
{
    ZNExplorePhoto *photo = catalogPhoto(QStringLiteral("kept"), true);
    ASSERT_NE(photo, nullptr);
    const QString guid = photo->guid();
    const ZNExploreKey key = photo->key();
    const ZNQtPath photoPath = photo->path();
    photo->Release();

    auto *params = new ZNNDServiceParams;
    params->serviceDataFolder = ZNQtPath(mScratch.filePath(QStringLiteral("NDService")), true);
    params->setPhotoSettingPresetTypes(ZNNDService::kZNTYLPluginIDProcess, {QByteArray(ZNNDService::kZNTYLPluginIDProcess)});
    auto *resolver = new ELNDSidecarPathResolver(catalog);
    params->setSidecarPathResolver(resolver);
    resolver->Release();
    ZNNDService *service = ZNNDService::sharedInstanceAddRef();
    ASSERT_NE(service, nullptr);
    ASSERT_EQ(service->initialize(catalog, params), 0);
    params->Release();
    makeListener();

    auto *settings = new ZNNDPresetWrapper;
    settings->setUsage(kZNNDUsagePhotoSettings);
    settings->setData(QByteArray("develop settings"));
    ASSERT_EQ(service->setSettingForPhoto(guid, QByteArray(), settings, true, true, QStringLiteral("editor")), 0);
    settings->Release();
    ASSERT_TRUE(hdWaitFor([&] { return refreshed().contains(guid); }, kWaitMs));
    EXPECT_EQ(lastResult(), 0);
    EXPECT_TRUE(QFileInfo::exists(photoPath.parent().path() + QStringLiteral("/IMG_x.corvel")));

    ZNNDPresetWrapper *stored = nullptr;
    ASSERT_EQ(service->getSettingForPhotoCopy(guid, stored), 0);
    ASSERT_NE(stored, nullptr);
    ZNExplorePhoto *read = nullptr;
    ASSERT_EQ(catalog->readPhotoCopy(key, read), 0);
    EXPECT_EQ(read->ndeSettings(), uint64_t(ZNExplorePhoto::kNdeHasSettings));
    EXPECT_EQ(read->lastEditDate(), stored->modified());
    read->Release();
    stored->Release();

    mMutex.lock();
    mRefreshed.clear();
    mMutex.unlock();
    ASSERT_EQ(service->removeSettingForPhoto(guid, QByteArray(), true, QStringLiteral("editor")), 0);
    ASSERT_TRUE(hdWaitFor([&] { return refreshed().contains(guid); }, kWaitMs));
    ASSERT_EQ(catalog->readPhotoCopy(key, read), 0);
    EXPECT_EQ(read->ndeSettings(), 0u);
    EXPECT_FALSE(read->lastEditDate().isValid());
    read->Release();
    service->Release();
}

} // namespace
