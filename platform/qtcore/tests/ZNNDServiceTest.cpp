#include "platform/qtcore/services/ZNNDService.h"

#include "platform/qtcore/services/IZNNDSidecarPathResolver.h"
#include "platform/qtcore/services/ZNNDSidecarFile.h"
#include "platform/qtcore/services/ZNNDSlimService.h"
#include "platform/qtcore/tests/NDTestSupport.h"
#include "platform/testing/WaitFor.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

using namespace ndtest;

const QByteArray kModule = "com.test.doc.denoise";
const QByteArray kCurrent = kModule + "12";
const QByteArray kOlder = kModule + "11";
const QByteArray kOldest = kModule;   // release 0: no digits
const QByteArray kNewer = kModule + "13";

// The catalog as the service sees it: photos by GUID with their paths;
// a version shares its photo's path (and so its sidecar).
class FakeResolver : public IZNNDSidecarPathResolver {
public:
    void addPhoto(const QString &guid, const QString &path) { mPaths.insert(guid, path); mOriginals.insert(path, guid); }
    void addVersion(const QString &guid, const QString &photoGuid) { mPaths.insert(guid, mPaths.value(photoGuid)); }
    // Sidecars of this photo go to an explicit place.
    void setSidecar(const QString &guid, const QString &sidecar) { mSidecars.insert(guid, sidecar); }

    bool isLocal(const QString &) override { return true; }
    int sidecarPath(const QString &guid, ZNQtPath &path, bool &changed) override
    {
        changed = false;
        path.clear();
        if (mSidecars.contains(guid)) {
            path = ZNQtPath(mSidecars.value(guid));
            return 0;
        }
        const QString photo = mPaths.value(guid);
        if (!photo.isEmpty()) {
            const ZNQtPath p(photo);
            path = p.pathOnly().appended(p.baseName() + QLatin1String(ZNNDService::kSidecarExtension), false);
        }
        return 0;
    }
    int guidForPath(const ZNQtPath &path, QString &guid) override
    {
        guid = mOriginals.value(path.path());
        return 0;
    }
    int pathForGuid(const QString &guid, ZNQtPath &path) override
    {
        path = ZNQtPath(mPaths.value(guid));
        return 0;
    }

private:
    QHash<QString, QString> mPaths;
    QHash<QString, QString> mOriginals;
    QHash<QString, QString> mSidecars;
};

ZNNDPresetWrapper *makeSettings(const QByteArray &data)
{
    auto *settings = new ZNNDPresetWrapper;
    settings->setUsage(kZNNDUsagePhotoSettings);
    settings->setVisibleToUser(false);
    settings->setPluginID({QByteArray()});
    settings->setData(data);
    return settings;
}

class NDServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        mPhotos = mDir.filePath("photos");
        QDir().mkpath(mPhotos);
        mResolver = new FakeResolver;
        mService = start();
    }
    void TearDown() override
    {
        stopService(mService);
        mResolver->Release();
    }

    ZNNDServiceParams *makeParams(bool withKeys = true)
    {
        auto *params = new ZNNDServiceParams;
        params->serviceDataFolder = ZNQtPath(mDir.filePath("NDService"), true);
        if (withKeys)
            params->setPhotoSettingPresetTypes(ZNNDService::kZNTYLPluginIDProcess, {kCurrent, kOlder, kOldest});
        params->setSidecarPathResolver(mResolver);
        return params;
    }

    ZNNDService *start(bool withKeys = true)
    {
        ZNNDService *service = ZNNDService::createStandalone();
        ZNNDServiceParams *params = makeParams(withKeys);
        EXPECT_EQ(service->initialize(nullptr, params), 0);
        params->Release();
        return service;
    }

    void restart(bool withKeys = true)
    {
        mService->close();
        mService->Release();
        mService = start(withKeys);
    }

    QString photo(const QString &name, const QString &guid)
    {
        const QString path = QDir(mPhotos).filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("photo");
        mResolver->addPhoto(guid, path);
        return path;
    }

    QByteArray dataOf(const QString &id, const QByteArray &key = QByteArray(), bool findOlder = false)
    {
        ZNNDPresetWrapper *out = nullptr;
        EXPECT_EQ(mService->getSettingForPhotoCopy(id, key, out, findOlder), 0);
        if (!out)
            return QByteArray();
        const QByteArray bytes = out->dataBytes();
        out->Release();
        return bytes;
    }

    int store(const QString &id, const QByteArray &key, const QByteArray &data, bool sidecar = true,
              const QString &context = QString())
    {
        ZNNDPresetWrapper *settings = makeSettings(data);
        const int result = mService->setSettingForPhoto(id, key, settings, true, sidecar, context);
        settings->Release();
        return result;
    }

    QTemporaryDir mDir;
    QString mPhotos;
    FakeResolver *mResolver = nullptr;
    ZNNDService *mService = nullptr;
};

