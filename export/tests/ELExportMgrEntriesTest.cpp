// The export manager's preset store, entries, context and preflight, with
// a real catalog and settings store, real sample photos, the warning boxes
// answered by a responder and the dialog, folder chooser and free space
// replaced where a test needs them.

#include "export/tests/ELExportLoopSupport.h"

#include "export/manager/ELExportContextInfo.h"
#include "export/manager/ELExportMgr.h"
#include "export/watermark/ELExportWatermarkParams.h"
#include "platform/qtcore/ZNConfig.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/services/ZNBackgroundTaskMgr.h"
#include "platform/qtcore/services/types/ZNExploreFolder.h"
#include "platform/widgets/VemoMessageBox.h"

#include <QtCore/QDir>

namespace {

using namespace ELExportLoopTesting;
using PresetPtr = ELExportMgr::PresetPtr;
using PresetList = ELExportMgr::PresetList;

class ELExportMgrEntries : public LoopTest
{
protected:
    void SetUp() override
    {
        LoopTest::SetUp();
        manager()->resetEnvironmentForTesting();
        copyingWriter();
        VemoMessageBox::setTestResponder([this](VemoMessageBoxRequest &request) {
            mBoxes << request;
            return int(QMessageBox::Ok);
        });
        ELExportMgr::Environment e;
        e.trackFeature = [this](const QString &feature) { mFeatures << feature; };
        e.runDialog = [this](const _ELExportContextInfo &context, int, bool, QWidget *, PresetList &out) {
            mDialogContexts << context;
            out = mDialogAnswer;
            return !mDialogAnswer.isEmpty();
        };
        manager()->setEnvironment(e);
    }
    void TearDown() override
    {
        VemoMessageBox::setTestResponder(nullptr);
        manager()->resetEnvironmentForTesting();
        LoopTest::TearDown();
    }

    static ELExportMgr *manager() { return ELExportMgr::sharedInstance(); }

    // A stored preset writing JPEG into the folder (made when missing).
    PresetPtr stored(const QString &name, const QString &folder, bool makeFolder = true)
    {
        PresetPtr record = preset();
        record->name = name;
        record->destFolder = ZNQtPath(path(folder), true);
        if (makeFolder)
            QDir().mkpath(path(folder));
        QByteArray id;
        EXPECT_EQ(manager()->saveExportPreset(record, id), 0);
        return record;
    }

    // Locations of photo files, known by path only; released by the test's end.
    QList<ZNPhotoLocation *> locationsOf(const QList<PhotoPtr> &photos)
    {
        QList<ZNPhotoLocation *> list;
        for (const PhotoPtr &photo : photos) {
            ZNQtPath source;
            photo->sourcePath(source);
            list << new ZNPhotoLocation(source);
            mHeld << list.last();
        }
        return list;
    }

    // A catalogued folder as the browser hands it over: key and guid.
    ZNPhotoLocation *folderLocation(const QString &folder)
    {
        ZNExploreFolder *item = nullptr;
        EXPECT_EQ(ZNExploreService::sharedInstance()->discoverFolder(ZNQtPath(folder, true), item), 0);
        auto *location = new ZNPhotoLocation(ZNQtPath(folder, true), item ? item->key() : ZNExploreKey());
        QString guid;
        if (item) {
            ZNExploreService::sharedInstance()->guidForKey(item->key(), guid);
            item->Release();
        }
        location->setGuid(guid);
        mHeld << location;
        return location;
    }

    bool logHasEvent() const
    {
        for (const QString &line : ZNLogCapture::lines()) {
            if (line.contains(QStringLiteral("Event ")))
                return true;
        }
        return false;
    }

    ~ELExportMgrEntries() override
    {
        for (ZNPhotoLocation *location : std::as_const(mHeld))
            location->release();
    }

