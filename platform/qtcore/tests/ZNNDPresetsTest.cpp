#include "platform/qtcore/services/ZNNDService.h"

#include "platform/qtcore/ZNNDModelAdapter.h"

#include "platform/qtcore/services/ZNNDPresetFile.h"
#include "platform/qtcore/services/ZNNDUndoCmdSaveSettings.h"
#include "platform/qtcore/tests/NDTestSupport.h"
#include "platform/testing/WaitFor.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>

namespace {

using namespace ndtest;

ZNNDPresetWrapper *makePreset(const QString &name, int usage, const QByteArray &data = "{}")
{
    auto *preset = new ZNNDPresetWrapper;
    preset->setName(name);
    preset->setUsage(usage);
    preset->setPluginID({ZNNDService::kZNTYLPluginIDExport});
    preset->setData(data);
    return preset;
}

class NDPresetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        mFactory = mDir.filePath("Presets");
        QDir().mkpath(mFactory);
        mService = start("ND");
    }
    void TearDown() override { stop(mService); }

    ZNNDService *start(const QString &folder)
    {
        ZNNDService *service = ZNNDService::createStandalone();
        auto *params = new ZNNDServiceParams;
        params->serviceDataFolder = ZNQtPath(mDir.filePath(folder), true);
        params->factoryPresetsFolder = ZNQtPath(mFactory, true);
        EXPECT_EQ(service->initialize(nullptr, params), 0);
        params->Release();
        return service;
    }
    static void stop(ZNNDService *&service) { stopService(service); }
    QByteArray saveCategory(ZNNDService *service, const QString &name, int usage, const QByteArray &key = {},
                            const QByteArray &parent = {})
    {
        auto *category = new ZNNDPresetCategory;
        category->setName(name);
        category->setUsage(usage);
        category->setKey(key);
        category->setParentUUID(parent);
        category->setPluginIDs({ZNNDService::kZNTYLPluginIDExport});
        EXPECT_EQ(service->saveCategory(category, "test"), 0);
        const QByteArray uuid = category->uuid();
        category->Release();
        return uuid;
    }
    int countIn(ZNNDService *service, const QByteArray &category)
    {
        ZNNDPresetIterator *it = nullptr;
        EXPECT_EQ(service->presetsByCategoryCopy(category, true, it), 0);
        const int n = it ? it->count() : -1;
        if (it)
            it->Release();
        return n;
    }

    QTemporaryDir mDir;
    QString mFactory;
    ZNNDService *mService = nullptr;
};

TEST_F(NDPresetsTest, SaveGetReplaceDeletePerUsageAcrossServiceObjects)
{
    for (int usage : {int(kZNNDUsagePresets), int(kZNNDUsageStyles)}) {
        SCOPED_TRACE(usage);
        const QByteArray body = patternBytes(10000, 7);   // zero bytes and high bytes included
        ZNNDPresetWrapper *preset = makePreset("Web", usage, body);
        ASSERT_EQ(mService->savePreset(preset, 0, "test"), 0);
        const QByteArray uuid = preset->uuid();
        EXPECT_FALSE(uuid.isEmpty());
        // Without the replace flag a stored uuid is refused.
        EXPECT_EQ(mService->savePreset(preset, 0, "test"), 1005);
        preset->setName("Web 2");
        EXPECT_EQ(mService->savePreset(preset, ZNNDService::kSaveReplace, "test"), 0);

        stop(mService);
        mService = start("ND");
        ZNNDPresetWrapper *back = nullptr;
        ASSERT_EQ(mService->getPresetCopy(uuid, back), 0);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->name(), "Web 2");
        EXPECT_EQ(back->usage(), usage);
        EXPECT_EQ(back->dataBytes(), body);
        EXPECT_TRUE(back->equals(*preset));
        back->Release();

        ZNNDService::PresetSearch search;
        search.usage = usage;
        ZNNDPresetIterator *found = nullptr;
        ASSERT_EQ(mService->searchPresets(search, found), 0);
        EXPECT_EQ(found->count(), 1);
        found->Release();

        EXPECT_EQ(mService->deletePreset(uuid, 0, "test"), 0);
        ASSERT_EQ(mService->getPresetCopy(uuid, back), 0);
        EXPECT_EQ(back, nullptr);
        EXPECT_EQ(mService->deletePreset(uuid, 0, "test"), 0);   // unknown: still 0
        preset->Release();
    }
}