// ---------------------------------------------------------------------------
// Keys

struct KeyCase {
    const char *name;
    bool withList;
    QList<QByteArray> storedKeys;   // each stored with its own key as data
    QByteArray plain;               // getSettingForPhotoCopy(empty key)
    QByteArray withOlder;           // getSettingForPhotoCopy2(empty key, true, true)
    bool newer;
};

TEST_F(NDServiceTest, KeyResolutionFollowsTheReadableList)
{
    const QList<KeyCase> cases = {
        {"current only", true, {kCurrent}, kCurrent, kCurrent, false},
        {"older only", true, {kOlder}, "", kOlder, false},
        {"oldest only (release 0)", true, {kOldest}, "", kOldest, false},
        {"newer only", true, {kNewer}, "", "", true},
        {"older and current", true, {kOlder, kCurrent}, kCurrent, kCurrent, false},
        {"newer and older", true, {kNewer, kOlder}, "", kOlder, true},
        {"another module's newer key", true, {"com.test.doc.other99"}, "", "", false},
        {"no list: the empty key itself", false, {QByteArray()}, "empty", "empty", false},
    };
    int n = 0;
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.name);
        restart(c.withList);
        const QString guid = QStringLiteral("KEY-%1").arg(++n);
        for (const QByteArray &key : c.storedKeys) {
            ZNNDPresetWrapper *settings = makeSettings(key.isEmpty() ? QByteArray("empty") : key);
            // Stored without sidecars: the keys are the point here.
            ASSERT_EQ(mService->setSettingForPhoto(guid, key, settings, false, false, QString()), 0);
            settings->Release();
        }
        EXPECT_EQ(dataOf(guid), c.plain);
        ZNNDPresetWrapper *out = nullptr;
        ASSERT_EQ(mService->getSettingForPhotoCopy2(guid, QByteArray(), out, true, true), 0);
        EXPECT_EQ(out ? out->dataBytes() : QByteArray(), c.withOlder);
        if (out)
            out->Release();
        bool newer = !c.newer;
        ASSERT_EQ(mService->getNewerTypeExistsForPhoto(guid, newer), 0);
        EXPECT_EQ(newer, c.newer);
        QStringList types;
        ASSERT_EQ(mService->getSettingTypesForPhoto(guid, types), 0);
        EXPECT_EQ(types.size(), c.storedKeys.size());
    }
}

TEST_F(NDServiceTest, EmptyKeyStoresUnderTheCurrentKey)
{
    ASSERT_EQ(store(QStringLiteral("G1"), QByteArray(), "x", false), 0);
    QStringList types;
    ASSERT_EQ(mService->getSettingTypesForPhoto(QStringLiteral("G1"), types), 0);
    EXPECT_EQ(types, QStringList{QString::fromUtf8(kCurrent)});
    EXPECT_EQ(dataOf(QStringLiteral("G1"), kCurrent), QByteArray("x"));
    // Both argument orders read the same record.
    ZNNDPresetWrapper *out = nullptr;
    ASSERT_EQ(mService->getSettingForPhotoCopy(QStringLiteral("G1"), out, kCurrent, true), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->dataBytes(), QByteArray("x"));
    out->Release();
}

