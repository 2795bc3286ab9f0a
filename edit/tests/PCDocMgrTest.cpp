// The editor's document manager: opening photos (codes, the backup question,
// stored settings), queueing their loads and reporting each load's end,
// including loads that end while the GUI thread is in a dialog.

#include "edit/backup/PCBackupMgr.h"
#include "edit/documents/PCDocItem.h"
#include "edit/documents/PCDocMgr.h"
#include "edit/loading/PCDocLoadJob.h"
#include "edit/module/PCDebugOptions.h"
#include "edit/tests/PCEditServicesFixture.h"
#include "edit/tests/PCLoadingFixtures.h"
#include "files/emitter/ELEmitter.h"
#include "platform/core/ZNCoreRef.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/ZNConfig.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNQtPathUtils.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/ZNBackgroundTaskMgr.h"
#include "platform/qtcore/services/ZNCoreStackLayer.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNNDPresetWrapper.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/types/ZNExplorePhoto.h"
#include "platform/testing/TestSemaphore.h"
#include "platform/testing/WaitFor.h"
#include "platform/tyl/TYLHost.h"
#include "platform/widgets/VemoMessageBox.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

const QString kPhoto = QStringLiteral(HD_TESTDATA_PHOTOS "/olympus_pen_e-p3_iso1600.jpg");

using loadtest::archiveOf;

QByteArray bytesOf(CFDataRef data)
{
    return data ? ZNCFDataToByteArray(data) : QByteArray();
}

// Holds the jobs made from it in run() until it opens or they are
// cancelled; each run is counted.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    std::atomic<int> running{0};

    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
    void pass(const IZNBackgroundTaskMgrImplementation &job)
    {
        ++running;
        std::unique_lock<std::mutex> lock(mutex);
        while (!open && !job.isCanceled())
            changed.wait_for(lock, std::chrono::milliseconds(5));
    }
};

class GateJob : public PCDocLoadJob
{
public:
    explicit GateJob(std::shared_ptr<Gate> gate) : mGate(std::move(gate)) {}
    // A job let through gives the item a document of its own.
    void run() override
    {
        mGate->pass(*this);
        if (!isCanceled()) {
            loadtest::DocRef loaded(loadtest::makeRGBDoc());
            setDoc(loaded.doc);
        }
    }

private:
    std::shared_ptr<Gate> mGate;
};

// An item that tells when it is about to load its quick preview.
class ProbeItem : public PCDocItem
{
public:
    std::function<void()> beforePreview;

protected:
    int loadBuilderPreviews(const QSize &size, ZNDocRef *outDoc) override
    {
        if (beforePreview)
            beforePreview();
        return PCDocItem::loadBuilderPreviews(size, outDoc);
    }
};

class TestDocMgr : public PCDocMgr
{
public:
    // Null: the real load job.
    std::shared_ptr<Gate> gate;
    std::function<void()> beforePreview;
    QString exportTarget;
    QString proposedName;
    // The chooser's entries as offered, and the entry the user picks.
    QStringList offered;
    int pick = 0;
    int dialogs = 0;

protected:
    PCDocItem *createItem() override
    {
        auto *item = new ProbeItem;
        item->beforePreview = beforePreview;
        return item;
    }
    PCDocLoadJob *createLoadJob() override { return gate ? new GateJob(gate) : PCDocMgr::createLoadJob(); }
    int execSettingsDialog(QDialog &dialog) override
    {
        ++dialogs;
        auto *combo = dialog.findChild<QComboBox *>();
        offered.clear();
        for (int i = 0; combo && i < combo->count(); ++i)
            offered << combo->itemText(i);
        if (combo)
            combo->setCurrentIndex(pick);
        return QDialog::Accepted;
    }
    QString chooseExportPath(QWidget *, const QString &proposed) override
    {
        proposedName = proposed;
        return exportTarget;
    }
};

class TaskHost : public TYLHost
{
public:
    ZNBackgroundTaskMgr *backgroundTaskMgr() override { return tasks; }
    ZNBackgroundTaskMgr *tasks = nullptr;
};

// Messages of the manager as the GUI thread receives them.
struct Received {
    QList<PCDocMsg> messages;
    int countFor(const ZNExploreKey &key) const
    {
        int count = 0;
        for (const PCDocMsg &m : messages)
            count += m.key == key ? 1 : 0;
        return count;
    }
};

class DocMgrTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(services.started());
        ASSERT_NE(ZNExploreService::sharedInstance(), nullptr);
        PCBackupMgr::setBackupFolder(ZNQtPath(dir.filePath(QStringLiteral("backup")), true));
        tasks = new ZNBackgroundTaskMgr;
        tasks->setThreads(2);
        ASSERT_EQ(tasks->initialize(), 0);
        host.tasks = tasks;
        mgr.initialize(&host);
        QObject::connect(&mgr, &PCDocMgr::docReady, &receiver,
                         [this](const PCDocMsg &message) { received.messages.append(message); });
    }
    void TearDown() override
    {
        VemoMessageBox::setTestResponder(nullptr);
        if (gate)
            gate->release();
        mgr.shutdown();
        tasks->shutdown();
        tasks->Release();
        PCBackupMgr::setBackupFolder(ZNQtPath());
    }

    // A copy of the sample photo under name, in the catalog.
    ZNPhotoLocation *photo(const QString &name, QString *outGuid = nullptr)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(QFile::copy(kPhoto, path));
        ZNExplorePhoto *record = nullptr;
        EXPECT_EQ(ZNExploreService::sharedInstance()->discoverPhotoAndMetadata(ZNQtPath(path), record), 0) << name.toStdString();
        if (!record)
            return nullptr;
        auto *location = new ZNPhotoLocation(ZNQtPath(path), record->key());
        location->setGuid(record->guid());
        if (outGuid)
            *outGuid = record->guid();
        record->Release();
        return location;
    }

    void storeSettings(const QString &guid, const QByteArray &archive, bool loadable = true,
                       const QByteArray &kind = QByteArray())
    {
        ZNCoreRef<ZNNDPresetWrapper> settings = ZNCoreRef<ZNNDPresetWrapper>::adopt(new ZNNDPresetWrapper);
        settings->setData(archive);
        ASSERT_EQ(services.settings()->setSettingForPhoto(guid, kind, settings.get(), true, false,
                                                          QStringLiteral("test")),
                  0);
        if (!loadable)
            ASSERT_EQ(services.settings()->updateCorruptSettings({{guid, QStringLiteral("damaged")}}), 0);
    }

    // Writes both backup files of the photo; their paths.
    QStringList writeBackup(ZNPhotoLocation *location, const QString &guid, const QByteArray &archive)
    {
        const QString base = PCBackupMgr::baseName(location->name(), guid);
        const ZNQtPath folder = PCBackupMgr::backupFolder();
        QDir().mkpath(folder.path());
        const QStringList files = {QDir(folder.path()).filePath(base + QStringLiteral(".settings.backup")),
                                   QDir(folder.path()).filePath(base + QStringLiteral(".backup.znphoto"))};
        EXPECT_EQ(ZNQtPathUtils::writeFileContents(archive, ZNQtPath(files[0])), 0);
        EXPECT_EQ(ZNQtPathUtils::writeFileContents(QByteArray("document"), ZNQtPath(files[1])), 0);
        return files;
    }

    ZNCoreRef<PCDocItem> open(ZNPhotoLocation *location, int expected = 0)
    {
        PCDocItem *item = nullptr;
        EXPECT_EQ(mgr.openDoc(location, &item), expected);
        return ZNCoreRef<PCDocItem>::adopt(item);
    }

    QTemporaryDir dir;
    PCEditServices services{PCEditServices::kWithCatalog};
    ZNBackgroundTaskMgr *tasks = nullptr;
    TaskHost host;
    TestDocMgr mgr;
    QObject receiver;
    Received received;
    std::shared_ptr<Gate> gate;
};

struct LocationRef {
    ZNPhotoLocation *location;
    ~LocationRef()
    {
        if (location)
            location->release();
    }
    ZNPhotoLocation *operator->() const { return location; }
    operator ZNPhotoLocation *() const { return location; }
};

