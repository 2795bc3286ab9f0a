#include "browse/views/BRDetailViewCache.h"

#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/document/ZNDoc.h"
#include "platform/qtcore/ZNConfig.h"
#include "platform/qtcore/services/ZNCoreStackDocCtrlr.h"
#include "platform/testing/WaitFor.h"

#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

ZNExploreKey key(const std::string &name)
{
    return ZNExploreKey(QByteArray::fromStdString(name));
}

// Every test works on a private cache of its own and on documents and
// controllers whose references it can count. The test keeps one reference
// of each throughout; when the cache is gone they must all be alive (the
// cache never dropped a reference it did not take) and, once the test
// lets go, the documents must be freed (the cache kept none).
class BRDetailViewCacheTest : public ::testing::Test
{
protected:
    static constexpr int64_t kMB = 1048576;

    void SetUp() override
    {
        cache = new BRDetailViewCache;
        cache->setMemoryLimit(2048 * kMB);
    }

    void TearDown() override
    {
        if (cache)
            cache->Release();
        for (const auto &[name, ctrlr] : ctrlrs) {
            EXPECT_EQ(ctrlr->GetRefCount(), 1) << name;
            ctrlr->Release();
        }
        for (const auto &[name, doc] : docs) {
            if (doc.ownReference) {
                EXPECT_TRUE(alive(name)) << name << " was released more often than retained";
                ZNDocRelease(doc.doc);
            }
            EXPECT_FALSE(alive(name)) << name << " is still retained";
            CFRelease(doc.probe);
        }
        ZNConfig::sharedInstance()->setValueBool(QStringLiteral("process_module"),
                                                 QStringLiteral("log_detail_view_cache"), false);
    }

    // A document that holds a probe URL: the probe's retain count is 2
    // while the document lives.
    struct WatchedDoc {
        ZNDocRef doc = nullptr;
        CFURLRef probe = nullptr;
        bool ownReference = true;
    };

    ZNDocRef doc(const std::string &name)
    {
        WatchedDoc &watched = docs[name];
        if (!watched.doc) {
            const std::string path = "/photos/" + name + ".jpg";
            watched.probe = CFURLCreateFromFileSystemRepresentation(
                nullptr, reinterpret_cast<const uint8_t *>(path.data()), CFIndex(path.size()), false);
            watched.doc = ZNDocCreate();
            ZNDocSetPath(watched.doc, watched.probe);
        }
        return watched.doc;
    }
    bool alive(const std::string &name) const { return CFGetRetainCount(docs.at(name).probe) > 1; }
    // Lets go of the test's reference: the document lives on only while
    // someone else holds it.
    void dropOwnReference(const std::string &name)
    {
        WatchedDoc &watched = docs.at(name);
        ASSERT_TRUE(watched.ownReference);
        watched.ownReference = false;
        ZNDocRelease(watched.doc);
    }

    ZNCoreStackDocCtrlr *ctrlr(const std::string &name)
    {
        ZNCoreStackDocCtrlr *&slot = ctrlrs[name];
        if (!slot)
            slot = new ZNCoreStackDocCtrlr;
        return slot;
    }
    // References held by others than the test.
    int cacheRefs(const std::string &name) { return ctrlr(name)->GetRefCount() - 1; }

    // Stores the document and controller of that name under the key of
    // that name.
    void store(const std::string &name, bool withCtrlr = false, bool fullSize = false)
    {
        cache->addContents(key(name), doc(name), false, fullSize ? 5 : 2, 1, withCtrlr ? ctrlr(name) : nullptr,
                           fullSize, false, 0, 0);
    }

    // What a lookup gave, with its references released again.
    struct Found {
        bool hit = false;
        bool hasDoc = false;
        ZNCoreStackDocCtrlr *docCtrlr = nullptr;
    };
    Found find(const std::string &name)
    {
        Found found;
        ZNDocRef document = nullptr;
        bool settingsBurned = false, actualPixels = false;
        int32_t serial = 0, userValue = 0;
        found.hit = cache->findContents(key(name), document, settingsBurned, serial, found.docCtrlr, actualPixels,
                                        userValue);
        found.hasDoc = document != nullptr;
        ZNDocRelease(document);
        if (found.docCtrlr)
            found.docCtrlr->Release();
        return found;
    }

