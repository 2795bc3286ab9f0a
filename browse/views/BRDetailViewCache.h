#pragma once

// The program's cache of loaded documents and document controllers, one
// entry per photo, shared by the detail and compare views, the loupe, print
// and the editor, so that a photo already loaded for one of them is shown
// again without loading it anew.
//
// Memory is bounded by an estimate, not a measurement: every entry weighs
// 500 units (MB) when it holds a full-size rendering, 300 otherwise, and a
// store evicts the oldest entries until the total fits the budget again;
// the photo just stored is never evicted, even when it alone is too big.
// The number of live document controllers is bounded separately: the
// oldest purgeable ones are given back (their entries and documents stay).
// Controllers of purgeable entries are also given back when the graphics
// memory manager runs short of texture memory, and `clear` empties the
// purgeable entries, either when asked or when the clear timer fires.
//
// Documents are retained and controllers referenced while cached; lookups
// hand out one reference of each to the caller. Any thread may call any
// operation: lookups run in parallel, changes one at a time. The timer and
// the queued slots live on the thread that made the cache (the GUI thread
// for the shared one). The cache's lock is innermost: no other lock is
// taken while it is held, so documents and controllers are released, their
// textures purged and log lines written after it is let go.
//
// Log lines are written only with the advanced option
// "log_detail_view_cache" of "process_module" on.
//
// The cache is reference counted: holders of a private instance call
// AddRef and Release; the shared instance lives until the process ends.

#include "platform/qtcore/services/ZNGPUMemoryMgr.h"
#include "platform/core/CBaseCore.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <QtCore/QObject>

#include <atomic>
#include <cstdint>
#include <map>
#include <shared_mutex>

class QTimer;
class ZNCoreStackDocCtrlr;
struct ZNDoc;
typedef ZNDoc *ZNDocRef;

class BRDetailViewCache : public QObject, public CBaseCore, public ZNGPUTexturePressureClient
{
    Q_OBJECT
public:
    // Kinds of contents, numbered as the detail and compare views number
    // theirs; the cache itself only tells actual pixels from the rest.
    enum EntryType : int32_t {
        kNone = 0,
        kThumbnail = 1,
        kEmbeddedJpeg = 2,
        kRawProxy = 3,
        kDownsizedComposite = 4,
        kActualPixels = 5,
    };
    static constexpr int32_t kFullSizeUnits = 500;
    static constexpr int32_t kOtherUnits = 300;
    static constexpr int kClearTimeoutMs = 15000;
    static constexpr int32_t kDefaultDocCtrlrLimit = 2;

    // Made on first use (start-up makes the first call, on the GUI thread).
    static BRDetailViewCache *sharedInstance();

    // A private cache (a compare view that does not share), empty, with a
    // budget of 0 MB until setMemoryLimit. Made on the thread that will run
    // its timer; given back with Release.
    BRDetailViewCache();
    ~BRDetailViewCache() override;

    // Stores the contents under the key, replacing what was there, and
    // makes the entry the newest; then evicts to the budget. Nothing is
    // stored without a document or a controller, but the cache is still
    // brought within its budget. The purgeable mark of an existing entry is
    // kept; a new entry starts purgeable.
    void addContents(const ZNExploreKey &key, ZNDocRef document, bool settingsBurned, int32_t type, int32_t serial,
                     ZNCoreStackDocCtrlr *docCtrlr, bool fullSize, bool inDisplayProfile, int32_t userValue,
                     int32_t state);
    // addContents with type 5 and full size for actual pixels, else type 0.
    void addDocument(const ZNExploreKey &key, ZNDocRef document, bool settingsBurned, int32_t serial,
                     ZNCoreStackDocCtrlr *docCtrlr, bool actualPixels, int32_t userValue, int32_t state);

    // Lookups. settingsBurned, userValue, isActualPixels are cleared first;
    // document, serial and docCtrlr are written only on a hit, with one
    // reference each for the caller (null when the entry has none). Return
    // whether the key is cached.
    bool findContents(const ZNExploreKey &key, ZNDocRef &document, bool &settingsBurned, int32_t &serial,
                      ZNCoreStackDocCtrlr *&docCtrlr, bool &isActualPixels, int32_t &userValue) const;
    // The same with the type and the display-profile flag (both written
    // only on a hit).
    bool findContentsWithState(const ZNExploreKey &key, ZNDocRef &document, bool &settingsBurned, int32_t &serial,
                               ZNCoreStackDocCtrlr *&docCtrlr, int32_t &type, bool &inDisplayProfile,
                               int32_t &userValue) const;
    bool contains(const ZNExploreKey &key) const;
    // type is 0 on a miss.
    bool entryType(const ZNExploreKey &key, int32_t &type) const;
    bool containsActualPixels(const ZNExploreKey &key, bool &isActualPixels) const;
    bool contentFlags(const ZNExploreKey &key, bool &settingsBurned, bool &fullSize) const;
    // The caller's tag of the entry, 0 on a miss.
    int32_t entryState(const ZNExploreKey &key) const;
    // Clears the tag when it equals state; whether it did.
    bool resetStateIfEqual(const ZNExploreKey &key, int32_t state);

