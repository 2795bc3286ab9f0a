#include "browse/views/BRDetailViewCache.h"

#include "platform/core/ZNLog.h"
#include "platform/document/ZNDoc.h"
#include "platform/qtcore/ZNConfig.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/ZNCoreStackDocCtrlr.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNPhotoSettingsCacheMgr.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <algorithm>
#include <climits>
#include <mutex>
#include <vector>

namespace {

const char *const kReasonExplicitRequest = "explicit request";
const char *const kReasonExplicitRemoval = "explicit removal";
const char *const kReasonMemoryLimit = "memory limit";
const char *const kReasonCtrlrLimit = "document controller cache limit";
const char *const kReasonPressure = "texture pressure";
const char *const kReasonClear = "cache clear";

int64_t nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

int64_t ageMs(int64_t storedAt, int64_t now)
{
    return storedAt == 0 ? 0 : now - storedAt;
}

// The photo's file name for log lines; asks the catalog, so it is only
// called with the cache's lock let go.
QByteArray fileNameText(const ZNExploreKey &key)
{
    static const QByteArray kUnavailable("<path unavailable>");
    ZNExploreService *service = ZNExploreService::sharedInstanceAddRef();
    if (!service)
        return kUnavailable;
    ZNQtPath path;
    const int result = service->pathFromKey(key, path);
    service->Release();
    if (result != 0)
        return kUnavailable;
    return path.fileName().toUtf8();
}

int32_t weightOf(bool fullSize)
{
    return fullSize ? BRDetailViewCache::kFullSizeUnits : BRDetailViewCache::kOtherUnits;
}

} // namespace

// What an operation let go of while it held the lock: documents and
// controllers to release and log lines to write. Declared before the lock
// in each operation, so that it does its work once the lock is let go:
// releasing a controller purges its textures in the settings cache (which
// has a lock of its own) and may free a whole stack, and a log line asks
// the catalog for a file name; neither should run under the cache's lock
// or keep lookups waiting.
class BRDetailViewCache::Released
{
public:
    explicit Released(bool logging) : mLogging(logging) {}
    Released(const Released &) = delete;
    Released &operator=(const Released &) = delete;

    ~Released()
    {
        for (ZNDocRef document : mDocuments)
            ZNDocRelease(document);
        for (const Ctrlr &ctrlr : mCtrlrs) {
            if (ctrlr.purgeTextures)
                ZNPhotoSettingsCacheMgr::sharedInstance()->purgeMemoryTexturesForDocCtrlr(ctrlr.docCtrlr);
            ctrlr.docCtrlr->Release();
        }
        for (const Line &line : mLines)
            write(line);
    }

    bool logging() const { return mLogging; }

    void document(ZNDocRef document)
    {
        if (document)
            mDocuments.push_back(document);
    }
    void docCtrlr(ZNCoreStackDocCtrlr *docCtrlr, bool purgeTextures)
    {
        if (docCtrlr)
            mCtrlrs.push_back({docCtrlr, purgeTextures});
    }

    void logAdded(const ZNExploreKey &key, const Entry &entry, size_t cacheEntries)
    {
        Line line{Line::kAdded, key, nullptr, entry.storedAt, 0, cacheEntries};
        line.serial = entry.serial;
        line.type = entry.type;
        line.hasDoc = entry.document != nullptr;
        line.hasDocCtrlr = entry.docCtrlr != nullptr;
        mLines.push_back(line);
    }
    void logEvicted(const ZNExploreKey &key, const char *reason, int64_t storedAt)
    {
        mLines.push_back({Line::kEvicted, key, reason, storedAt, nowMs(), 0});
    }
    void logRemoved(const ZNExploreKey &key, const char *reason, int64_t storedAt, size_t cacheEntries)
    {
        mLines.push_back({Line::kRemoved, key, reason, storedAt, nowMs(), cacheEntries});
    }

private:
    struct Ctrlr {
        ZNCoreStackDocCtrlr *docCtrlr;
        bool purgeTextures;
    };
    struct Line {
        enum Kind { kAdded, kEvicted, kRemoved } kind;
        ZNExploreKey key;
        const char *reason;
        int64_t storedAt;
        int64_t at;
        size_t cacheEntries;
        int32_t serial = 0;
        int32_t type = 0;
        bool hasDoc = false;
        bool hasDocCtrlr = false;
    };