    std::set<std::string> cachedOf(const std::vector<std::string> &names)
    {
        std::set<std::string> cached;
        for (const std::string &name : names) {
            if (cache->contains(key(name)))
                cached.insert(name);
        }
        return cached;
    }

    static void setLogging(bool on)
    {
        ZNConfig::sharedInstance()->setValueBool(QStringLiteral("process_module"),
                                                 QStringLiteral("log_detail_view_cache"), on);
    }

    BRDetailViewCache *cache = nullptr;
    std::map<std::string, WatchedDoc> docs;
    std::map<std::string, ZNCoreStackDocCtrlr *> ctrlrs;
};

// --- The memory budget ------------------------------------------------------

TEST_F(BRDetailViewCacheTest, StoresEvictTheOldestEntriesBeyondTheBudget)
{
    // One step of a script: store a document (300 units, 500 full size),
    // store nothing, create an empty entry, or change the budget (MB).
    struct Step {
        enum { kStore, kStoreFull, kStoreNothing, kMarkOnly, kLimit } op;
        std::string name;
        int64_t limitMB = 0;
    };
    auto stores = [](std::initializer_list<const char *> names) {
        std::vector<Step> steps;
        for (const char *name : names)
            steps.push_back({Step::kStore, name});
        return steps;
    };
    auto plus = [](std::vector<Step> steps, std::initializer_list<Step> more) {
        steps.insert(steps.end(), more);
        return steps;
    };
    const auto sixStores = stores({"p1", "p2", "p3", "p4", "p5", "p6"});
    std::vector<Step> markerFirst = {{Step::kMarkOnly, "p0"}};
    markerFirst.insert(markerFirst.end(), sixStores.begin(), sixStores.end());
    const std::vector<std::string> all = {"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8"};

    struct Case {
        const char *what;
        std::vector<Step> steps;
        std::set<std::string> cached;
    } cases[] = {
        {"six entries (1800) fit 2048", sixStores, {"p1", "p2", "p3", "p4", "p5", "p6"}},
        {"a seventh (2100) evicts the oldest", plus(sixStores, {{Step::kStore, "p7"}}),
         {"p2", "p3", "p4", "p5", "p6", "p7"}},
        {"storing again makes an entry the newest", plus(sixStores, {{Step::kStore, "p1"}, {Step::kStore, "p7"}}),
         {"p1", "p3", "p4", "p5", "p6", "p7"}},
        {"full-size entries weigh 500",
         {{Step::kStoreFull, "p1"}, {Step::kStoreFull, "p2"}, {Step::kStoreFull, "p3"}, {Step::kStoreFull, "p4"},
          {Step::kStoreFull, "p5"}},
         {"p2", "p3", "p4", "p5"}},
        {"an empty marked entry is the oldest of all", markerFirst, {"p1", "p2", "p3", "p4", "p5", "p6"}},
        {"a new budget applies at the next store, with or without contents",
         plus(sixStores, {{Step::kLimit, "", 1500}, {Step::kStoreNothing, "p8"}}), {"p2", "p3", "p4", "p5", "p6"}},
        {"without a budget only the photo just stored stays, however big",
         {{Step::kLimit, "", 0}, {Step::kStore, "p1"}, {Step::kStoreFull, "p2"}}, {"p2"}},
        {"a store without contents never evicts its own key",
         {{Step::kLimit, "", 0}, {Step::kMarkOnly, "p1"}, {Step::kStoreNothing, "p1"}}, {"p1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        cache->clear();
        cache->setMemoryLimit(2048 * kMB);
        for (const Step &step : c.steps) {
            switch (step.op) {
            case Step::kStore: store(step.name); break;
            case Step::kStoreFull: store(step.name, false, true); break;
            case Step::kStoreNothing:
                cache->addContents(key(step.name), nullptr, false, 0, 0, nullptr, false, false, 0, 0);
                break;
            case Step::kMarkOnly: cache->storePurgeable(key(step.name), true); break;
            case Step::kLimit: cache->setMemoryLimit(step.limitMB * kMB); break;
            }
        }
        EXPECT_EQ(cachedOf(all), c.cached);
    }
}

TEST_F(BRDetailViewCacheTest, EvictedDocumentsAndControllersAreReleasedAtOnce)
{
    cache->setMemoryLimit(300 * kMB);
    store("p1", true);
    ASSERT_EQ(cacheRefs("p1"), 1);
    dropOwnReference("p1");
    EXPECT_TRUE(alive("p1"));
    store("p2");
    EXPECT_FALSE(cache->contains(key("p1")));
    EXPECT_EQ(cacheRefs("p1"), 0);
    EXPECT_FALSE(alive("p1"));
}

// --- The controller limit ---------------------------------------------------

TEST_F(BRDetailViewCacheTest, TheOldestPurgeableControllersGoBeyondTheLimit)
{
    struct Case {
        const char *what;
        int32_t limit;
        std::vector<std::string> kept;  // marked not purgeable before their store
        std::set<std::string> withCtrlr;
    } cases[] = {
        {"limit 2, three purgeable: the oldest loses its controller", 2, {}, {"b", "c"}},
        {"a kept controller uses the allowance first", 2, {"a"}, {"a", "c"}},
        {"kept controllers beyond the limit stay", 1, {"a", "b"}, {"a", "b"}},
        {"-1 counts as 0: every purgeable controller goes", -1, {"b"}, {"b"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        cache->setDocCtrlrLimit(BRDetailViewCache::kDefaultDocCtrlrLimit);
        for (const std::string &name : {"a", "b", "c"}) {
            cache->storePurgeable(key(name), true);
            cache->remove(key(name));
        }
        for (const std::string &name : c.kept)
            cache->storePurgeable(key(name), false);
        cache->setDocCtrlrLimit(c.limit);
        EXPECT_EQ(cache->docCtrlrLimit(), std::max(c.limit, 0));
        for (const std::string &name : {"a", "b", "c"})
            store(name, true);

        for (const std::string &name : {"a", "b", "c"}) {
            const Found found = find(name);
            EXPECT_TRUE(found.hit && found.hasDoc) << name << ": the entry and its document stay";
            EXPECT_EQ(found.docCtrlr != nullptr, c.withCtrlr.count(name) == 1) << name;
            EXPECT_EQ(cacheRefs(name), int(c.withCtrlr.count(name))) << name;
        }
    }
}

TEST_F(BRDetailViewCacheTest, LoweringTheLimitGivesControllersBackAtOnce)
{
    cache->setDocCtrlrLimit(3);
    for (const std::string &name : {"a", "b", "c"})
        store(name, true);
    EXPECT_EQ(cacheRefs("a"), 1);
    cache->setDocCtrlrLimit(-1);
    EXPECT_EQ(cache->docCtrlrLimit(), 0);
    EXPECT_EQ(cacheRefs("a") + cacheRefs("b") + cacheRefs("c"), 0);
    EXPECT_FALSE(cache->hasPurgeableDocCtrlrs());
}

// --- Storing and looking up -------------------------------------------------

TEST_F(BRDetailViewCacheTest, LookupsGiveReferencesOnAHitAndLeaveTheCallersValuesOnAMiss)
{
    cache->addContents(key("hit"), doc("hit"), true, 4, 17, ctrlr("hit"), false, true, 3, 1);
    ZNDocRef sentinelDoc = doc("sentinel");
    ZNCoreStackDocCtrlr *sentinelCtrlr = ctrlr("sentinel");

    {
        ZNDocRef document = sentinelDoc;
        ZNCoreStackDocCtrlr *docCtrlr = sentinelCtrlr;
        bool settingsBurned = true, actualPixels = true;
        int32_t serial = 99, userValue = 5;
        EXPECT_FALSE(cache->findContents(key("miss"), document, settingsBurned, serial, docCtrlr, actualPixels,
                                         userValue));
        EXPECT_EQ(document, sentinelDoc);
        EXPECT_EQ(docCtrlr, sentinelCtrlr);
        EXPECT_EQ(serial, 99);
        EXPECT_FALSE(settingsBurned);
        EXPECT_FALSE(actualPixels);
        EXPECT_EQ(userValue, 0);

        int32_t type = 7;
        bool inDisplayProfile = true;
        EXPECT_FALSE(cache->findContentsWithState(key("miss"), document, settingsBurned, serial, docCtrlr, type,
                                                  inDisplayProfile, userValue));
        EXPECT_EQ(document, sentinelDoc);
        EXPECT_EQ(type, 7);
        EXPECT_TRUE(inDisplayProfile);
        EXPECT_FALSE(cache->entryType(key("miss"), type));
        EXPECT_EQ(type, 0);
        bool fullSize = true;
        EXPECT_FALSE(cache->contentFlags(key("miss"), settingsBurned, fullSize));
        EXPECT_FALSE(fullSize);
        EXPECT_FALSE(cache->containsActualPixels(key("miss"), actualPixels));
        EXPECT_EQ(cache->entryState(key("miss")), 0);
        EXPECT_EQ(cacheRefs("sentinel"), 0);
    }
    {
        ZNDocRef document = nullptr;
        ZNCoreStackDocCtrlr *docCtrlr = nullptr;
        bool settingsBurned = false, actualPixels = true;
        int32_t serial = 0, userValue = 0;
        ASSERT_TRUE(cache->findContents(key("hit"), document, settingsBurned, serial, docCtrlr, actualPixels,
                                        userValue));
        EXPECT_EQ(document, doc("hit"));
        EXPECT_EQ(docCtrlr, ctrlr("hit"));
        EXPECT_EQ(cacheRefs("hit"), 2) << "the cache's and the caller's";
        EXPECT_TRUE(settingsBurned);
        EXPECT_EQ(serial, 17);
        EXPECT_FALSE(actualPixels) << "type 4";
        EXPECT_EQ(userValue, 3);
        ZNDocRelease(document);
        docCtrlr->Release();

        int32_t type = 0;
        bool inDisplayProfile = false;
        ASSERT_TRUE(cache->findContentsWithState(key("hit"), document, settingsBurned, serial, docCtrlr, type,
                                                 inDisplayProfile, userValue));
        EXPECT_EQ(type, 4);
        EXPECT_TRUE(inDisplayProfile);
        ZNDocRelease(document);
        docCtrlr->Release();
        EXPECT_TRUE(cache->entryType(key("hit"), type));
        EXPECT_EQ(type, 4);
        EXPECT_EQ(cache->entryState(key("hit")), 1);
    }

    // The editor's entry: actual pixels, a controller and no document.
    cache->addDocument(key("edited"), nullptr, false, 0, ctrlr("edited"), true, 3, 2);
    bool actualPixels = false, settingsBurned = true, fullSize = false;
    EXPECT_TRUE(cache->containsActualPixels(key("edited"), actualPixels));
    EXPECT_TRUE(actualPixels);
    EXPECT_TRUE(cache->contentFlags(key("edited"), settingsBurned, fullSize));
    EXPECT_FALSE(settingsBurned);
    EXPECT_TRUE(fullSize);
    const Found edited = find("edited");
    EXPECT_TRUE(edited.hit);
    EXPECT_FALSE(edited.hasDoc);
    EXPECT_EQ(edited.docCtrlr, ctrlr("edited"));
}

TEST_F(BRDetailViewCacheTest, StoringAgainReplacesTheContentsAndReleasesTheOldOnes)
{
    cache->setDocCtrlrLimit(6);
    store("p1", true);
    cache->addContents(key("p1"), doc("p1-new"), false, 5, 2, ctrlr("p1-new"), true, false, 0, 0);
    EXPECT_EQ(cacheRefs("p1"), 0);
    EXPECT_EQ(cacheRefs("p1-new"), 1);
    const Found found = find("p1");
    EXPECT_EQ(found.docCtrlr, ctrlr("p1-new"));

    // The same controller stored again keeps exactly one reference.
    cache->addContents(key("p1"), doc("p1"), false, 5, 3, ctrlr("p1-new"), true, false, 0, 0);
    EXPECT_EQ(cacheRefs("p1-new"), 1);
    EXPECT_TRUE(cache->hasPurgeableDocCtrlrs());
}

TEST_F(BRDetailViewCacheTest, StateIsResetOnlyWhenItMatches)
{
    cache->addContents(key("p1"), doc("p1"), false, 5, 0, nullptr, true, false, 0, 2);
    EXPECT_FALSE(cache->resetStateIfEqual(key("p1"), 3));
    EXPECT_EQ(cache->entryState(key("p1")), 2);
    EXPECT_TRUE(cache->resetStateIfEqual(key("p1"), 2));
    EXPECT_EQ(cache->entryState(key("p1")), 0);
    EXPECT_FALSE(cache->resetStateIfEqual(key("absent"), 0));
}

// --- Purgeable entries, clear, evict and remove -----------------------------

TEST_F(BRDetailViewCacheTest, ClearEmptiesPurgeableEntriesAndKeepsTheOthers)
{
    cache->setDocCtrlrLimit(6);
    cache->storePurgeable(key("kept"), false);
    for (const std::string &name : {"a", "kept", "b"})
        store(name, true);
    cache->storePurgeable(key("marker"), true);
    EXPECT_TRUE(cache->hasPurgeableDocCtrlrs());

    cache->clear();
    EXPECT_EQ(cachedOf({"a", "kept", "b", "marker"}), std::set<std::string>{"kept"});
    const Found kept = find("kept");
    EXPECT_TRUE(kept.hasDoc);
    EXPECT_EQ(kept.docCtrlr, ctrlr("kept"));
    EXPECT_EQ(cacheRefs("a") + cacheRefs("b"), 0);
    EXPECT_FALSE(cache->hasPurgeableDocCtrlrs());

    // Marked purgeable again, the kept controller counts and can be cleared.
    cache->storePurgeable(key("kept"), true);
    EXPECT_TRUE(cache->hasPurgeableDocCtrlrs());
    cache->storePurgeable(key("kept"), false);
    EXPECT_FALSE(cache->hasPurgeableDocCtrlrs());
    cache->storePurgeable(key("kept"), true);
    cache->clear();
    EXPECT_FALSE(cache->contains(key("kept")));
}

TEST_F(BRDetailViewCacheTest, EvictGivesBackOnlyTheControllerAndRemoveTheEntry)
{
    store("p1", true);
    store("p2");
    cache->evict(key("p2"));
    cache->evict(key("absent"));
    cache->remove(key("absent"));
    EXPECT_EQ(cachedOf({"p1", "p2", "absent"}), (std::set<std::string>{"p1", "p2"}));

    cache->evict(key("p1"));
    const Found p1 = find("p1");
    EXPECT_TRUE(p1.hit && p1.hasDoc);
    EXPECT_EQ(p1.docCtrlr, nullptr);
    EXPECT_EQ(cacheRefs("p1"), 0);
    EXPECT_FALSE(cache->hasPurgeableDocCtrlrs());

    cache->remove(key("p1"));
    EXPECT_FALSE(cache->contains(key("p1")));
}

// --- Texture pressure -------------------------------------------------------

TEST_F(BRDetailViewCacheTest, PressureGivesBackPurgeableControllers)
{
    ZNGPUTexturePressureClient *client = cache;
    EXPECT_EQ(client->texturePressurePriority(), 100);
    EXPECT_STREQ(client->texturePressureClientName(), "BRDetailViewCache");
    EXPECT_FALSE(client->canPurgeForTexturePressure());

    cache->setDocCtrlrLimit(6);
    cache->storePurgeable(key("kept"), false);
    for (const std::string &name : {"a", "kept", "b"})
        store(name, true);
    EXPECT_TRUE(client->canPurgeForTexturePressure());
    EXPECT_EQ(client->purgeForTexturePressure(1 << 20), 2u);
    EXPECT_EQ(cacheRefs("a") + cacheRefs("b"), 0);
    EXPECT_EQ(cacheRefs("kept"), 1);
    EXPECT_TRUE(find("a").hasDoc);
    EXPECT_FALSE(client->canPurgeForTexturePressure());

    // From another thread the purge is queued to the cache's thread, once.
    store("a", true);
    store("b", true);
    std::thread([this] {
        cache->requestPressurePurge();
        cache->requestPressurePurge();
    }).join();
    EXPECT_EQ(cacheRefs("a"), 1) << "not before the cache's thread runs it";
    EXPECT_TRUE(hdWaitFor([this] { return !cache->hasPurgeableDocCtrlrs(); }));
    EXPECT_EQ(cacheRefs("a") + cacheRefs("b"), 0);

    // On the cache's own thread it runs at once.
    store("a", true);
    cache->requestPressurePurge();
    EXPECT_EQ(cacheRefs("a"), 0);
}

TEST_F(BRDetailViewCacheTest, StoresAndLookupsRunDuringAPressurePurge)
{
    constexpr int kNames = 10;
    constexpr int kWorkers = 4;
    constexpr int kRounds = 400;
    std::vector<std::string> names;
    for (int i = 0; i < kNames; ++i) {
        names.push_back("p" + std::to_string(i));
        doc(names.back());
        ctrlr(names.back());
    }
    cache->setDocCtrlrLimit(3);
    cache->setMemoryLimit(1800 * kMB);

    std::atomic<int> running{kWorkers};
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWorkers; ++w) {
        threads.emplace_back([&, w] {
            for (int i = 0; i < kRounds; ++i) {
                const std::string &name = names[(w * 7 + i * 3) % kNames];
                const ZNExploreKey k = key(name);
                switch (i % 6) {
                case 0:
                case 1:
                    cache->addContents(k, docs.at(name).doc, false, 5, i, ctrlrs.at(name), i % 2, false, w, 0);
                    break;
                case 2: {
                    ZNDocRef document = nullptr;
                    ZNCoreStackDocCtrlr *docCtrlr = nullptr;
                    bool settingsBurned = false, actualPixels = false;
                    int32_t serial = 0, userValue = 0;
                    if (cache->findContents(k, document, settingsBurned, serial, docCtrlr, actualPixels, userValue)) {
                        ZNDocRelease(document);
                        if (docCtrlr)
                            docCtrlr->Release();
                    }
                    break;
                }
                case 3: cache->storePurgeable(k, i % 4 != 3); break;
                case 4: {
                    int32_t type = 0;
                    cache->entryType(k, type);
                    cache->evict(k);
                    break;
                }
                case 5:
                    if (i % 30 == 5)
                        cache->remove(k);
                    else
                        cache->contains(k);
                    break;
                }
            }
            --running;
        });
    }
    threads.emplace_back([&] {
        while (!done.load()) {
            if (cache->canPurgeForTexturePressure())
                cache->purgeForTexturePressure(0);
            cache->requestPressurePurge();
            std::this_thread::yield();
        }
    });
    // The queued purges run here, on the cache's thread, meanwhile.
    EXPECT_TRUE(hdWaitFor([&] { return running.load() == 0; }, 60000));
    done = true;
    for (std::thread &thread : threads)
        thread.join();
    QCoreApplication::processEvents();

    // The count of purgeable controllers stayed exact: with every entry
    // purgeable it matches the controllers the entries hold.
    for (const std::string &name : names)
        cache->storePurgeable(key(name), true);
    cache->setDocCtrlrLimit(3);
    int withCtrlr = 0;
    for (const std::string &name : names)
        withCtrlr += cacheRefs(name);
    EXPECT_LE(withCtrlr, 3);
    EXPECT_EQ(cache->hasPurgeableDocCtrlrs(), withCtrlr > 0);
    EXPECT_EQ(cache->purgeDocCtrlrsForPressure(), withCtrlr);
    EXPECT_FALSE(cache->hasPurgeableDocCtrlrs());
    store(names[0], true);
    EXPECT_TRUE(cache->hasPurgeableDocCtrlrs());
}

// --- The clear timer --------------------------------------------------------

TEST_F(BRDetailViewCacheTest, TheClearTimerEmptiesPurgeableEntriesUnlessCancelled)
{
    QTimer *timer = cache->findChild<QTimer *>(QStringLiteral("mClearTimer"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), BRDetailViewCache::kClearTimeoutMs);
    EXPECT_EQ(timer->interval(), 15000);
    EXPECT_TRUE(timer->isSingleShot());
    timer->setInterval(20);

    struct Case {
        const char *what;
        std::vector<bool> calls;  // true: start, false: cancel; in order, from a worker thread
        bool cleared;
    } cases[] = {
        {"start", {true}, true},
        {"start then cancel", {true, false}, false},
        {"cancel then start", {false, true}, true},
        {"start, cancel, start", {true, false, true}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        cache->storePurgeable(key("kept"), false);
        store("kept");
        store("p1");
        std::thread([&] {
            for (bool start : c.calls) {
                if (start)
                    cache->startClearTimer();
                else
                    cache->cancelClearTimer();
            }
        }).join();
        hdWaitFor([] { return false; }, 100);
        EXPECT_FALSE(timer->isActive());
        EXPECT_EQ(cache->contains(key("p1")), !c.cleared);
        EXPECT_TRUE(cache->contains(key("kept")));
    }
}

// --- Logging ----------------------------------------------------------------

TEST_F(BRDetailViewCacheTest, LogLinesAreWrittenOnlyWithTheOptionOn)
{
    auto linesOf = [](const std::function<void()> &run) {
        ZNLogCapture::clear();
        ZNLogCapture::start();
        run();
        ZNLogCapture::stop();
        QStringList lines = ZNLogCapture::lines().filter(QStringLiteral("BRDetailViewCache:"));
        ZNLogCapture::clear();
        return lines;
    };
    auto everything = [this] {
        cache->setDocCtrlrLimit(1);
        store("p1", true);
        store("p1", true);  // stored again: no second "added" line
        store("p2", true);  // the controller limit takes p1's controller
        cache->evict(key("p2"));
        cache->evict(key("p2"));  // nothing left to give back
        cache->remove(key("p1"));
        cache->clear();
    };

    EXPECT_TRUE(linesOf(everything).isEmpty());

    setLogging(true);
    const QStringList lines = linesOf(everything);
    const QString unavailable = QStringLiteral("file=<path unavailable>");
    ASSERT_EQ(lines.size(), 6) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("BRDetailViewCache: cached contents added ") + unavailable +
                                    QStringLiteral(" serial=1 type=2 hasDoc=1 hasDocCtrlr=1 storedAt=")));
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("cacheEntries=1")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("BRDetailViewCache: cached contents added ")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("cacheEntries=2")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("BRDetailViewCache: document controller evicted ") + unavailable +
                                    QStringLiteral(" reason=document controller cache limit storedAt=")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(" ms; will recreate if needed")));
    EXPECT_TRUE(lines[3].contains(QStringLiteral("controller evicted file=<path unavailable> reason=explicit request")));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("BRDetailViewCache: cache entry removed ") + unavailable +
                                    QStringLiteral(" reason=explicit removal storedAt=")));
    EXPECT_TRUE(lines[4].endsWith(QStringLiteral(" ms cacheEntries=2")));
    EXPECT_TRUE(lines[5].contains(QStringLiteral("cache entry removed file=<path unavailable> reason=cache clear")));
    EXPECT_TRUE(lines[5].endsWith(QStringLiteral(" ms cacheEntries=1")));
}

// --- Lifetime -----------------------------------------------------------------

TEST_F(BRDetailViewCacheTest, DestroyingTheCacheReleasesKeptEntriesToo)
{
    cache->setDocCtrlrLimit(6);
    cache->storePurgeable(key("kept"), false);
    store("kept", true);
    store("p1", true);
    cache->AddRef();
    cache->Release();
    EXPECT_TRUE(cache->contains(key("kept"))) << "a holder's reference keeps the cache";
    cache->Release();
    cache = nullptr;
    // The fixture checks that every reference came back.
}

} // namespace