TEST_F(DocMgrTest, OpenAnswersWithTheCodesOfItsFailures)
{
    LocationRef a{photo(QStringLiteral("a.jpg"))};
    ASSERT_TRUE(a.location);

    PCDocItem *item = reinterpret_cast<PCDocItem *>(1);
    EXPECT_EQ(mgr.openDoc(nullptr, &item), 1026);
    EXPECT_EQ(item, nullptr) << "the out argument is cleared first";

    ZNCoreRef<PCDocItem> first = open(a);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->path().path(), a->path().path());
    EXPECT_NE(first->previewImage(), nullptr) << "the quick preview comes with the item";
    EXPECT_EQ(mgr.keys(), QList<ZNExploreKey>{a->exploreKey()});

    ZNCoreRef<PCDocItem> again = open(a, 1006);
    EXPECT_FALSE(again);
    ZNCoreRef<PCDocItem> found = ZNCoreRef<PCDocItem>::adopt(mgr.itemForKey(a->exploreKey()));
    EXPECT_EQ(found.get(), first.get()) << "the caller reuses the item that is open";
    EXPECT_EQ(mgr.keys().size(), 1);
    EXPECT_TRUE(mgr.hasCatalogGuid(a->exploreKey()));

    // Without a catalog nothing can be opened.
    ZNExploreService::shutdown();
    EXPECT_EQ(mgr.openDoc(a, &item), 1063);
    EXPECT_FALSE(mgr.hasCatalogGuid(a->exploreKey()));
}

TEST_F(DocMgrTest, BackupQuestionDecidesTheSettingsAndWhenTheFilesGo)
{
    const QByteArray stored = archiveOf({QStringLiteral("stored")});
    const QByteArray backup = archiveOf({QStringLiteral("from the backup")});
    struct Case {
        const char *what;
        QMessageBox::StandardButton answer;
        bool filesAtPreview;
        QByteArray settings;
        bool filesAfterLoad;
    } cases[] = {
        {"Cancel deletes both files before the preview", QMessageBox::Cancel, false, stored, false},
        {"OK opens with the backup and keeps it until the first save", QMessageBox::Ok, true, backup, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString guid;
        LocationRef location{photo(QStringLiteral("backup%1.jpg").arg(n++), &guid)};
        ASSERT_TRUE(location.location);
        storeSettings(guid, stored);
        const QStringList files = writeBackup(location, guid, backup);

        QStringList asked;
        VemoMessageBox::setTestResponder([&](VemoMessageBoxRequest &request) {
            asked << request.title << request.text;
            return int(c.answer);
        });
        int filesAtPreview = -1;
        mgr.beforePreview = [&] { filesAtPreview = int(QFileInfo::exists(files[0])) + int(QFileInfo::exists(files[1])); };
        ZNCoreRef<PCDocItem> item = open(location);
        ASSERT_TRUE(item);
        EXPECT_EQ(asked, (QStringList{QStringLiteral("Use Backup?"),
                                      QStringLiteral("A backup editing session of this photo was found.  Do you "
                                                     "want to use the backup?")}));
        EXPECT_EQ(filesAtPreview, c.filesAtPreview ? 2 : 0);
        EXPECT_EQ(bytesOf(item->settingsData()), c.settings);
        EXPECT_FALSE(item->hasSettingsProblem());

        ASSERT_EQ(mgr.loadDoc(item.get(), true), 0);
        ASSERT_TRUE(hdWaitFor([&] { return received.countFor(location->exploreKey()) == 1; }, 20000));
        EXPECT_EQ(received.messages.last().result, 0);
        EXPECT_NE(item->docCtrlr(), nullptr) << "the load's controller is the item's";
        EXPECT_FALSE(mgr.isLoading(location->exploreKey()));
        EXPECT_EQ(QFileInfo::exists(files[0]), c.filesAfterLoad);
        EXPECT_EQ(QFileInfo::exists(files[1]), c.filesAfterLoad);

        mgr.documentSaved(location->exploreKey());
        EXPECT_FALSE(QFileInfo::exists(files[0])) << "no backup outlives the first save";
        EXPECT_FALSE(QFileInfo::exists(files[1]));
        mgr.beforePreview = nullptr;
        VemoMessageBox::setTestResponder(nullptr);
    }
}

TEST_F(DocMgrTest, StoredSettingsMustFitThePhoto)
{
    const QByteArray twoLayers = archiveOf({QStringLiteral("one"), QStringLiteral("two")});
    const QByteArray oneLayer = archiveOf({QStringLiteral("one")});
    struct Case {
        const char *what;
        QString name;
        QByteArray settings;
        bool loadable;
        bool problem;
    } cases[] = {
        {"two layers for a JPEG are dropped", QStringLiteral("two.jpg"), twoLayers, true, true},
        {"one layer for a JPEG applies", QStringLiteral("one.jpg"), oneLayer, true, false},
        {"a Photoshop file takes any count", QStringLiteral("layers.psd"), twoLayers, true, false},
        {"a native document takes any count", QStringLiteral("layers.znphoto"), twoLayers, true, false},
        {"settings marked not loadable are dropped", QStringLiteral("bad.jpg"), oneLayer, false, true},
        {"bytes that are no archive are dropped", QStringLiteral("junk.jpg"), QByteArray("junk"), true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString guid;
        LocationRef location{photo(c.name, &guid)};
        ASSERT_TRUE(location.location);
        storeSettings(guid, c.settings, c.loadable);
        ZNCoreRef<PCDocItem> item = open(location);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->hasSettingsProblem(), c.problem);
        EXPECT_EQ(bytesOf(item->settingsData()), c.problem ? QByteArray() : c.settings);
    }

    // The backup's settings are held to the same rule.
    QString guid;
    LocationRef location{photo(QStringLiteral("backup-two.jpg"), &guid)};
    const QStringList files = writeBackup(location, guid, twoLayers);
    VemoMessageBox::setTestResponder([](VemoMessageBoxRequest &) { return int(QMessageBox::Ok); });
    ZNCoreRef<PCDocItem> item = open(location);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->hasSettingsProblem());
    EXPECT_EQ(item->settingsData(), nullptr);
}