    QList<ZNPhotoLocation *> mHeld;
    QList<VemoMessageBoxRequest> mBoxes;
    QStringList mFeatures;
    QList<_ELExportContextInfo> mDialogContexts;
    PresetList mDialogAnswer;
};

TEST_F(ELExportMgrEntries, PresetStoreSavesLoadsListsAndDeletes)
{
    const PresetPtr small = stored(QStringLiteral("Small 10"), QStringLiteral("a"));
    const PresetPtr large = stored(QStringLiteral("small 9"), QStringLiteral("b"));
    ASSERT_FALSE(small->guid.isEmpty());
    EXPECT_NE(small->guid, large->guid);

    // Saving again under the same id replaces the body.
    small->quality = 55;
    QByteArray id;
    ASSERT_EQ(manager()->saveExportPreset(small, id), 0);
    EXPECT_EQ(id, small->guid);

    PresetPtr loaded;
    ASSERT_EQ(manager()->loadPreset(small->guid, loaded), 0);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->guid, small->guid);
    EXPECT_EQ(loaded->quality, 55);
    EXPECT_EQ(manager()->loadPreset(QByteArray(), loaded), 1005);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(manager()->loadPreset("no-such-preset", loaded), 0);
    EXPECT_FALSE(loaded);

    // A body that is not JSON is skipped by the listing, the rest is listed.
    ZNNDPresetCategory *category = nullptr;
    ASSERT_EQ(manager()->presetCategory(category), 0);
    auto *broken = new ZNNDPresetWrapper;
    broken->setName(QStringLiteral("Broken"));
    broken->setUsage(kZNNDUsageStyles);
    broken->setPluginID({QByteArray("export.styles")});
    broken->setCategoryMembership(category->uuid());
    broken->setData(QByteArray("{not json"));
    ASSERT_EQ(mSettings->service()->savePreset(broken, ZNNDService::kSaveReplace, QString()), 0);
    const QByteArray brokenId = broken->uuid();
    broken->Release();
    category->Release();

    PresetList all;
    manager()->loadExportPresets(all);
    QStringList names;
    for (const PresetPtr &p : all)
        names << p->name;
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Small 10"), QStringLiteral("small 9")}));
    EXPECT_EQ(manager()->loadPreset(brokenId, loaded), 1001);

    ASSERT_EQ(manager()->deletePreset(small->guid), 0);
    ASSERT_EQ(manager()->loadPreset(small->guid, loaded), 0);
    EXPECT_FALSE(loaded);
}