TEST_F(NDServiceTest, IdsAndErrors)
{
    const QString path = photo("IMG_5.JPG", "GUID-5");
    ASSERT_EQ(store(path, QByteArray(), "by path"), 0);
    EXPECT_EQ(dataOf(QStringLiteral("GUID-5")), QByteArray("by path"));

    ZNNDPresetWrapper *out = reinterpret_cast<ZNNDPresetWrapper *>(1);
    EXPECT_EQ(mService->getSettingForPhotoCopy(QStringLiteral("NO-SUCH-GUID"), QByteArray(), out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(mService->getSettingForPhotoCopy(QDir(mPhotos).filePath("unknown.jpg"), QByteArray(), out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(mService->getSettingForPhotoCopy(QString(), QByteArray(), out), 1005);
    EXPECT_EQ(store(QString(), QByteArray(), "x"), 1005);
    EXPECT_EQ(mService->setSettingForPhoto(QStringLiteral("G"), QByteArray(), nullptr, false, false, QString()), 1005);
    EXPECT_EQ(mService->removeSettingForPhoto(QStringLiteral("NO-SUCH-GUID"), QByteArray(), true, QString()), 0);
}

// ---------------------------------------------------------------------------
// Store

TEST_F(NDServiceTest, StoredSettingsSurviveANewServiceOnTheSameFolder)
{
    ZNNDPresetWrapper *settings = makeSettings(patternBytes(100 * 1024, 7));
    settings->setName(QStringLiteral("Réglages"));
    settings->setAuthor(QStringLiteral("someone"));
    settings->setPluginID({"a", "b"});
    settings->addCategoryMembership("cat-1");
    settings->setCreated(QDateTime::fromSecsSinceEpoch(1000000, Qt::UTC));
    ASSERT_EQ(mService->setSettingForPhoto(QStringLiteral("G1"), kOlder, settings, false, false, QString()), 0);
    EXPECT_FALSE(settings->uuid().isEmpty());   // a record without one gets one

    restart();
    ZNNDPresetWrapper *out = nullptr;
    ASSERT_EQ(mService->getSettingForPhotoCopy(QStringLiteral("G1"), kOlder, out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->equals(*settings));
    out->Release();
    settings->Release();
}

TEST_F(NDServiceTest, QuarantinedSettingsComeBackNotLoadableUntilStoredAgain)
{
    ASSERT_EQ(store(QStringLiteral("BAD"), QByteArray(), "crashes", false), 0);
    ASSERT_EQ(mService->updateCorruptSettings({{QStringLiteral("BAD"), QStringLiteral("preset")},
                                               {QStringLiteral("UNKNOWN"), QString()}}),
              0);
    ZNNDPresetWrapper *out = nullptr;
    ASSERT_EQ(mService->getSettingForPhotoCopy2(QStringLiteral("BAD"), QByteArray(), out, true, true), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_FALSE(out->isLoadable());
    out->Release();
    ASSERT_EQ(mService->getSettingForPhotoCopy2(QStringLiteral("BAD"), QByteArray(), out, true, false), 0);
    EXPECT_EQ(out, nullptr);

    ASSERT_EQ(store(QStringLiteral("BAD"), QByteArray(), "reset", false), 0);
    ASSERT_EQ(mService->getSettingForPhotoCopy(QStringLiteral("BAD"), QByteArray(), out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->isLoadable());
    out->Release();
}

TEST_F(NDServiceTest, DamagedStoreIsSetAsideAndSettingsComeBackFromTheSidecar)
{
    photo("IMG_9.JPG", "GUID-9");
    ASSERT_EQ(store(QStringLiteral("GUID-9"), QByteArray(), "kept beside"), 0);
    mService->close();

    const QString db = mDir.filePath("NDService/Core/NDSettings.db");
    QFile::remove(db + "-wal");
    QFile::remove(db + "-shm");
    QFile file(db);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(8192, 'Z'));
    file.close();
    bool sane = true;
    ASSERT_EQ(ZNNDService::verifyDatabase(ZNQtPath(mDir.filePath("NDService"), true), sane), 0);
    EXPECT_FALSE(sane);

    restart();
    EXPECT_TRUE(mService->wasDatabaseRestored());
    // The first read of the photo finds its settings in the sidecar.
    EXPECT_EQ(dataOf(QStringLiteral("GUID-9")), QByteArray("kept beside"));
    EXPECT_EQ(ZNNDService::verifyDatabase(ZNQtPath(mDir.filePath("NDService"), true), sane), 0);
    EXPECT_TRUE(sane);
}

TEST_F(NDServiceTest, PausedWritersWaitAndThenSucceed)
{
    ASSERT_EQ(mService->pause(), 0);
    auto writer = std::async(std::launch::async, [this] { return store(QStringLiteral("P"), QByteArray(), "late", false); });
    // Reads go on while paused.
    EXPECT_EQ(dataOf(QStringLiteral("P")), QByteArray());
    EXPECT_EQ(writer.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    ASSERT_EQ(mService->resume(), 0);
    ASSERT_EQ(writer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(writer.get(), 0);
    EXPECT_EQ(dataOf(QStringLiteral("P")), QByteArray("late"));
}

TEST_F(NDServiceTest, SlimServiceReadsTheCurrentKey)
{
    ASSERT_EQ(store(QStringLiteral("S"), QByteArray(), "slim", false), 0);
    ZNNDSlimService slim;
    ZNNDServiceParams *params = makeParams();
    ASSERT_EQ(slim.open(params), 0);
    params->Release();
    ZNNDPresetWrapper *out = nullptr;
    ASSERT_EQ(slim.getGuid(QStringLiteral("S"), out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->dataBytes(), QByteArray("slim"));
    out->Release();
}

// ---------------------------------------------------------------------------
// Messages

TEST_F(NDServiceTest, StoreAndRemoveReachAListenerInOrderWithTheirContexts)
{
    auto *recorder = new Recorder;
    mService->addListener(recorder);
    ASSERT_EQ(store(QStringLiteral("M"), QByteArray(), "one", false, QStringLiteral("editor")), 0);
    ASSERT_EQ(mService->removeSettingForPhoto(QStringLiteral("M"), QByteArray(), false, QStringLiteral("reset")), 0);
    ASSERT_EQ(store(QStringLiteral("M"), kOlder, "two", false), 0);
    ASSERT_EQ(mService->deletePhoto(QStringLiteral("M"), QStringLiteral("fileop")), 0);
    ASSERT_TRUE(hdWaitFor([&] { return recorder->messages().size() >= 4; }));
    const QList<ZNNDServiceMsg> got = recorder->messages();
    ASSERT_EQ(got.size(), 4);
    EXPECT_EQ(got[0].kind, 203u);
    EXPECT_EQ(got[0].context, QStringLiteral("editor"));
    EXPECT_EQ(got[0].guid, QStringLiteral("M"));
    EXPECT_EQ(got[0].settingsKey, kCurrent);
    ASSERT_TRUE(got[0].settings);
    EXPECT_EQ(got[0].settings->dataBytes(), QByteArray("one"));
    EXPECT_EQ(got[0].archiveParts, QList<QByteArray>{QByteArray("one")});
    EXPECT_EQ(got[1].kind, 208u);
    EXPECT_EQ(got[1].context, QStringLiteral("reset"));
    EXPECT_EQ(got[2].kind, 203u);
    EXPECT_EQ(got[3].kind, 208u);
    EXPECT_EQ(got[3].context, QStringLiteral("deletePhoto"));
    EXPECT_EQ(got[3].sender, QStringLiteral("fileop"));
    EXPECT_EQ(got[3].settingsKey, kOlder);

    mService->removeListener(recorder);
    ASSERT_EQ(store(QStringLiteral("M"), QByteArray(), "after", false), 0);
    QThread::msleep(50);
    EXPECT_EQ(recorder->messages().size(), 4);
    recorder->Release();
}

TEST_F(NDServiceTest, AListenerMayCallBackIntoTheServiceFromReceive)
{
    auto *recorder = new Recorder;
    std::promise<QByteArray> seen;
    std::atomic<bool> once{false};
    recorder->hook = [&](const QList<ZNNDServiceMsg> &messages) {
        if (messages.first().kind != 203 || once.exchange(true))
            return;
        // Reads and writes from the delivery thread, as the catalog
        // listener does.
        const QByteArray data = dataOf(messages.first().guid);
        ZNNDPresetWrapper *settings = makeSettings("from receive");
        mService->setSettingForPhoto(QStringLiteral("OTHER"), QByteArray(), settings, false, false, QString());
        settings->Release();
        QStringList types;
        mService->getSettingTypesForPhoto(messages.first().guid, types);
        seen.set_value(data);
    };
    mService->addListener(recorder);
    ASSERT_EQ(store(QStringLiteral("R"), QByteArray(), "stored", false), 0);
    auto future = seen.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(future.get(), QByteArray("stored"));
    EXPECT_TRUE(hdWaitFor([&] { return dataOf(QStringLiteral("OTHER")) == "from receive"; }));
    mService->removeListener(recorder);
    recorder->Release();
}

// ---------------------------------------------------------------------------
// Sidecars

TEST_F(NDServiceTest, SidecarRoundTripForARawJpegPairAndAVersion)
{
    const QString raw = photo("IMG_1.CR2", "RAW");
    const QString jpeg = photo("IMG_1.JPG", "JPG");
    mResolver->addVersion("VER", "RAW");
    const QString sidecar = QDir(mPhotos).filePath("IMG_1.corvel");

    // Metadata already in the sidecar stays when settings are written.
    ZNNDSidecarContents initial;
    initial.photos["IMG_1.CR2"].guid = "RAW";
    initial.photos["IMG_1.CR2"].modified = QDateTime::fromSecsSinceEpoch(1000, Qt::UTC);
    initial.photos["IMG_1.CR2"].metadata.insert("rating", qlonglong(4));
    ASSERT_EQ(ZNNDSidecarFile::write(ZNQtPath(sidecar), initial), 0);

    ASSERT_EQ(store("RAW", QByteArray(), patternBytes(5000, 1)), 0);
    ASSERT_EQ(store("RAW", kOlder, "old edit"), 0);
    ASSERT_EQ(store("JPG", QByteArray(), patternBytes(300, 2)), 0);
    ASSERT_EQ(store("VER", QByteArray(), "version"), 0);
    ASSERT_TRUE(QFileInfo::exists(sidecar));

    ZNNDSidecarContents contents;
    ASSERT_EQ(ZNNDSidecarFile::read(ZNQtPath(sidecar), contents), 0);
    EXPECT_EQ(contents.photos.size(), 3);
    EXPECT_EQ(contents.photos.value("IMG_1.CR2").settings.size(), 2);
    EXPECT_EQ(contents.photos.value("IMG_1.CR2").metadata.value("rating").toLongLong(), 4);
    EXPECT_EQ(contents.photos.value("IMG_1.CR2:VER").guid, QStringLiteral("VER"));

    // The store goes; the sidecar brings every photo's settings back.
    mService->close();
    ASSERT_TRUE(QDir(mDir.filePath("NDService")).removeRecursively());
    restart();
    EXPECT_FALSE(mService->wasDatabaseRestored());
    ASSERT_EQ(mService->updateFromSidecarByPhotoPath(ZNQtPath(raw), 0), 0);
    ASSERT_EQ(mService->updateFromSidecarByPhotoPath(ZNQtPath(jpeg), 0), 0);
    EXPECT_EQ(dataOf("RAW"), patternBytes(5000, 1));
    EXPECT_EQ(dataOf("RAW", kOlder), QByteArray("old edit"));
    EXPECT_EQ(dataOf("JPG"), patternBytes(300, 2));
    EXPECT_EQ(dataOf("VER"), QByteArray("version"));

    // Removing the last settings of a photo drops its entry; the last entry
    // takes the file with it.
    ASSERT_EQ(mService->deletePhoto("VER", QString()), 0);
    ASSERT_EQ(mService->deletePhoto("JPG", QString()), 0);
    ASSERT_EQ(ZNNDSidecarFile::read(ZNQtPath(sidecar), contents), 0);
    EXPECT_EQ(contents.photos.keys(), QStringList{"IMG_1.CR2"});
}

TEST_F(NDServiceTest, TheNewerSideWinsUnlessForced)
{
    const QString path = photo("IMG_2.JPG", "G2");
    const QString sidecar = QDir(mPhotos).filePath("IMG_2.corvel");
    ASSERT_EQ(store("G2", QByteArray(), "local"), 0);

    auto writeSidecar = [&](const QByteArray &data, qint64 secondsFromNow) {
        ZNNDSidecarContents contents;
        ZNNDSidecarEntry &entry = contents.photos["IMG_2.JPG"];
        entry.guid = "G2";
        entry.modified = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() + secondsFromNow, Qt::UTC);
        ZNNDPresetWrapper *settings = makeSettings(data);
        entry.settings.insert(kCurrent, settings->toVariantMap());
        settings->Release();
        ASSERT_EQ(ZNNDSidecarFile::write(ZNQtPath(sidecar), contents), 0);
    };
    struct Case {
        const char *name;
        qint64 age;
        int flags;
        QByteArray expected;
    };
    const Case cases[] = {
        {"older sidecar", -3600, 0, "local"},
        {"older sidecar, forced", -3600, ZNNDService::kUpdateForce, "forced"},
        {"newer sidecar", 3600, 0, "newer"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeSidecar(c.flags ? "forced" : (c.age > 0 ? "newer" : "stale"), c.age);
        ASSERT_EQ(mService->updateFromSidecarByPhotoPath(ZNQtPath(path), c.flags), 0);
        EXPECT_EQ(dataOf("G2"), c.expected);
        // Forced or not, taking it in once makes the two sides equal.
        ASSERT_EQ(store("G2", QByteArray(), "local", false), 0);
    }
    // Our own sidecar is not taken in again.
    auto *recorder = new Recorder;
    mService->addListener(recorder);
    ASSERT_EQ(store("G2", QByteArray(), "mine"), 0);
    ASSERT_EQ(mService->updateFromSidecarByPhotoPath(ZNQtPath(path), 0), 0);
    ASSERT_TRUE(hdWaitFor([&] { return !recorder->messages().isEmpty(); }));
    QThread::msleep(50);
    EXPECT_EQ(recorder->messages().size(), 1);
    mService->removeListener(recorder);
    recorder->Release();
}

TEST_F(NDServiceTest, AMalformedSidecarChangesNothingAndIsNotRewritten)
{
    const QString path = photo("IMG_3.JPG", "G3");
    ASSERT_EQ(store("G3", QByteArray(), "local", false), 0);
    const QString sidecar = QDir(mPhotos).filePath("IMG_3.corvel");

    ZNNDSidecarContents mistyped;
    ZNNDSidecarEntry &entry = mistyped.photos["IMG_3.JPG"];
    entry.guid = "G3";
    entry.modified = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() + 3600, Qt::UTC);
    QVariantMap good = ZNNDPresetWrapper().toVariantMap();
    good.insert("Data", QByteArray("taken?"));
    QVariantMap bad = good;
    bad.insert("Usage", QStringLiteral("one"));
    entry.settings.insert(kOlder, good);
    entry.settings.insert(kCurrent, bad);

    struct Case {
        const char *name;
        QByteArray bytes;
        bool unreadable;   // no property list at all
    };
    const Case cases[] = {
        {"no property list", QByteArray("<plist><dict><key>Photos"), true},
        {"a record of the wrong type", ZNNDSidecarFile::serialize(mistyped), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto contentsOnDisk = [&] {
            QFile in(sidecar);
            return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
        };
        QFile out(sidecar);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.bytes);
        out.close();
        EXPECT_EQ(mService->updateFromSidecarByPhotoPath(ZNQtPath(path), ZNNDService::kUpdateForce), 1001);
        EXPECT_EQ(dataOf("G3"), QByteArray("local"));
        EXPECT_EQ(dataOf("G3", kOlder), QByteArray());   // the good record of the entry is not taken either
        EXPECT_EQ(contentsOnDisk(), c.bytes);
        if (c.unreadable) {
            // A file that cannot be read whole is not replaced by a store
            // either; the store itself succeeds.
            EXPECT_EQ(store("G3", QByteArray(), "stored anyway"), 1001);
            EXPECT_EQ(dataOf("G3"), QByteArray("stored anyway"));
            EXPECT_EQ(contentsOnDisk(), c.bytes);
            ASSERT_EQ(store("G3", QByteArray(), "local", false), 0);
        }
    }
}

TEST_F(NDServiceTest, AnUnwritableFolderFailsTheWriteButNotTheStore)
{
    photo("IMG_4.JPG", "G4");
    // A file where the sidecar's folder should be: no writer gets past it.
    QFile blocker(mDir.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    mResolver->setSidecar("G4", mDir.filePath("blocked/IMG_4.corvel"));
    EXPECT_NE(store("G4", QByteArray(), "kept"), 0);
    EXPECT_EQ(dataOf("G4"), QByteArray("kept"));
}

TEST_F(NDServiceTest, ASidecarMayNotSpeakForPhotosOutsideIt)
{
    const QString path = photo("IMG_6.JPG", "G6");
    photo("ELSEWHERE.JPG", "VICTIM");
    ASSERT_EQ(store("VICTIM", QByteArray(), "own", false), 0);
    ZNNDSidecarContents contents;
    ZNNDSidecarEntry &entry = contents.photos["IMG_6.JPG:VICTIM"];
    entry.guid = "VICTIM";
    entry.modified = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() + 3600, Qt::UTC);
    ZNNDPresetWrapper *settings = makeSettings("injected");
    entry.settings.insert(kCurrent, settings->toVariantMap());
    settings->Release();
    ASSERT_EQ(ZNNDSidecarFile::write(ZNQtPath(QDir(mPhotos).filePath("IMG_6.corvel")), contents), 0);
    ASSERT_EQ(mService->updateFromSidecarByPhotoPath(ZNQtPath(path), ZNNDService::kUpdateForce), 0);
    EXPECT_EQ(dataOf("VICTIM"), QByteArray("own"));
}

TEST_F(NDServiceTest, TwoPhotosOfOneShotStoredTogetherKeepBothEntries)
{
    photo("IMG_7.CR2", "A7");
    photo("IMG_7.JPG", "B7");
    for (int round = 0; round < 20; ++round) {
        auto a = std::async(std::launch::async, [&] { return store("A7", QByteArray(), QByteArray::number(round)); });
        auto b = std::async(std::launch::async, [&] { return store("B7", QByteArray(), QByteArray::number(round)); });
        ASSERT_EQ(a.get(), 0);
        ASSERT_EQ(b.get(), 0);
    }
    ZNNDSidecarContents contents;
    ASSERT_EQ(ZNNDSidecarFile::read(ZNQtPath(QDir(mPhotos).filePath("IMG_7.corvel")), contents), 0);
    ASSERT_EQ(contents.photos.size(), 2);
    for (const QString &name : {QStringLiteral("IMG_7.CR2"), QStringLiteral("IMG_7.JPG")}) {
        int error = 0;
        ZNNDPresetWrapper *record =
            ZNNDPresetWrapper::createFromVariantMap(contents.photos.value(name).settings.value(kCurrent), &error);
        ASSERT_NE(record, nullptr) << qPrintable(name);
        EXPECT_EQ(record->dataBytes(), QByteArray("19"));
        record->Release();
    }
}

TEST_F(NDServiceTest, SidecarFileHelpers)
{
    ZNQtPath sidecar;
    ASSERT_EQ(mService->createSidecarPathForImage(ZNQtPath(QDir(mPhotos).filePath("IMG_8.CR2")), sidecar), 0);
    EXPECT_EQ(sidecar.path(), QDir(mPhotos).filePath("IMG_8.corvel"));

    const QString raw = photo("IMG_8.CR2", "R8");
    const QString jpeg = photo("IMG_8.JPG", "J8");
    ASSERT_EQ(store("R8", QByteArray(), "r"), 0);
    ASSERT_EQ(store("J8", QByteArray(), "j"), 0);
    QStringList folder;
    ASSERT_EQ(mService->loadFolderContentsHelper(sidecar, folder), 0);
    bool canRemove = true;
    ASSERT_EQ(mService->canRemoveCorvelSidecar(sidecar, {ZNQtPath(raw)}, folder, canRemove), 0);
    EXPECT_FALSE(canRemove);   // the JPEG stays behind and still uses it
    ASSERT_EQ(mService->canRemoveCorvelSidecar(sidecar, {ZNQtPath(raw), ZNQtPath(jpeg)}, folder, canRemove), 0);
    EXPECT_TRUE(canRemove);

    ASSERT_TRUE(QFile::remove(jpeg));
    ASSERT_EQ(mService->pruneSidecar(sidecar), 0);
    ZNNDSidecarContents contents;
    ASSERT_EQ(ZNNDSidecarFile::read(sidecar, contents), 0);
    EXPECT_EQ(contents.photos.keys(), QStringList{"IMG_8.CR2"});
}

TEST_F(NDServiceTest, CopySettingsGivesTheDestinationRecordsOfItsOwn)
{
    ASSERT_EQ(store("SRC", QByteArray(), "a", false), 0);
    ASSERT_EQ(store("SRC", kOlder, "b", false), 0);
    int calls = 0;
    ASSERT_EQ(mService->copySettingsForPhotos("SRC", "DST", [&](ZNNDPresetWrapper *record) {
        ++calls;
        record->setData(record->dataBytes() + "'");
        return 0;
    }), 0);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(dataOf("DST"), QByteArray("a'"));
    EXPECT_EQ(dataOf("DST", kOlder), QByteArray("b'"));
    ZNNDPresetWrapper *source = nullptr;
    ZNNDPresetWrapper *copy = nullptr;
    ASSERT_EQ(mService->getSettingForPhotoCopy("SRC", QByteArray(), source), 0);
    ASSERT_EQ(mService->getSettingForPhotoCopy("DST", QByteArray(), copy), 0);
    EXPECT_NE(source->uuid(), copy->uuid());
    source->Release();
    copy->Release();
}

// ---------------------------------------------------------------------------
// Records

TEST(NDPresetWrapperTest, VariantMapRoundTripAndStrictTypes)
{
    ZNNDPresetWrapper original;
    original.setName(QStringLiteral("Style"));
    original.setUUID(QByteArray("U-1"));
    original.setUsage(kZNNDUsageStyles);
    original.setFactory(true);
    original.setPluginID({"p1", "p2"});
    original.addCategoryMembership("c1");
    original.addCategoryMembership("c1");
    original.setCreated(QDateTime::fromSecsSinceEpoch(5, Qt::UTC));
    original.setModified(QDateTime::fromSecsSinceEpoch(6, Qt::UTC));
    original.setLastEditMachineUUID(QStringLiteral("M"));
    original.setData(patternBytes(256, 3));
    EXPECT_EQ(original.categoryMemberships().size(), 1);

    int error = -1;
    ZNNDPresetWrapper *back = ZNNDPresetWrapper::createFromVariantMap(original.toVariantMap(), &error);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(back->equals(original));
    back->Release();

    const QList<QPair<const char *, QVariant>> wrong = {
        {"Name", 5},
        {"Usage", QStringLiteral("3")},
        {"Usage", 99},
        {"Factory", 1},
        {"PluginIDs", QVariantList{1, 2}},
        {"Categories", QStringLiteral("c1")},
        {"Created", QStringLiteral("yesterday")},
        {"Data", QStringLiteral("text, not bytes")},
    };
    for (const auto &field : wrong) {
        QVariantMap map = original.toVariantMap();
        map.insert(QLatin1String(field.first), field.second);
        error = 0;
        EXPECT_EQ(ZNNDPresetWrapper::createFromVariantMap(map, &error), nullptr) << field.first;
        EXPECT_EQ(error, 1001) << field.first;
    }
}

} // namespace