TEST_F(DocMgrTest, ChooserAppearsOnlyWithSeveralKindsOfSettings)
{
    ZNConfig *config = ZNConfig::sharedInstance();
    ASSERT_NE(config, nullptr);
    const QString group = QStringLiteral("process_module");
    const QString option = QStringLiteral("choose_photo_settings_preset_type");
    const bool before = config->valueBool(group, option, false);
    config->setValueBool(group, option, true);
    applyDebugLogConfig(config);

    const QByteArray current = archiveOf({QStringLiteral("current")});
    const QByteArray older = archiveOf({QStringLiteral("older")});
    QString guid;
    LocationRef single{photo(QStringLiteral("single.jpg"), &guid)};
    storeSettings(guid, current);
    ZNCoreRef<PCDocItem> item = open(single);
    ASSERT_TRUE(item);
    EXPECT_EQ(mgr.dialogs, 0) << "only the default kind: nothing to choose";
    EXPECT_EQ(item->settingsType(), std::string());

    LocationRef several{photo(QStringLiteral("several.jpg"), &guid)};
    storeSettings(guid, current);
    storeSettings(guid, older, true, QByteArrayLiteral("Process13"));
    mgr.pick = 1;
    item = open(several);
    ASSERT_TRUE(item);
    EXPECT_EQ(mgr.dialogs, 1);
    EXPECT_EQ(mgr.offered, (QStringList{QStringLiteral("Default ()"), QStringLiteral("Process13")}));
    EXPECT_EQ(item->settingsType(), std::string("Process13"));
    EXPECT_EQ(bytesOf(item->settingsData()), older) << "the chosen kind's settings apply";

    config->setValueBool(group, option, before);
    applyDebugLogConfig(config);
}

TEST_F(DocMgrTest, ExportsSettingsAsXmlUnderACleanName)
{
    EXPECT_EQ(PCDocMgr::exportFileName(QStringLiteral("a:b.jpg"), QStringLiteral("G:U/I|D"), QStringLiteral("x|y")),
              QStringLiteral("a-b.jpg - G:U/I|D - x-y.xml"))
        << "the GUID is left as it is";
    EXPECT_EQ(PCDocMgr::exportFileName(QStringLiteral("/\\:*?\"<>|"), QStringLiteral("g"), QString()),
              QStringLiteral("--------- - g - .xml"));

    QString guid;
    LocationRef location{photo(QStringLiteral("export.jpg"), &guid)};
    ASSERT_TRUE(location.location);
    const QString target = dir.filePath(QStringLiteral("out.xml"));
    mgr.exportTarget = target;
    EXPECT_EQ(mgr.exportPhotoSettingsXml(nullptr, guid, QStringLiteral("export.jpg"), std::string()), 1005)
        << "no settings stored";
    EXPECT_FALSE(QFileInfo::exists(target));

    storeSettings(guid, archiveOf({QStringLiteral("exported layer")}));
    EXPECT_EQ(mgr.exportPhotoSettingsXml(nullptr, guid, QStringLiteral("export.jpg"), std::string()), 0);
    EXPECT_EQ(mgr.proposedName, QStringLiteral("export.jpg - %1 - .xml").arg(guid));
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray xml = written.readAll();
    EXPECT_TRUE(xml.startsWith("<?xml"));
    EXPECT_TRUE(xml.contains("exported layer"));
}