TEST_F(ELExportMgrEntries, DefaultPresetAndWhatIsOffered)
{
    ELExportMgr::Environment e;
    e.docEditOptions = [](int &fileType, QString &profile) {
        fileType = ELExportParams2::kFileTypeTIFF;
        profile = QStringLiteral("Adobe RGB (1998)");
    };
    bool store = false;
    e.isStoreEdition = [&store] { return store; };
    manager()->setEnvironment(e);

    const PresetPtr fallback = manager()->defaultPreset();
    ASSERT_TRUE(fallback);
    EXPECT_TRUE(fallback->isDefault);
    EXPECT_EQ(fallback->guid,
              QByteArray("Export.Default.") + ZNExploreService::sharedInstance()->getDatabaseGuid().toUtf8());
    EXPECT_EQ(fallback->fileType, ELExportParams2::kFileTypeTIFF);
    EXPECT_EQ(fallback->colorProfile, QStringLiteral("Adobe RGB (1998)"));

    // Stored under its id, the default comes back as stored.
    fallback->quality = 42;
    QByteArray id;
    ASSERT_EQ(manager()->saveExportPreset(fallback, id), 0);
    EXPECT_EQ(manager()->defaultPreset()->quality, 42);
    EXPECT_TRUE(manager()->defaultPreset()->isDefault);

    struct Case {
        const char *what;
        QByteArray guid;
        int dest;
        bool storeEdition;
        bool offered;
    } cases[] = {
        {"plain", "abc", ELExportParams2::kDestFolder, false, true},
        {"retired id", "ded17f5e-0894-497a-aa83-8b04491124cf", ELExportParams2::kDestFolder, false, false},
        {"retired id in capitals", "DED17F5E-0894-497A-AA83-8B04491124CF", ELExportParams2::kDestFolder, false, false},
        {"desktop", "abc", ELExportParams2::kDestDesktop, false, true},
        {"desktop in the store edition", "abc", ELExportParams2::kDestDesktop, true, false},
        {"folder in the store edition", "abc", ELExportParams2::kDestFolder, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PresetPtr record = preset();
        record->guid = c.guid;
        record->dest = c.dest;
        store = c.storeEdition;
        EXPECT_EQ(manager()->isPresetOffered(record), c.offered);
    }
    EXPECT_FALSE(manager()->isPresetOffered(nullptr));
}

TEST_F(ELExportMgrEntries, PreviousPresets)
{
    struct Case {
        const char *what;
        QList<QByteArray> enabled;
        QByteArray last;
        bool suite;
        bool background;
        QList<QByteArray> ids;
        bool inBackground;
    } cases[] = {
        {"nothing", {}, {}, true, true, {}, true},
        {"last only", {}, "x", true, true, {"x"}, true},
        {"last not repeated", {"x", "y"}, "x", true, false, {"x", "y"}, false},
        {"last appended", {"x"}, "z", false, true, {"x", "z"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ELExportMgr::Environment e;
        e.enabledPresetIds = [&c] { return c.enabled; };
        e.lastPresetId = [&c] { return c.last; };
        e.isSuiteResizeOrKeywordProduct = [&c] { return c.suite; };
        e.exportInBackground = [&c] { return c.background; };
        manager()->setEnvironment(e);
        QList<QByteArray> ids;
        bool inBackground = !c.inBackground;
        EXPECT_EQ(manager()->exportWithPreviousPresets(ids, inBackground), !c.ids.isEmpty());
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(inBackground, c.inBackground);
    }
}

TEST_F(ELExportMgrEntries, PresetEntryStopsOnBadInput)
{
    const PresetPtr good = stored(QStringLiteral("Good"), QStringLiteral("good"));
    const QList<ZNPhotoLocation *> locations = locationsOf(photos(2));

    EXPECT_EQ(manager()->exportWithPresets({}, locations, nullptr, {good->guid, "missing-id"}, false, 0, nullptr),
              1016);
    EXPECT_EQ(manager()->exportWithPresets({}, {}, nullptr, {good->guid}, false, 0, nullptr), 1005);
    EXPECT_EQ(manager()->exportWithPresets({}, locations, nullptr, {}, false, 0, nullptr), 1005);
    EXPECT_EQ(manager()->exportDocumentsWithPresets({}, {good->guid}, false, 0, nullptr), 1005);
    EXPECT_TRUE(filesIn(QStringLiteral("good")).isEmpty());

    auto empty = std::make_shared<ELExportJobData>();
    empty->presets = {good};
    EXPECT_EQ(manager()->runExport(empty), 1026);
    EXPECT_EQ(manager()->runExport(job({}, {good})), 1005);
    EXPECT_EQ(manager()->runExport(job(photos(1), {})), 1005);
    EXPECT_TRUE(mDialogContexts.isEmpty());

    // The preset road writes the photos.
    EXPECT_EQ(manager()->exportWithPresets({}, locations, nullptr, {good->guid}, false, 0, nullptr), 0);
    EXPECT_EQ(filesIn(QStringLiteral("good")).size(), 2);
    EXPECT_TRUE(mFeatures.contains(QStringLiteral("RunExportBackground")));
}

TEST_F(ELExportMgrEntries, CancelledDialogExportsNothingAndLogsNothing)
{
    const PresetPtr good = stored(QStringLiteral("Good"), QStringLiteral("good"));
    ZNLogCapture::clear();
    mDialogAnswer.clear();
    EXPECT_EQ(manager()->exportItems(photos(2), nullptr, nullptr, 0, true), 1007);
    EXPECT_EQ(manager()->exportWithDialog({}, locationsOf(photos(1)), nullptr, 1), 1007);
    ASSERT_EQ(mDialogContexts.size(), 2);
    EXPECT_EQ(mDialogContexts.first().photoCount, 2);
    EXPECT_FALSE(logHasEvent());
    EXPECT_TRUE(filesIn(QStringLiteral("good")).isEmpty());
    EXPECT_EQ(mFeatures.count(QStringLiteral("OpenExportDialog")), 2);
}

// A preset whose folder is gone fails the preflight: the user is warned,
// the dialog opens with the call's presets enabled, and only the preset
// chosen there runs.
TEST_F(ELExportMgrEntries, FailedPreflightOpensTheDialogAndRunsOnlyItsChoice)
{
    const PresetPtr gone = stored(QStringLiteral("Gone"), QStringLiteral("gone"), false);
    const PresetPtr other = stored(QStringLiteral("Other"), QStringLiteral("other"));
    const PresetPtr chosen = stored(QStringLiteral("Chosen"), QStringLiteral("chosen"));
    mDialogAnswer = {chosen};

    EXPECT_EQ(manager()->exportWithPresets({}, locationsOf(photos(3)), nullptr, {gone->guid, other->guid}, false, 0,
                                           nullptr),
              0);
    ASSERT_EQ(mBoxes.size(), 1);
    EXPECT_EQ(mBoxes.first().title, QStringLiteral("Export Warning"));
    EXPECT_EQ(mBoxes.first().text, QStringLiteral("The export destination path does not exist for preset \"Gone\"."));
    ASSERT_EQ(mDialogContexts.size(), 1);
    EXPECT_EQ(mDialogContexts.first().enabledPresetIds, (QList<QByteArray>{gone->guid, other->guid}));
    EXPECT_EQ(mDialogContexts.first().photoCount, 3);
    EXPECT_EQ(filesIn(QStringLiteral("chosen")).size(), 3);
    EXPECT_TRUE(filesIn(QStringLiteral("other")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("gone"))));

    // The dialog entry itself returns the preflight's failure.
    mBoxes.clear();
    mDialogAnswer = {gone};
    EXPECT_EQ(manager()->exportItems(photos(1), nullptr, nullptr, 0, true), 1115);
    EXPECT_EQ(mBoxes.size(), 1);
}

TEST_F(ELExportMgrEntries, OneAsyncPresetSendsTheJobToTheBackground)
{
    auto *tasks = new ZNBackgroundTaskMgr;
    ASSERT_EQ(tasks->initialize(), 0);
    manager()->setup(tasks);
    const PresetPtr sync = preset();
    const PresetPtr async = preset(ELExportParams2::kFileTypePNG);
    async->async = true;
    const int before = manager()->jobCounter();
    EXPECT_EQ(manager()->runExport(job(photos(2), {sync, async})), 0);
    EXPECT_EQ(manager()->jobCounter(), before + 1);
    tasks->waitForIdle();
    EXPECT_EQ(filesIn(QStringLiteral("out")).size(), 4);
    // Recorded crossed over on purpose.
    EXPECT_EQ(mFeatures, QStringList{QStringLiteral("RunExportForeground")});
    tasks->shutdown();
    manager()->setup(nullptr);
    tasks->Release();
}

TEST_F(ELExportMgrEntries, AskedDestinationOneChooserForAll)
{
    const PresetPtr first = preset();
    const PresetPtr second = preset(ELExportParams2::kFileTypePNG);
    first->dest = second->dest = ELExportParams2::kDestAsk;
    QDir().mkpath(path(QStringLiteral("picked")));
    int asked = 0;
    ZNQtPath answer(path(QStringLiteral("picked")), true);
    bool writable = true;
    ELExportMgr::Environment e;
    e.chooseFolder = [&](QWidget *, const QString &caption) {
        ++asked;
        EXPECT_EQ(caption, QStringLiteral("Choose the destination directory"));
        return answer;
    };
    e.isWritable = [&writable](const ZNQtPath &) { return writable; };
    manager()->setEnvironment(e);

    auto data = job(photos(1), {first, second});
    ASSERT_EQ(manager()->askDestination(data), 0);
    EXPECT_EQ(asked, 1);
    for (const PresetPtr &p : data->presets) {
        EXPECT_EQ(p->dest, ELExportParams2::kDestFolder);
        EXPECT_EQ(p->destFolder.path(), answer.path());
    }

    first->dest = ELExportParams2::kDestAsk;
    answer = ZNQtPath();
    EXPECT_EQ(manager()->askDestination(job(photos(1), {first})), 1007);
    EXPECT_TRUE(mBoxes.isEmpty());

    answer = ZNQtPath(path(QStringLiteral("picked")), true);
    writable = false;
    EXPECT_EQ(manager()->askDestination(job(photos(1), {first})), 1001);
    ASSERT_EQ(mBoxes.size(), 1);
    EXPECT_EQ(mBoxes.first().text,
              QStringLiteral("You do not have write permissions for the chosen directory.  Please choose another."));
}

TEST_F(ELExportMgrEntries, PreflightChecks)
{
    QDir().mkpath(path(QStringLiteral("locked")));
    QDir().mkpath(path(QStringLiteral("with%20percent")));
    qint64 freeBytes = -1;
    ELExportMgr::Environment e;
    e.freeBytes = [&freeBytes](const QString &) { return freeBytes; };
    e.isWritable = [](const ZNQtPath &folder) { return !folder.path().contains(QStringLiteral("locked")); };
    manager()->setEnvironment(e);

    struct Case {
        const char *what;
        std::function<void(ELExportParams2 &)> change;
        qint64 freeBytes;
        const char *title;   // nullptr: passes
        QString text;
    };
    const QString missing = path(QStringLiteral("missing"));
    const QList<Case> cases = {
        {"fine", [](ELExportParams2 &) {}, -1, nullptr, {}},
        {"missing folder, unnamed",
         [&](ELExportParams2 &p) {
             p.name.clear();
             p.destFolder = ZNQtPath(missing, true);
         },
         -1, "Export Warning",
         QStringLiteral("The export destination path \"%1\" does not exist.").arg(QDir::toNativeSeparators(missing))},
        {"missing folder, named",
         [&](ELExportParams2 &p) { p.destFolder = ZNQtPath(missing, true); }, -1, "Export Warning",
         QStringLiteral("The export destination path does not exist for preset \"Test\".")},
        {"unwritable folder",
         [this](ELExportParams2 &p) { p.destFolder = ZNQtPath(path(QStringLiteral("locked")), true); }, -1,
         "Export Warning", QStringLiteral("You do not have write permissions for the destination path.")},
        {"same folder", [](ELExportParams2 &p) { p.dest = ELExportParams2::kDestSameFolder; }, -1,
         nullptr, {}},
        {"missing watermark",
         [](ELExportParams2 &p) {
             auto entry = std::make_shared<ELExportWatermarkEntry>();
             entry->type = ELExportWatermarkEntry::kTypeLogo;
             entry->file = QStringLiteral("no-such-logo.png");
             p.watermarkParams()->enabled = true;
             p.watermarkParams()->addEntry(entry);
         },
         -1, "Missing Watermark", QStringLiteral("The watermark no-such-logo.png is missing. Export will not run.")},
        {"disabled watermark", [](ELExportParams2 &p) { p.watermarkParams()->enabled = false; }, -1, nullptr, {}},
        {"no room", [](ELExportParams2 &) {}, 1000, "Not Enough Space!", QString()},
        {"desktop not checked for existence", [](ELExportParams2 &p) { p.dest = ELExportParams2::kDestDesktop; }, -1,
         nullptr, {}},
        {"percent in the folder",
         [this](ELExportParams2 &p) { p.destFolder = ZNQtPath(path(QStringLiteral("with%20percent")), true); }, -1,
         nullptr, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        mBoxes.clear();
        PresetPtr p = preset();
        c.change(*p);
        freeBytes = c.freeBytes;
        QList<PhotoPtr> two = photos(2);
        for (const PhotoPtr &photo : two)
            photo->cropRect = ZNRect{0, 0, 6000, 4000};
        const int code = manager()->preflight(job(two, {p}));
        if (!c.title) {
            EXPECT_EQ(code, 0);
            EXPECT_TRUE(mBoxes.isEmpty());
            continue;
        }
        EXPECT_EQ(code, 1115);
        ASSERT_EQ(mBoxes.size(), 1);
        EXPECT_EQ(mBoxes.first().title, QString::fromLatin1(c.title));
        if (!c.text.isEmpty())
            EXPECT_EQ(mBoxes.first().text, c.text);
    }
    EXPECT_EQ(manager()->preflight(std::make_shared<ELExportJobData>()), 1026);
}

// Photos whose sources lie in a folder that cannot be written to fail
// the same-folder check, each folder tested by the process's real right.
TEST_F(ELExportMgrEntries, SameFolderTestsEachSourceFolder)
{
    QStringList asked;
    ELExportMgr::Environment e;
    e.isWritable = [&asked](const ZNQtPath &folder) {
        asked << folder.path();
        return false;
    };
    manager()->setEnvironment(e);
    PresetPtr p = preset();
    p->dest = ELExportParams2::kDestSameFolder;
    EXPECT_EQ(manager()->preflight(job(photos(2), {p})), 1115);
    EXPECT_EQ(asked.size(), 1);   // the first failure ends the check
    ASSERT_EQ(mBoxes.size(), 1);
    EXPECT_EQ(mBoxes.first().title, QStringLiteral("Export Warning"));

    // The default probe asks the system: this test's own folder is writable.
    manager()->resetEnvironmentForTesting();
    EXPECT_TRUE(manager()->environment().isWritable(ZNQtPath(path(QStringLiteral("in")), true)));
    EXPECT_FALSE(manager()->environment().isWritable(ZNQtPath(path(QStringLiteral("nowhere")), true)));
}

TEST_F(ELExportMgrEntries, FreeSpaceNeedsTenPercentMore)
{
    const PresetPtr p = preset();
    p->exportOriginal = true;   // the estimate is the source size
    QList<PhotoPtr> list = photos(1);
    ZNQtPath source;
    list.first()->sourcePath(source);
    const double each = ELExportMgr::estimateExportSizeMB(*p, *list.first());
    EXPECT_EQ(each, double(QFileInfo(source.path()).size() / 1000000));

    // 1,000 estimated at 10 MB each against 10,500 MB free.
    p->exportOriginal = false;
    p->fileType = ELExportParams2::kFileTypePSD;
    p->saveTo16Bit = false;
    list.first()->cropRect = ZNRect{0, 0, 2500, 1000};
    const double tenMB = ELExportMgr::estimateExportSizeMB(*p, *list.first());
    EXPECT_DOUBLE_EQ(tenMB, 10.0);
    qint64 freeBytes = 0;
    ELExportMgr::Environment e;
    e.freeBytes = [&freeBytes](const QString &) { return freeBytes; };
    manager()->setEnvironment(e);
    QList<PhotoPtr> many;
    for (int i = 0; i < 1000; ++i)
        many << list.first();
    const auto photoList = ELExportPhotoList::fromPhotos(many);

    QString message;
    freeBytes = qint64(10500) * 1000000;
    EXPECT_FALSE(manager()->checkFreeSpace(p, photoList, 0, message));
    EXPECT_TRUE(message.endsWith(QStringLiteral("You need an additional 500MB."))) << message.toStdString();
    freeBytes = qint64(11100) * 1000000;
    EXPECT_TRUE(manager()->checkFreeSpace(p, photoList, 0, message));
    freeBytes = -1;
    EXPECT_TRUE(manager()->checkFreeSpace(p, photoList, 0, message));
}

TEST(ELExportMgrEstimate, BytesPerFileType)
{
    auto photo = std::make_shared<ELExportPhoto>();
    photo->cropRect = ZNRect{0, 0, 6000, 4000};
    photo->layerCount = 2;
    const double px = 6000.0 * 4000.0;
    struct Case {
        const char *what;
        std::function<void(ELExportParams2 &)> set;
        double megabytes;
    };
    const QList<Case> cases = {
        {"JPEG 100", [](ELExportParams2 &p) { p.quality = 100; }, px * 3 / double(float(56.1 - 4.57 - 46.3)) / 1e6},
        {"JPEG XL 50",
         [](ELExportParams2 &p) {
             p.fileType = ELExportParams2::kFileTypeJXL;
             p.quality = 50;
         },
         px * 3 / double(float(56.1 - 4.57 * 0.5 - 46.3 * 0.25)) / 1e6},
        {"TIFF none 16",
         [](ELExportParams2 &p) {
             p.fileType = ELExportParams2::kFileTypeTIFF;
             p.compressionType = 0;
         },
         4 * 2 * px / 1e6},
        {"TIFF LZW 8 opaque",
         [](ELExportParams2 &p) {
             p.fileType = ELExportParams2::kFileTypeTIFF;
             p.saveTo16Bit = false;
             p.preserveTransparency = false;
         },
         3 * px * double(0.81f) / 1e6},
        {"TIFF ZIP 16",
         [](ELExportParams2 &p) {
             p.fileType = ELExportParams2::kFileTypeTIFF;
             p.compressionType = 2;
         },
         8 * px * double(0.65f) / 1e6},
        {"TIFF other", [](ELExportParams2 &p) {
             p.fileType = ELExportParams2::kFileTypeTIFF;
             p.compressionType = 3;
         }, 0},
        {"PSD layered",
         [](ELExportParams2 &p) {
             p.fileType = ELExportParams2::kFileTypePSD;
             p.mergeLayers = false;
         },
         8 * px * 3 / 1e6},
        {"PNG 8", [](ELExportParams2 &p) {
             p.fileType = ELExportParams2::kFileTypePNG;
             p.saveTo16Bit = false;
         }, 3 * px / 1e6},
        {"DNG", [](ELExportParams2 &p) { p.fileType = ELExportParams2::kFileTypeDNG; },
         double(float(6000 * 0.65f * 4000 * 4.0 * 2.0)) / 1e6},
        {"HEIC", [](ELExportParams2 &p) { p.fileType = ELExportParams2::kFileTypeHEIC; }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ELExportParams2 p;
        c.set(p);
        EXPECT_NEAR(ELExportMgr::estimateExportSizeMB(p, *photo), c.megabytes, 1e-4);
    }
    ELExportParams2 jpeg;
    jpeg.quality = 100;
    EXPECT_NEAR(ELExportMgr::estimateExportSizeMB(jpeg, *photo), 13.77, 0.01);
}

// A folder tree: photos from every level, folders walked, one volume; a
// cancel during the walk; a folder that is gone is passed over.
TEST_F(ELExportMgrEntries, ContextOfAFolderTree)
{
    const QString root = path(QStringLiteral("tree"));
    QDir().mkpath(root + QStringLiteral("/one/two"));
    QDir().mkpath(root + QStringLiteral("/three"));
    const QString sample = testData("photos/th.jpg");
    for (const QString &file : {QStringLiteral("/a.jpg"), QStringLiteral("/one/b.jpg"), QStringLiteral("/one/two/c.jpg"),
                                QStringLiteral("/three/d.jpg")})
        ASSERT_TRUE(QFile::copy(sample, root + file));
    QFile text(root + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.close();

    _ELExportContextInfo context;
    ASSERT_EQ(manager()->fillExportContext({folderLocation(root)}, true, nullptr, context), 0);
    EXPECT_EQ(context.photoCount, 4);
    EXPECT_EQ(context.folderCount, 4);
    EXPECT_EQ(context.volumeCount, 1);
    QStringList names;
    for (const PhotoPtr &photo : context.photoList->photos) {
        names << photo->fileName();
        EXPECT_TRUE(photo->key.isValid());
        EXPECT_TRUE(photo->metadata());
    }
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg"),
                                  QStringLiteral("d.jpg")}));

    // Without recursion a folder adds nothing.
    _ELExportContextInfo flat;
    ASSERT_EQ(manager()->fillExportContext({folderLocation(root)}, false, nullptr, flat), 0);
    EXPECT_EQ(flat.photoCount, 0);

    ZNProgressRef progress = ZNProgressCreate();
    ZNProgressSetCancel(progress, true);
    _ELExportContextInfo cancelled;
    EXPECT_EQ(manager()->collectPhotos({folderLocation(root)}, true, progress, cancelled), 1007);
    EXPECT_EQ(cancelled.folderCount, 0);
    ZNProgressRelease(progress);

    // A folder removed after it was handed over.
    ZNPhotoLocation *gone = folderLocation(root + QStringLiteral("/three"));
    ASSERT_TRUE(QDir(root + QStringLiteral("/three")).removeRecursively());
    _ELExportContextInfo partial;
    manager()->collectPhotos({gone, folderLocation(root + QStringLiteral("/one"))}, true, nullptr, partial);
    EXPECT_EQ(partial.photoCount, 2);
    EXPECT_EQ(partial.folderCount, 3);
}

// Scripts of presets run only once the user has said yes to that command;
// the question comes once and the answer is kept.
TEST_F(ELExportMgrEntries, ScriptsAskOnceAndKeepTheAnswer)
{
    QStringList asked;
    bool answer = false;
    ELExportMgr::Environment e;
    e.askScript = [&](QWidget *, const QString &presetName, const QString &command) {
        asked << presetName + QLatin1Char('|') + command;
        return answer;
    };
    manager()->setEnvironment(e);
    PresetPtr first = preset();
    first->name = QStringLiteral("Scripted");
    first->setRunScript(true, QStringLiteral("/bin/true %filepath%"));
    PresetPtr second = first->clone(true);

    manager()->confirmScripts(job(photos(1), {first, second}));
    EXPECT_EQ(asked, QStringList{QStringLiteral("Scripted|/bin/true %filepath%")});
    EXPECT_FALSE(manager()->scriptApproved(QStringLiteral("/bin/true %filepath%")));

    answer = true;
    manager()->confirmScripts(job(photos(1), {first}));
    EXPECT_EQ(asked.size(), 1);   // declined stays declined
    EXPECT_FALSE(manager()->scriptApproved(QStringLiteral("/bin/true %filepath%")));

    first->setRunScript(true, QStringLiteral("/bin/echo %filename%"));
    manager()->confirmScripts(job(photos(1), {first}));
    EXPECT_EQ(asked.size(), 2);
    EXPECT_TRUE(manager()->scriptApproved(QStringLiteral("/bin/echo %filename%")));
}

} // namespace

#include "export/dialog/ELExportDlg2.h"

#include <QtCore/QTimer>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

namespace {

// The least dialog lists the offered presets in natural order, checks the
// enabled ones, starts on the last one, and stores the user's choice.
TEST_F(ELExportMgrEntries, DialogListsChecksAndStoresTheChoice)
{
    const PresetPtr ten = stored(QStringLiteral("Web 10"), QStringLiteral("a"));
    const PresetPtr nine = stored(QStringLiteral("web 9"), QStringLiteral("b"));
    const PresetPtr print = stored(QStringLiteral("Print"), QStringLiteral("c"));
    PresetPtr retired = preset();
    retired->name = QStringLiteral("Old");
    retired->guid = "DED17F5E-0894-497A-AA83-8B04491124CF";
    QByteArray id;
    ASSERT_EQ(manager()->saveExportPreset(retired, id), 0);

    _ELExportContextInfo context;
    context.photoCount = 2;
    context.enabledPresetIds = {ten->guid, print->guid};
    context.lastPresetId = print->guid;
    ELExportDlg2 dialog(context);
    QStringList names;
    for (const PresetPtr &p : dialog.presets())
        names << p->name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("Print"), QStringLiteral("web 9"), QStringLiteral("Web 10")}));
    QListWidget *list = dialog.list();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(list->item(2)->checkState(), Qt::Checked);
    EXPECT_EQ(list->currentRow(), 0);

    // The user unchecks "Print", checks "web 9", makes it current, exports.
    QTimer::singleShot(0, &dialog, [&] {
        list->item(0)->setCheckState(Qt::Unchecked);
        list->item(1)->setCheckState(Qt::Checked);
        list->setCurrentRow(1);
        dialog.exportButton()->click();
    });
    PresetList chosen;
    ASSERT_TRUE(dialog.run(0, true, chosen));
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen.at(0)->guid, nine->guid);
    EXPECT_EQ(chosen.at(1)->guid, ten->guid);
    const ELExportMgr::Environment e = manager()->environment();
    EXPECT_EQ(e.enabledPresetIds(), (QList<QByteArray>{nine->guid, ten->guid}));
    EXPECT_EQ(e.lastPresetId(), nine->guid);

    // Nothing checked: Export is not available; cancelling stores nothing.
    ELExportDlg2 again(context);
    for (int i = 0; i < again.list()->count(); ++i)
        again.list()->item(i)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(again.exportButton()->isEnabled());
    QTimer::singleShot(0, &again, [&] { again.reject(); });
    EXPECT_FALSE(again.run(0, true, chosen));
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_EQ(manager()->environment().lastPresetId(), nine->guid);
}

} // namespace

namespace {

// The hand-off to another application: one preset in the foreground, the
// written paths returned; the caller's preset is not changed.
TEST_F(ELExportMgrEntries, ExportToFilesReturnsTheWrittenPaths)
{
    PresetPtr p = preset();
    p->async = true;   // ignored: the caller waits for the files
    const int jobs = manager()->jobCounter();
    QList<ZNQtPath> written;
    ASSERT_EQ(manager()->exportToFiles(locationsOf(photos(2)), p, nullptr, written), 0);
    ASSERT_EQ(written.size(), 2);
    for (const ZNQtPath &file : written)
        EXPECT_TRUE(QFileInfo::exists(file.path())) << file.path().toStdString();
    EXPECT_TRUE(p->async);
    EXPECT_EQ(manager()->jobCounter(), jobs);

    EXPECT_EQ(manager()->exportToFiles({}, p, nullptr, written), 1005);
    EXPECT_TRUE(written.isEmpty());
    EXPECT_EQ(manager()->exportToFiles(locationsOf(photos(1)), nullptr, nullptr, written), 1026);
}

} // namespace