// An export preset's body saved by one process reads back identical in
// another that opens the same store afterwards.
TEST_F(NDPresetsTest, PresetSavedByAnotherProcessReadsBackIdentical)
{
    const QByteArray body = R"({"format":"JPEG","quality":88,"name":"Web \u00e9t\u00e9"})";
    const QByteArray uuid = "6F1C2D3E-0000-4000-8000-00000000E5E5";
    stop(mService);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ZNNDService *service = start("ND");
        ZNNDPresetWrapper *preset = makePreset("Web", kZNNDUsagePresets, body);
        preset->setUUID(uuid);
        const int result = service->savePreset(preset, 0, "child");
        preset->Release();
        stop(service);
        _exit(result == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    mService = start("ND");
    ZNNDPresetWrapper *back = nullptr;
    ASSERT_EQ(mService->getPresetCopy(uuid, back), 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->dataBytes(), body);
    back->Release();
}

TEST_F(NDPresetsTest, CategoriesLookUpAndDelete)
{
    const QByteArray top = saveCategory(mService, "Export", kZNNDUsagePresets, "export");
    const QByteArray child = saveCategory(mService, "Sub", kZNNDUsagePresets, {}, top);
    ZNNDPresetCategory *found = nullptr;
    ASSERT_EQ(mService->getCategoryCopy(kZNNDUsagePresets, "export", ZNNDService::kZNTYLPluginIDExport, found), 0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->uuid(), top);
    // A triple that matches nothing: 0 and none.
    for (auto [usage, key, plugin] : {std::tuple{3, "export", ZNNDService::kZNTYLPluginIDExport},
                                      std::tuple{2, "other", ZNNDService::kZNTYLPluginIDExport},
                                      std::tuple{2, "export", ZNNDService::kZNTYLPluginIDResize}}) {
        ZNNDPresetCategory *none = nullptr;
        EXPECT_EQ(mService->getCategoryCopy(usage, key, plugin, none), 0);
        EXPECT_EQ(none, nullptr);
    }
    // Made its own ancestor: refused, nothing changed.
    found->setParentUUID(child);
    EXPECT_EQ(mService->saveCategory(found, "test"), 1005);
    found->setParentUUID(top);
    EXPECT_EQ(mService->saveCategory(found, "test"), 1005);
    found->Release();
    // The favourites name is reserved at the top level.
    saveCategory(mService, ZNNDPresetCategory::kFavoritesCategoryName, kZNNDUsagePresets);
    auto *second = new ZNNDPresetCategory;
    second->setName(ZNNDPresetCategory::kFavoritesCategoryName);
    EXPECT_EQ(mService->saveCategory(second, "test"), 1005);
    second->Release();

    ZNNDPresetWrapper *preset = makePreset("Member", kZNNDUsagePresets);
    preset->setCategoryMemberships({top, child});
    ASSERT_EQ(mService->savePreset(preset, 0, "test"), 0);
    EXPECT_TRUE(mService->deleteCategory(top, 0, "test") == 0);
    ZNNDPresetCategory *gone = nullptr;
    EXPECT_EQ(mService->getCategoryByUUIDCopy(child, gone), 0);
    EXPECT_EQ(gone, nullptr);
    ZNNDPresetWrapper *kept = nullptr;
    ASSERT_EQ(mService->getPresetCopy(preset->uuid(), kept), 0);
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->categoryMemberships().isEmpty());
    kept->Release();
    preset->Release();
}

TEST_F(NDPresetsTest, IteratorKeepsItsSnapshotWhileAnotherThreadSaves)
{
    const QByteArray category = saveCategory(mService, "List", kZNNDUsagePresets);
    for (int i = 0; i < 20; ++i) {
        ZNNDPresetWrapper *preset = makePreset(QString("P%1").arg(i, 2, 10, QChar('0')), kZNNDUsagePresets);
        preset->setCategoryMembership(category);
        ASSERT_EQ(mService->savePreset(preset, 0, "test"), 0);
        preset->Release();
    }
    ZNNDPresetIterator *it = nullptr;
    ASSERT_EQ(mService->presetsByCategoryCopy(category, false, it), 0);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 50; ++i) {
            ZNNDPresetWrapper *preset = makePreset("More", kZNNDUsagePresets);
            preset->setCategoryMembership(category);
            mService->savePreset(preset, 0, "writer");
            preset->Release();
        }
        done = true;
    });
    int seen = 0;
    ZNNDPresetWrapper *preset = nullptr;
    while (it->next(preset)) {
        EXPECT_EQ(preset->name(), QString("P%1").arg(seen, 2, 10, QChar('0')));
        ++seen;
        std::this_thread::yield();
    }
    writer.join();
    EXPECT_EQ(seen, 20);
    it->Release();
    EXPECT_EQ(countIn(mService, category), 70);
}