    // Marks the entry purgeable or kept, creating an empty one when the key
    // is not cached.
    void storePurgeable(const ZNExploreKey &key, bool purgeable);
    // Gives back only the entry's controller; entry and document stay.
    void evict(const ZNExploreKey &key);
    void remove(const ZNExploreKey &key);
    // Empties every purgeable entry; kept entries stay with their contents.
    void clear();

    // Any thread: the clear runs 15 s after the last start unless a cancel
    // came since. The timer itself is started and stopped on the cache's
    // thread.
    void startClearTimer();
    void cancelClearTimer();

    // The budget, given in bytes and kept in whole megabytes; it applies
    // from the next store on.
    void setMemoryLimit(int64_t bytes);
    int32_t memoryLimitMB() const { return mMemoryLimitMB.load(); }
    // How many controllers may stay live; negative counts as 0. Applies at
    // once.
    void setDocCtrlrLimit(int32_t count);
    int32_t docCtrlrLimit() const { return mDocCtrlrLimit.load(); }

    // What the cache holds by its own accounting: entries, live controllers
    // and the units (MB) the budget weighs the entries at.
    struct Usage {
        int32_t entries = 0;
        int32_t docCtrlrs = 0;
        int64_t units = 0;
    };
    Usage usage() const;

    // Texture pressure.
    bool hasPurgeableDocCtrlrs() const { return mPurgeableCount.load() > 0; }
    // Gives back every purgeable entry's controller; how many.
    int purgeDocCtrlrsForPressure();
    // Purges at once on the cache's thread; from another thread the purge
    // is queued to it, once however often it is asked before it runs.
    void requestPressurePurge();

    int texturePressurePriority() const override { return 100; }
    const char *texturePressureClientName() const override { return "BRDetailViewCache"; }
    bool canPurgeForTexturePressure() const override { return hasPurgeableDocCtrlrs(); }
    size_t purgeForTexturePressure(size_t) override { return size_t(purgeDocCtrlrsForPressure()); }

signals:
    void scheduleReduce(ZNExploreKey inPhotoKey);
    void startClearTimerSignal();
    void cancelClearTimerSignal();
    void requestPressurePurgeDocCtrlrsSignal();

private slots:
    void onScheduleReduce(ZNExploreKey inPhotoKey);
    void onStartClearTimer();
    void onCancelClearTimer();
    void onRequestPressurePurgeDocCtrlrs();
    void onClearTimeout();

private:
    struct Entry {
        int32_t sequence = 0;
        ZNDocRef document = nullptr;
        ZNCoreStackDocCtrlr *docCtrlr = nullptr;
        bool fullSize = false;
        bool settingsBurned = false;
        int32_t type = 0;
        bool inDisplayProfile = false;
        bool purgeable = true;
        int32_t serial = 0;
        int64_t storedAt = 0;
        int32_t userValue = 0;
        int32_t state = 0;
    };
    using Entries = std::map<ZNExploreKey, Entry>;
    class Released;

    void reduce(const ZNExploreKey &currentKey);
    // With the lock held exclusively; what they let go of goes to released.
    void giveBackDocCtrlrLocked(Entry &entry, const ZNExploreKey &key, const char *reason, Released &released);
    void removeEntryLocked(Entries::iterator it, const char *reason, Released &released);
    void trimDocCtrlrsLocked(Released &released);
    static bool loggingEnabled();

    mutable std::shared_mutex mLock;
    Entries mEntries;
    QTimer *mClearTimer = nullptr;
    std::atomic<bool> mClearOnTimeout{true};
    std::atomic<int32_t> mMemoryLimitMB{0};
    std::atomic<int32_t> mDocCtrlrLimit{kDefaultDocCtrlrLimit};  // written under the lock
    std::atomic<int32_t> mStoreCounter{0};
    std::atomic<int32_t> mPurgeableCount{0};
    std::atomic<bool> mPressurePurgePending{false};
};
