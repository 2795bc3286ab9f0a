// The tile cache and the stack model's static face over it.

#include "platform/qtcore/services/render/ZNCoreTileCache.h"

#include "platform/qtcore/ZNConfig.h"
#include "platform/qtcore/services/render/ZNCoreStackModel.h"

#include <atomic>
#include <cstring>
#include <list>
#include <mutex>
#include <unordered_map>

namespace {

constexpr int kDefaultBudgetMB = 1024;

struct KeyHash {
    size_t operator()(const ZNCoreTileCache::Key &k) const
    {
        quint64 h = k.hash;
        auto mix = [&h](quint64 v) {
            h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        };
        quint64 scaleBits;
        static_assert(sizeof scaleBits == sizeof k.scale);
        std::memcpy(&scaleBits, &k.scale, sizeof scaleBits);
        mix(scaleBits);
        mix(quint64(quint32(k.rect.x)) << 32 | quint32(k.rect.y));
        mix(quint64(quint32(k.rect.width)) << 32 | quint32(k.rect.height));
        return size_t(h);
    }
};

struct Entry {
    ZNCoreTileCache::Key key;
    ZNCoreTileCache::Tile tile;
    QString tag;
    qint64 bytes = 0;
};

struct Cache {
    std::mutex mutex;
    std::list<Entry> lru;  // most recently used first
    std::unordered_map<ZNCoreTileCache::Key, std::list<Entry>::iterator, KeyHash> index;
    qint64 bytes = 0;
    qint64 budgetOverride = 0;
    std::atomic<quint64> hits{0};
    std::atomic<quint64> misses{0};

    // Under the lock.
    void erase(std::list<Entry>::iterator it)
    {
        bytes -= it->bytes;
        index.erase(it->key);
        lru.erase(it);
    }
    void trimTo(qint64 budget)
    {
        while (bytes > budget && !lru.empty())
            erase(std::prev(lru.end()));
    }
};

Cache &cache()
{
    static Cache c;
    return c;
}

qint64 configuredBudget()
{
    const qint64 mb = ZNConfig::sharedInstance()->valueInt(QStringLiteral("render"), QStringLiteral("tile_cache_mb"),
                                                           kDefaultBudgetMB);
    return (mb > 0 ? mb : kDefaultBudgetMB) * 1024 * 1024;
}

// The budget without the cache's lock (the configuration has its own).
qint64 currentBudget()
{
    Cache &c = cache();
    qint64 override;
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        override = c.budgetOverride;
    }
    return override > 0 ? override : configuredBudget();
}

} // namespace

bool ZNCoreTileCache::lookup(const Key &key, Tile *outTile)
{
    Cache &c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    auto it = c.index.find(key);
    if (it == c.index.end()) {
        c.misses.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    c.lru.splice(c.lru.begin(), c.lru, it->second);
    *outTile = it->second->tile;
    c.hits.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void ZNCoreTileCache::insert(const Key &key, const Tile &tile, const QString &tag)
{
    if (!tile)
        return;
    const qint64 budget = currentBudget();
    const qint64 size = qint64(tile->total() * tile->elemSize());
    Cache &c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (auto it = c.index.find(key); it != c.index.end())
        c.erase(it->second);
    if (size > budget) {
        c.trimTo(budget);
        return;
    }
    c.trimTo(budget - size);
    c.lru.push_front(Entry{key, tile, tag, size});
    c.index.emplace(key, c.lru.begin());
    c.bytes += size;
}

void ZNCoreTileCache::invalidateTag(const QString &tag)
{
    Cache &c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    for (auto it = c.lru.begin(); it != c.lru.end();) {
        auto next = std::next(it);
        if (it->tag == tag)
            c.erase(it);
        it = next;
    }
}

void ZNCoreTileCache::clear()
{
    Cache &c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.index.clear();
    c.lru.clear();
    c.bytes = 0;
}

qint64 ZNCoreTileCache::bytes()
{
    Cache &c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.bytes;
}

qint64 ZNCoreTileCache::budget() { return currentBudget(); }

void ZNCoreTileCache::setBudget(qint64 bytes)
{
    Cache &c = cache();
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        c.budgetOverride = bytes > 0 ? bytes : 0;
    }
    const qint64 budget = currentBudget();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.trimTo(budget);
}

quint64 ZNCoreTileCache::hits() { return cache().hits.load(std::memory_order_relaxed); }
quint64 ZNCoreTileCache::misses() { return cache().misses.load(std::memory_order_relaxed); }

// --- ZNCoreStackModel ----------------------------------------------------------

void ZNCoreStackModel::invalidateRenderID(const QString &renderID) { ZNCoreTileCache::invalidateTag(renderID); }
void ZNCoreStackModel::invalidateAll() { ZNCoreTileCache::clear(); }
qint64 ZNCoreStackModel::cacheBytes() { return ZNCoreTileCache::bytes(); }
qint64 ZNCoreStackModel::cacheBudget() { return ZNCoreTileCache::budget(); }
void ZNCoreStackModel::setCacheBudget(qint64 bytes) { ZNCoreTileCache::setBudget(bytes); }
quint64 ZNCoreStackModel::cacheHits() { return ZNCoreTileCache::hits(); }
quint64 ZNCoreStackModel::cacheMisses() { return ZNCoreTileCache::misses(); }