TEST_F(NDPresetsTest, MessagesCarryTheSenderAndAListenerMaySaveFromReceive)
{
    auto *recorder = new Recorder;
    std::atomic<bool> savedFromReceive{false};
    recorder->hook = [&](const QList<ZNNDServiceMsg> &messages) {
        for (const ZNNDServiceMsg &m : messages) {
            if (m.kind == ZNNDServiceMsg::kPresetChanged && m.sender == "panel" && !savedFromReceive.exchange(true)) {
                ZNNDPresetWrapper *echo = makePreset("Echo", kZNNDUsagePresets);
                EXPECT_EQ(mService->savePreset(echo, 0, "listener"), 0);
                echo->Release();
            }
        }
    };
    mService->addListener(recorder);
    ZNNDPresetWrapper *preset = makePreset("Sent", kZNNDUsagePresets);
    ASSERT_EQ(mService->savePreset(preset, 0, "panel"), 0);
    ASSERT_EQ(mService->deletePreset(preset, 0, "panel"), 0);
    EXPECT_TRUE(hdWaitFor([&] { return recorder->of(ZNNDServiceMsg::kPresetChanged).size() == 2; }));
    EXPECT_TRUE(hdWaitFor([&] { return recorder->of(ZNNDServiceMsg::kPresetDeleted).size() == 1; }));
    const auto changed = recorder->of(ZNNDServiceMsg::kPresetChanged);
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_EQ(changed.first().sender, "panel");
    EXPECT_EQ(changed.first().presetId, preset->uuid().toStdString());
    EXPECT_EQ(recorder->of(ZNNDServiceMsg::kPresetDeleted).value(0).sender, "panel");
    // Posted after the commit: the listener sees the deletion done.
    bool exists = true;
    EXPECT_EQ(mService->presetExists(preset->uuid(), exists), 0);
    EXPECT_FALSE(exists);
    mService->removeListener(recorder);
    recorder->Release();
    preset->Release();
}

TEST_F(NDPresetsTest, WrittenPresetIngestsIntoAnotherStore)
{
    const QByteArray category = saveCategory(mService, "Mine", kZNNDUsagePresets);
    ZNNDPresetWrapper *preset = makePreset("Portable", kZNNDUsagePresets, "{\n    \"quality\": 90\n}\n");
    preset->setCategoryMembership(category);
    ASSERT_EQ(mService->savePreset(preset, 0, "test"), 0);
    ZNNDPresetCategory *cat = nullptr;
    ASSERT_EQ(mService->getCategoryByUUIDCopy(category, cat), 0);
    const QString file = mDir.filePath("Portable.znp");
    ASSERT_EQ(mService->writePreset(preset, ZNQtPath(file), cat, {{category, cat}}), 0);
    QStringList types;
    EXPECT_EQ(ZNNDService::readTypesFromFile(ZNQtPath(file), types), 0);
    EXPECT_EQ(types, QStringList{ZNNDService::kZNTYLPluginIDExport});

    ZNNDService *other = start("Other");
    int count = 0;
    ASSERT_EQ(other->ingestPreset(ZNQtPath(file), QByteArray(), count), 0);
    EXPECT_EQ(count, 1);
    ZNNDPresetWrapper *back = nullptr;
    ASSERT_EQ(other->getPresetCopy(preset->uuid(), back), 0);
    ASSERT_NE(back, nullptr);
    // A file keeps times in whole seconds.
    EXPECT_EQ(back->created().toSecsSinceEpoch(), preset->created().toSecsSinceEpoch());
    back->setCreated(preset->created());
    back->setModified(preset->modified());
    EXPECT_TRUE(back->equals(*preset));
    EXPECT_EQ(back->dataBytes(), preset->dataBytes());
    back->Release();
    EXPECT_EQ(countIn(other, category), 1);   // the file's category came along

    // A filter refusing styles: skipped and not counted.
    preset->setUsage(kZNNDUsageStyles);
    preset->setUUID(QByteArray("style-1"));
    ASSERT_EQ(mService->writePreset(preset, ZNQtPath(file), nullptr, {}), 0);
    ASSERT_EQ(other->ingestPreset(ZNQtPath(file), category, count,
                                  [](ZNNDPresetWrapper *p) { return !p || p->usage() == kZNNDUsagePresets; }),
              0);
    EXPECT_EQ(count, 0);
    bool exists = true;
    EXPECT_EQ(other->presetExists("style-1", exists), 0);
    EXPECT_FALSE(exists);
    stop(other);
    cat->Release();
    preset->Release();
}