    static void write(const Line &line)
    {
        const QByteArray file = fileNameText(line.key);
        const long long storedAt = line.storedAt;
        const long long at = line.at;
        const long long age = ageMs(line.storedAt, line.at);
        switch (line.kind) {
        case Line::kAdded:
            ZNLogUTF8("BRDetailViewCache: cached contents added file=%s serial=%d type=%d hasDoc=%d hasDocCtrlr=%d "
                      "storedAt=%lld cacheEntries=%zu\n",
                      file.constData(), int(line.serial), int(line.type), int(line.hasDoc), int(line.hasDocCtrlr),
                      storedAt, line.cacheEntries);
            break;
        case Line::kEvicted:
            ZNLogUTF8("BRDetailViewCache: document controller evicted file=%s reason=%s storedAt=%lld evictedAt=%lld "
                      "age=%lld ms; will recreate if needed\n",
                      file.constData(), line.reason, storedAt, at, age);
            break;
        case Line::kRemoved:
            ZNLogUTF8("BRDetailViewCache: cache entry removed file=%s reason=%s storedAt=%lld removedAt=%lld "
                      "age=%lld ms cacheEntries=%zu\n",
                      file.constData(), line.reason, storedAt, at, age, line.cacheEntries);
            break;
        }
    }

    const bool mLogging;
    std::vector<ZNDocRef> mDocuments;
    std::vector<Ctrlr> mCtrlrs;
    std::vector<Line> mLines;
};