TEST_F(DocMgrTest, CancelOthersCancelsRunningLoadsAndDropsIdleItems)
{
    struct Case {
        const char *what;
        bool cancelOthers;
        bool runningKept;
        bool idleKept;
        bool runningCancelled;
    } cases[] = {
        {"cancel-others", true, true, false, true},
        {"alongside the others", false, true, true, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        gate = std::make_shared<Gate>();
        mgr.gate = gate;
        LocationRef running{photo(QStringLiteral("running%1.jpg").arg(n))};
        LocationRef idle{photo(QStringLiteral("idle%1.jpg").arg(n))};
        LocationRef fresh{photo(QStringLiteral("new%1.jpg").arg(n++))};
        ZNCoreRef<PCDocItem> runningItem = open(running);
        ZNCoreRef<PCDocItem> idleItem = open(idle);
        ZNCoreRef<PCDocItem> freshItem = open(fresh);
        ASSERT_TRUE(runningItem && idleItem && freshItem);
        loadtest::DocRef marker(loadtest::makeRGBDoc());
        runningItem->setDoc(marker.doc);

        ASSERT_EQ(mgr.loadDoc(runningItem.get(), false), 0);
        ASSERT_TRUE(hdWaitFor([&] { return gate->running == 1; }));
        EXPECT_TRUE(mgr.isLoading(running->exploreKey()));
        ASSERT_EQ(mgr.loadDoc(freshItem.get(), c.cancelOthers), 0);

        QList<ZNExploreKey> expected;
        for (const auto &[key, kept] : {std::pair{running->exploreKey(), c.runningKept},
                                        std::pair{idle->exploreKey(), c.idleKept},
                                        std::pair{fresh->exploreKey(), true}})
            if (kept)
                expected << key;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(mgr.keys(), expected);

        if (c.cancelOthers) {
            // The cancelled load ends by itself: reported as success,
            // nothing of the item replaced.
            ASSERT_TRUE(hdWaitFor([&] { return received.countFor(running->exploreKey()) == 1; }));
            EXPECT_EQ(received.messages.last().result, 0);
            EXPECT_EQ(runningItem->doc(), marker.doc);
            EXPECT_FALSE(mgr.isLoading(running->exploreKey()));
            EXPECT_TRUE(mgr.isLoading(fresh->exploreKey()));
        }
        gate->release();
        ASSERT_TRUE(hdWaitFor([&] { return received.countFor(fresh->exploreKey()) == 1; }));
        EXPECT_EQ(received.countFor(running->exploreKey()), 1) << "one message per job";
        EXPECT_EQ(runningItem->doc() == marker.doc, c.runningCancelled)
            << "a load that ran to its end stores its document";
        EXPECT_FALSE(mgr.isLoading(fresh->exploreKey()));
        mgr.closeAll();
        received.messages.clear();
    }
}

TEST_F(DocMgrTest, LateLoadsStillReportAndChangeNothing)
{
    gate = std::make_shared<Gate>();
    mgr.gate = gate;
    LocationRef location{photo(QStringLiteral("late.jpg"))};
    ZNCoreRef<PCDocItem> item = open(location);
    ASSERT_TRUE(item);
    loadtest::DocRef marker(loadtest::makeRGBDoc());
    item->setDoc(marker.doc);
    ASSERT_EQ(mgr.loadDoc(item.get(), true), 0);
    ASSERT_TRUE(hdWaitFor([&] { return gate->running == 1; }));

    // The item leaves the table while its job runs.
    mgr.closeAll();
    gate->release();
    ASSERT_TRUE(hdWaitFor([&] { return received.countFor(location->exploreKey()) == 1; }));
    EXPECT_EQ(received.messages.last().result, 0);
    EXPECT_TRUE(received.messages.last().loadStart.isValid());
    EXPECT_EQ(item->doc(), marker.doc);
    EXPECT_TRUE(mgr.keys().isEmpty());
}

TEST_F(DocMgrTest, ReadyForEditingFollowsTheLastLoad)
{
    auto firstGate = std::make_shared<Gate>();
    auto secondGate = std::make_shared<Gate>();
    std::atomic<int> ready{0};
    QObject context;
    QObject::connect(ELEmitter::sharedInstance(), &ELEmitter::documentReadyForEditing, &context,
                     [&] { ++ready; }, Qt::DirectConnection);
    LocationRef first{photo(QStringLiteral("first.jpg"))};
    LocationRef second{photo(QStringLiteral("second.jpg"))};
    ZNCoreRef<PCDocItem> firstItem = open(first);
    ZNCoreRef<PCDocItem> secondItem = open(second);
    mgr.gate = firstGate;
    ASSERT_EQ(mgr.loadDoc(firstItem.get(), false), 0);
    mgr.gate = secondGate;
    ASSERT_EQ(mgr.loadDoc(secondItem.get(), false), 0);

    firstGate->release();
    ASSERT_TRUE(hdWaitFor([&] { return received.countFor(first->exploreKey()) == 1; }));
    EXPECT_EQ(ready, 0) << "another load is still under way";
    secondGate->release();
    ASSERT_TRUE(hdWaitFor([&] { return received.countFor(second->exploreKey()) == 1; }));
    EXPECT_TRUE(hdWaitFor([&] { return ready == 1; }));
}

TEST_F(DocMgrTest, LoadEndingDuringTheBackupQuestionCompletesAtOnce)
{
    gate = std::make_shared<Gate>();
    mgr.gate = gate;
    LocationRef loading{photo(QStringLiteral("loading.jpg"))};
    ZNCoreRef<PCDocItem> loadingItem = open(loading);
    ASSERT_TRUE(loadingItem);
    ASSERT_EQ(mgr.loadDoc(loadingItem.get(), false), 0);

    QString guid;
    LocationRef asked{photo(QStringLiteral("asked.jpg"), &guid)};
    writeBackup(asked, guid, archiveOf({QStringLiteral("backup")}));

    // The completion runs on a task-manager thread; this observer runs
    // there too.
    TestSemaphore completed;
    QObject context;
    QObject::connect(&mgr, &PCDocMgr::docReady, &context, [&](const PCDocMsg &) { completed.release(); },
                     Qt::DirectConnection);
    bool completedDuringQuestion = false;
    int deliveredDuringQuestion = -1;
    VemoMessageBox::setTestResponder([&](VemoMessageBoxRequest &) {
        // The user takes their time; meanwhile the other load ends.
        gate->release();
        completedDuringQuestion = completed.tryAcquire(1, 10000);
        deliveredDuringQuestion = int(received.messages.size());
        return int(QMessageBox::Ok);
    });
    ZNCoreRef<PCDocItem> item = open(asked);
    EXPECT_TRUE(item);
    EXPECT_TRUE(completedDuringQuestion) << "the completion did not wait for the question";
    EXPECT_EQ(deliveredDuringQuestion, 0) << "the GUI thread hears of it only afterwards";
    EXPECT_FALSE(mgr.isLoading(loading->exploreKey()));
    EXPECT_TRUE(hdWaitFor([&] { return received.countFor(loading->exploreKey()) == 1; }));
}

TEST_F(DocMgrTest, ShutdownWithALoadInFlightReportsNothingMore)
{
    gate = std::make_shared<Gate>();
    mgr.gate = gate;
    LocationRef location{photo(QStringLiteral("shut.jpg"))};
    ZNCoreRef<PCDocItem> item = open(location);
    ASSERT_EQ(mgr.loadDoc(item.get(), false), 0);
    ASSERT_TRUE(hdWaitFor([&] { return gate->running == 1; }));

    EXPECT_EQ(mgr.shutdown(), 0);
    EXPECT_TRUE(mgr.keys().isEmpty());
    EXPECT_FALSE(mgr.isInitialized());
    tasks->waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(received.messages.isEmpty());

    // A new start does not hear of the jobs of the one before.
    mgr.initialize(&host);
    EXPECT_TRUE(mgr.isInitialized());
    EXPECT_EQ(mgr.loadDoc(nullptr, false), 1006);
}

} // namespace