TEST_F(NDPresetsTest, FactoryFolderIngestsOnceAndSkipsCorruptFiles)
{
    for (int i = 0; i < 2; ++i) {
        ZNNDPresetWrapper *preset = makePreset(QString("Factory %1").arg(i), kZNNDUsagePresets);
        ASSERT_EQ(ZNNDPresetFile::write(ZNQtPath(QDir(mFactory).filePath(QString("f%1.znp").arg(i))), {preset}, {}), 0);
        preset->Release();
    }
    // Truncated, and a link pointing out of the folder.
    QFile corrupt(QDir(mFactory).filePath("broken.znp"));
    ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
    corrupt.write("<?xml version=\"1.0\"?><plist><dict><key>Format</key><integ");
    corrupt.close();
    ZNNDPresetWrapper *outside = makePreset("Outside", kZNNDUsagePresets);
    ASSERT_EQ(ZNNDPresetFile::write(ZNQtPath(mDir.filePath("outside.znp")), {outside}, {}), 0);
    outside->Release();
    ASSERT_TRUE(QFile::link(mDir.filePath("outside.znp"), QDir(mFactory).filePath("link.znp")));

    auto *recorder = new Recorder;
    mService->addListener(recorder);
    EXPECT_EQ(mService->ingestPresets(true), 1001);
    EXPECT_TRUE(hdWaitFor([&] { return recorder->of(ZNNDServiceMsg::kIngestCompleted).size() == 1; }));
    ZNNDService::PresetSearch all;
    ZNNDPresetIterator *it = nullptr;
    ASSERT_EQ(mService->searchPresets(all, it), 0);
    EXPECT_EQ(it->count(), 2);
    ZNNDPresetWrapper *p = nullptr;
    while (it->next(p))
        EXPECT_TRUE(p->isFactory());
    it->Release();

    // Unchanged files: nothing ingested, nothing posted.
    EXPECT_EQ(mService->ingestPresets(false), 0);
    // Forced again (a first launch): the uuid-less presets replace themselves.
    EXPECT_EQ(mService->ingestPresets(true), 1001);
    ASSERT_EQ(mService->searchPresets(all, it), 0);
    EXPECT_EQ(it->count(), 2);
    it->Release();
    EXPECT_TRUE(hdWaitFor([&] { return recorder->of(ZNNDServiceMsg::kIngestCompleted).size() == 2; }));
    mService->removeListener(recorder);
    recorder->Release();
}

TEST_F(NDPresetsTest, UndoSaveDeletes)
{
    ZNNDPresetWrapper *preset = makePreset("Undoable", kZNNDUsageStyles);
    ZNNDUndoCmdSaveSettings command(preset, "test", mService);
    command.redo();
    ASSERT_EQ(command.result(), 0);
    bool exists = false;
    EXPECT_EQ(mService->presetExists(command.uuid(), exists), 0);
    EXPECT_TRUE(exists);
    command.undo();
    EXPECT_EQ(command.result(), 0);
    EXPECT_EQ(mService->presetExists(command.uuid(), exists), 0);
    EXPECT_FALSE(exists);
    preset->Release();
}

TEST_F(NDPresetsTest, ModelAdapterReloadsOnPresetChanges)
{
    ZNNDModelAdapter adapter(nullptr);
    adapter.setPresetFolders({mFactory});
    std::atomic<int> reloads{0};
    QObject::connect(&adapter, &ZNNDModelAdapter::modelChanged, [&] { ++reloads; });
    adapter.followService(mService);
    ZNNDPresetWrapper *preset = makePreset("Shown", kZNNDUsagePresets);
    ASSERT_EQ(mService->savePreset(preset, 0, "test"), 0);
    EXPECT_TRUE(hdWaitFor([&] {
        QCoreApplication::processEvents();
        return reloads > 0;
    }));
    adapter.followService(nullptr);
    preset->Release();
}

TEST(NDPresetFileTest, RefusesMistypedAndOversizedFiles)
{
    const QByteArray head = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>";
    const struct {
        const char *what;
        QByteArray body;
    } cases[] = {
        {"no property list", "not xml"},
        {"newer format", head + "<key>Format</key><integer>2</integer><key>Presets</key><array/></dict></plist>"},
        {"presets no array", head + "<key>Format</key><integer>1</integer><key>Presets</key><dict/></dict></plist>"},
        {"name no string", head + "<key>Format</key><integer>1</integer><key>Presets</key><array><dict>"
                                  "<key>Name</key><integer>3</integer></dict></array></dict></plist>"},
        {"category usage text", head + "<key>Format</key><integer>1</integer><key>Presets</key><array/>"
                                       "<key>Categories</key><array><dict><key>Usage</key><string>2</string>"
                                       "</dict></array></dict></plist>"},
        {"oversized", QByteArray(ZNNDPresetFile::kMaxSize + 1, ' ')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ZNNDPresetFileContents contents;
        EXPECT_EQ(ZNNDPresetFile::parse(c.body, contents), 1001);
        EXPECT_TRUE(contents.presets.isEmpty());
    }
}

} // namespace