BRDetailViewCache *BRDetailViewCache::sharedInstance()
{
    static BRDetailViewCache *cache = [] {
        BRDetailViewCache *made = new BRDetailViewCache;
        // Its timer and queued slots belong on the GUI thread, even when a
        // worker happens to ask first.
        if (QCoreApplication *app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        return made;
    }();
    return cache;
}

BRDetailViewCache::BRDetailViewCache()
{
    qRegisterMetaType<ZNExploreKey>("ZNExploreKey");

    mClearTimer = new QTimer(this);
    mClearTimer->setObjectName(QStringLiteral("mClearTimer"));
    mClearTimer->setSingleShot(true);
    mClearTimer->setInterval(kClearTimeoutMs);
    connect(mClearTimer, &QTimer::timeout, this, &BRDetailViewCache::onClearTimeout);

    // Queued even when emitted on the cache's own thread, so that starts
    // and stops reach the timer in the order they were asked for.
    connect(this, &BRDetailViewCache::scheduleReduce, this, &BRDetailViewCache::onScheduleReduce,
            Qt::QueuedConnection);
    connect(this, &BRDetailViewCache::startClearTimerSignal, this, &BRDetailViewCache::onStartClearTimer,
            Qt::QueuedConnection);
    connect(this, &BRDetailViewCache::cancelClearTimerSignal, this, &BRDetailViewCache::onCancelClearTimer,
            Qt::QueuedConnection);
    connect(this, &BRDetailViewCache::requestPressurePurgeDocCtrlrsSignal, this,
            &BRDetailViewCache::onRequestPressurePurgeDocCtrlrs, Qt::QueuedConnection);
}

BRDetailViewCache::~BRDetailViewCache()
{
    clear();
    // What clear keeps (entries marked not purgeable) goes with the cache.
    Released released(false);
    std::unique_lock lock(mLock);
    for (auto &[key, entry] : mEntries) {
        released.document(entry.document);
        released.docCtrlr(entry.docCtrlr, true);
    }
    mEntries.clear();
    mPurgeableCount = 0;
}

bool BRDetailViewCache::loggingEnabled()
{
    static const QString kGroup = QStringLiteral("process_module");
    static const QString kKey = QStringLiteral("log_detail_view_cache");
    return ZNConfig::sharedInstance()->valueBool(kGroup, kKey, false);
}

// ---------------------------------------------------------------------------
// Storing

void BRDetailViewCache::addContents(const ZNExploreKey &key, ZNDocRef document, bool settingsBurned, int32_t type,
                                    int32_t serial, ZNCoreStackDocCtrlr *docCtrlr, bool fullSize,
                                    bool inDisplayProfile, int32_t userValue, int32_t state)
{
    if (document || docCtrlr) {
        Released released(loggingEnabled());
        ZNDocRetain(document);
        if (docCtrlr)
            docCtrlr->AddRef();

        std::unique_lock lock(mLock);
        Entry &entry = mEntries[key];
        const bool hadContents = entry.document || entry.docCtrlr;
        released.document(entry.document);
        entry.document = nullptr;
        if (entry.docCtrlr == docCtrlr) {
            // The same controller stored again stays in use: only the
            // cache's older reference goes, its textures stay.
            released.docCtrlr(entry.docCtrlr, false);
            entry.docCtrlr = nullptr;
            if (entry.purgeable && docCtrlr)
                --mPurgeableCount;
        } else {
            giveBackDocCtrlrLocked(entry, key, nullptr, released);
        }

        entry.sequence = ++mStoreCounter;
        entry.storedAt = nowMs();
        entry.serial = serial;
        entry.document = document;
        entry.settingsBurned = settingsBurned;
        entry.docCtrlr = docCtrlr;
        entry.type = type;
        entry.fullSize = fullSize;
        entry.inDisplayProfile = inDisplayProfile;
        entry.userValue = userValue;
        entry.state = state;
        if (entry.purgeable && docCtrlr)
            ++mPurgeableCount;
        if (!hadContents && released.logging())
            released.logAdded(key, entry, mEntries.size());
    }
    // Another thread may store or look up in between; the budget is
    // checked against whatever the cache holds by then.
    reduce(key);
}

void BRDetailViewCache::addDocument(const ZNExploreKey &key, ZNDocRef document, bool settingsBurned, int32_t serial,
                                    ZNCoreStackDocCtrlr *docCtrlr, bool actualPixels, int32_t userValue,
                                    int32_t state)
{
    addContents(key, document, settingsBurned, actualPixels ? kActualPixels : kNone, serial, docCtrlr, actualPixels,
                false, userValue, state);
}

void BRDetailViewCache::reduce(const ZNExploreKey &currentKey)
{
    Released released(loggingEnabled());
    std::unique_lock lock(mLock);
    if (mEntries.empty())
        return;

    int64_t total = 0;
    std::vector<Entries::iterator> newestFirst;
    newestFirst.reserve(mEntries.size());
    for (auto it = mEntries.begin(); it != mEntries.end(); ++it) {
        total += weightOf(it->second.fullSize);
        newestFirst.push_back(it);
    }
    std::sort(newestFirst.begin(), newestFirst.end(),
              [](Entries::iterator a, Entries::iterator b) { return a->second.sequence > b->second.sequence; });

    const int64_t limit = mMemoryLimitMB.load();
    while (total > limit && !newestFirst.empty()) {
        const Entries::iterator oldest = newestFirst.back();
        newestFirst.pop_back();
        if (oldest->first.compare(currentKey))
            continue;
        total -= weightOf(oldest->second.fullSize);
        removeEntryLocked(oldest, kReasonMemoryLimit, released);
    }
    trimDocCtrlrsLocked(released);
}

void BRDetailViewCache::onScheduleReduce(ZNExploreKey inPhotoKey)
{
    reduce(inPhotoKey);
}

// ---------------------------------------------------------------------------
// Giving back

void BRDetailViewCache::giveBackDocCtrlrLocked(Entry &entry, const ZNExploreKey &key, const char *reason,
                                               Released &released)
{
    if (!entry.docCtrlr)
        return;
    if (reason && released.logging())
        released.logEvicted(key, reason, entry.storedAt);
    released.docCtrlr(entry.docCtrlr, true);
    entry.docCtrlr = nullptr;
    if (entry.purgeable)
        --mPurgeableCount;
}

void BRDetailViewCache::removeEntryLocked(Entries::iterator it, const char *reason, Released &released)
{
    Entry &entry = it->second;
    if ((entry.document || entry.docCtrlr) && released.logging())
        released.logRemoved(it->first, reason, entry.storedAt, mEntries.size());
    released.document(entry.document);
    entry.document = nullptr;
    giveBackDocCtrlrLocked(entry, it->first, nullptr, released);
    mEntries.erase(it);
}

void BRDetailViewCache::trimDocCtrlrsLocked(Released &released)
{
    int32_t allowed = mDocCtrlrLimit.load();
    std::vector<Entries::iterator> candidates;
    for (auto it = mEntries.begin(); it != mEntries.end(); ++it) {
        if (!it->second.docCtrlr)
            continue;
        if (it->second.purgeable)
            candidates.push_back(it);
        else if (allowed > 0)
            --allowed;  // controllers that may not be given back use the allowance first
    }
    if (candidates.size() <= size_t(allowed))
        return;
    // Oldest first; among equal sequences the greater key first.
    std::sort(candidates.begin(), candidates.end(), [](Entries::iterator a, Entries::iterator b) {
        if (a->second.sequence != b->second.sequence)
            return a->second.sequence < b->second.sequence;
        return b->first < a->first;
    });
    const size_t toGiveBack = candidates.size() - size_t(allowed);
    for (size_t i = 0; i < toGiveBack; ++i)
        giveBackDocCtrlrLocked(candidates[i]->second, candidates[i]->first, kReasonCtrlrLimit, released);
}

void BRDetailViewCache::storePurgeable(const ZNExploreKey &key, bool purgeable)
{
    std::unique_lock lock(mLock);
    auto [it, created] = mEntries.try_emplace(key);
    Entry &entry = it->second;
    if (created)
        entry.storedAt = nowMs();
    const bool counted = entry.purgeable && entry.docCtrlr;
    entry.purgeable = purgeable;
    const bool counts = entry.purgeable && entry.docCtrlr;
    if (counts && !counted)
        ++mPurgeableCount;
    else if (counted && !counts)
        --mPurgeableCount;
}

void BRDetailViewCache::evict(const ZNExploreKey &key)
{
    Released released(loggingEnabled());
    std::unique_lock lock(mLock);
    const auto it = mEntries.find(key);
    if (it != mEntries.end())
        giveBackDocCtrlrLocked(it->second, key, kReasonExplicitRequest, released);
}

void BRDetailViewCache::remove(const ZNExploreKey &key)
{
    Released released(loggingEnabled());
    std::unique_lock lock(mLock);
    const auto it = mEntries.find(key);
    if (it != mEntries.end())
        removeEntryLocked(it, kReasonExplicitRemoval, released);
}

void BRDetailViewCache::clear()
{
    Released released(loggingEnabled());
    std::unique_lock lock(mLock);
    for (auto it = mEntries.begin(); it != mEntries.end();) {
        const auto next = std::next(it);
        if (it->second.purgeable)
            removeEntryLocked(it, kReasonClear, released);
        it = next;
    }
    mPurgeableCount = 0;
}

// ---------------------------------------------------------------------------
// Lookups

bool BRDetailViewCache::findContents(const ZNExploreKey &key, ZNDocRef &document, bool &settingsBurned, int32_t &serial,
                                     ZNCoreStackDocCtrlr *&docCtrlr, bool &isActualPixels, int32_t &userValue) const
{
    isActualPixels = false;
    int32_t type = 0;
    bool inDisplayProfile = false;
    if (!findContentsWithState(key, document, settingsBurned, serial, docCtrlr, type, inDisplayProfile, userValue))
        return false;
    isActualPixels = type == kActualPixels;
    return true;
}

bool BRDetailViewCache::findContentsWithState(const ZNExploreKey &key, ZNDocRef &document, bool &settingsBurned,
                                              int32_t &serial, ZNCoreStackDocCtrlr *&docCtrlr, int32_t &type,
                                              bool &inDisplayProfile, int32_t &userValue) const
{
    settingsBurned = false;
    userValue = 0;
    std::shared_lock lock(mLock);
    const auto it = mEntries.find(key);
    if (it == mEntries.end())
        return false;
    const Entry &entry = it->second;
    document = ZNDocRetain(entry.document);
    settingsBurned = entry.settingsBurned;
    serial = entry.serial;
    docCtrlr = entry.docCtrlr;
    if (docCtrlr)
        docCtrlr->AddRef();
    type = entry.type;
    inDisplayProfile = entry.inDisplayProfile;
    userValue = entry.userValue;
    return true;
}

bool BRDetailViewCache::contains(const ZNExploreKey &key) const
{
    std::shared_lock lock(mLock);
    return mEntries.find(key) != mEntries.end();
}

BRDetailViewCache::Usage BRDetailViewCache::usage() const
{
    Usage usage;
    std::shared_lock lock(mLock);
    for (const auto &[key, entry] : mEntries) {
        ++usage.entries;
        if (entry.docCtrlr)
            ++usage.docCtrlrs;
        usage.units += weightOf(entry.fullSize);
    }
    return usage;
}

bool BRDetailViewCache::entryType(const ZNExploreKey &key, int32_t &type) const
{
    type = kNone;
    std::shared_lock lock(mLock);
    const auto it = mEntries.find(key);
    if (it == mEntries.end())
        return false;
    type = it->second.type;
    return true;
}

bool BRDetailViewCache::containsActualPixels(const ZNExploreKey &key, bool &isActualPixels) const
{
    isActualPixels = false;
    std::shared_lock lock(mLock);
    const auto it = mEntries.find(key);
    if (it == mEntries.end())
        return false;
    isActualPixels = it->second.type == kActualPixels;
    return true;
}

bool BRDetailViewCache::contentFlags(const ZNExploreKey &key, bool &settingsBurned, bool &fullSize) const
{
    settingsBurned = false;
    fullSize = false;
    std::shared_lock lock(mLock);
    const auto it = mEntries.find(key);
    if (it == mEntries.end())
        return false;
    settingsBurned = it->second.settingsBurned;
    fullSize = it->second.fullSize;
    return true;
}

int32_t BRDetailViewCache::entryState(const ZNExploreKey &key) const
{
    std::shared_lock lock(mLock);
    const auto it = mEntries.find(key);
    return it == mEntries.end() ? 0 : it->second.state;
}

bool BRDetailViewCache::resetStateIfEqual(const ZNExploreKey &key, int32_t state)
{
    std::unique_lock lock(mLock);
    const auto it = mEntries.find(key);
    if (it == mEntries.end() || it->second.state != state)
        return false;
    it->second.state = 0;
    return true;
}

// ---------------------------------------------------------------------------
// Limits

void BRDetailViewCache::setMemoryLimit(int64_t bytes)
{
    mMemoryLimitMB = int32_t(std::clamp<int64_t>(bytes / 1048576, 0, INT32_MAX));
}

void BRDetailViewCache::setDocCtrlrLimit(int32_t count)
{
    Released released(loggingEnabled());
    std::unique_lock lock(mLock);
    mDocCtrlrLimit = std::max(count, 0);
    trimDocCtrlrsLocked(released);
}

// ---------------------------------------------------------------------------
// The clear timer

// The flag says what was asked last; the timer follows on the cache's
// thread. A start whose queued call arrives after a later cancel sees the
// flag cleared and leaves the timer stopped.
void BRDetailViewCache::startClearTimer()
{
    mClearOnTimeout = true;
    emit startClearTimerSignal();
}

void BRDetailViewCache::cancelClearTimer()
{
    mClearOnTimeout = false;
    emit cancelClearTimerSignal();
}

void BRDetailViewCache::onStartClearTimer()
{
    if (mClearOnTimeout.load())
        mClearTimer->start();
}

void BRDetailViewCache::onCancelClearTimer()
{
    mClearTimer->stop();
}

void BRDetailViewCache::onClearTimeout()
{
    if (mClearOnTimeout.load())
        clear();
}

// ---------------------------------------------------------------------------
// Texture pressure

int BRDetailViewCache::purgeDocCtrlrsForPressure()
{
    Released released(loggingEnabled());
    std::unique_lock lock(mLock);
    int count = 0;
    for (auto &[key, entry] : mEntries) {
        if (entry.purgeable && entry.docCtrlr) {
            giveBackDocCtrlrLocked(entry, key, kReasonPressure, released);
            ++count;
        }
    }
    return count;
}

void BRDetailViewCache::requestPressurePurge()
{
    if (QThread::currentThread() == thread()) {
        mPressurePurgePending = false;
        purgeDocCtrlrsForPressure();
    } else if (!mPressurePurgePending.exchange(true)) {
        emit requestPressurePurgeDocCtrlrsSignal();
    }
}

void BRDetailViewCache::onRequestPressurePurgeDocCtrlrs()
{
    if (mPressurePurgePending.exchange(false))
        purgeDocCtrlrsForPressure();
}
