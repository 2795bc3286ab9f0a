// The shared tile cache: hits for unchanged graphs, misses after edits, the
// budget, and dropping one consumer's tiles.

#include "ZNCoreImageTestSupport.h"

#include "platform/qtcore/ZNConfig.h"
#include "platform/qtcore/services/render/ZNCoreStackMips.h"
#include "platform/qtcore/services/render/ZNCoreStackModel.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

const QString kTransform = QString::fromLatin1(PCModel::kItemTransform);
constexpr qint64 kTileBytes = 512ll * 512 * 16;

class ZNCoreTileCache : public testing::Test
{
protected:
    void SetUp() override
    {
        ZNCoreStackModel::invalidateAll();
        ZNCoreStackModel::setCacheBudget(0);
        mBase = largeTestImage(1100, 700);  // 3 x 2 tiles
        mMips = ZNRef<ZNCoreStackMips>(new ZNCoreStackMips(mBase.get()));
    }
    void TearDown() override
    {
        ZNCoreStackModel::setCacheBudget(0);
        ZNCoreStackModel::invalidateAll();
    }

    // The graph a view would build now: a source over the mips' level and
    // a transform, both made afresh.
    ZNRef<ZNCoreImage> graph(double rotate, double mag = 1.0) const
    {
        ZNImageRef level = nullptr;
        mMips->imageForMag(QStringLiteral("view"), mag, &level);
        OwnedImage owned(level);
        auto source = sourceNode(level);
        return filterNode(kTransform, {{"Rotate", rotate}}, {source.get()});
    }
    static ZNCoreRenderOptions cached(const QString &id)
    {
        ZNCoreRenderOptions options;
        options.renderID = id;
        return options;
    }

    OwnedImage mBase;
    ZNRef<ZNCoreStackMips> mMips;
};

} // namespace

TEST_F(ZNCoreTileCache, AnUnchangedGraphHitsAndAnEditMisses)
{
    const quint64 hits0 = ZNCoreStackModel::cacheHits(), misses0 = ZNCoreStackModel::cacheMisses();
    cv::Mat first;
    {
        auto g = graph(4.0);
        first = renderAll(g.get(), cached(QStringLiteral("view")));
    }
    EXPECT_EQ(ZNCoreStackModel::cacheHits() - hits0, 0u);
    EXPECT_EQ(ZNCoreStackModel::cacheMisses() - misses0, 6u);
    EXPECT_EQ(ZNCoreStackModel::cacheBytes(), 1100ll * 700 * 16) << "whole tiles within the extent";

    // The same stack rebuilt after the first graph is gone: all hits.
    auto again = graph(4.0);
    const cv::Mat second = renderAll(again.get(), cached(QStringLiteral("view")));
    EXPECT_EQ(ZNCoreStackModel::cacheHits() - hits0, 6u);
    EXPECT_EQ(ZNCoreStackModel::cacheMisses() - misses0, 6u);
    EXPECT_EQ(maxAbsDiff(first, second), 0.0);
    // A part of it reads the same tiles.
    const cv::Mat part = renderMat(again.get(), ZNRectMake(500, 100, 100, 500), cached(QStringLiteral("view")));
    EXPECT_EQ(maxAbsDiff(part, first(cv::Rect(500, 100, 100, 500))), 0.0);

    // A parameter change or another scale misses.
    const quint64 hits1 = ZNCoreStackModel::cacheHits();
    renderAll(graph(5.0).get(), cached(QStringLiteral("view")));
    ZNCoreRenderOptions scaled = cached(QStringLiteral("view"));
    scaled.scale = 0.5;
    renderAll(again.get(), scaled);
    EXPECT_EQ(ZNCoreStackModel::cacheHits(), hits1);

    // Uncached renders neither read nor fill the cache.
    const qint64 bytes = ZNCoreStackModel::cacheBytes();
    const quint64 hits2 = ZNCoreStackModel::cacheHits(), misses2 = ZNCoreStackModel::cacheMisses();
    const cv::Mat plain = renderAll(graph(6.0).get(), uncached());
    EXPECT_EQ(ZNCoreStackModel::cacheBytes(), bytes);
    EXPECT_EQ(ZNCoreStackModel::cacheHits(), hits2);
    EXPECT_EQ(ZNCoreStackModel::cacheMisses(), misses2);
    EXPECT_EQ(maxAbsDiff(renderAll(graph(6.0).get(), cached(QStringLiteral("x"))), plain), 0.0)
        << "cached and uncached renders give the same pixels";
}

TEST_F(ZNCoreTileCache, TheBudgetIsNeverExceeded)
{
    struct Case {
        qint64 budget;
        qint64 atMost;
    };
    // Half a tile keeps only the small tiles at the extent's edges.
    for (const Case c : {Case{3 * kTileBytes + 100, 3 * kTileBytes + 100}, Case{kTileBytes / 2, kTileBytes / 2}}) {
        SCOPED_TRACE(c.budget);
        ZNCoreStackModel::invalidateAll();
        ZNCoreStackModel::setCacheBudget(c.budget);
        EXPECT_EQ(ZNCoreStackModel::cacheBudget(), c.budget);
        for (double r : {1.0, 2.0, 3.0})
            renderAll(graph(r).get(), cached(QStringLiteral("view")));
        EXPECT_LE(ZNCoreStackModel::cacheBytes(), c.atMost);
        EXPECT_GT(ZNCoreStackModel::cacheBytes(), 0);
    }
    // Lowering the budget pushes tiles out at once.
    ZNCoreStackModel::setCacheBudget(kTileBytes + 1);
    EXPECT_LE(ZNCoreStackModel::cacheBytes(), kTileBytes + 1);

    // Without a budget of its own the cache follows the configuration.
    ZNCoreStackModel::setCacheBudget(0);
    ZNConfig *config = ZNConfig::sharedInstance();
    const int saved = config->valueInt(QStringLiteral("render"), QStringLiteral("tile_cache_mb"), 1024);
    config->setValueInt(QStringLiteral("render"), QStringLiteral("tile_cache_mb"), 3);
    EXPECT_EQ(ZNCoreStackModel::cacheBudget(), 3ll * 1024 * 1024);
    config->setValueInt(QStringLiteral("render"), QStringLiteral("tile_cache_mb"), saved);
    EXPECT_EQ(ZNCoreStackModel::cacheBudget(), qint64(saved) * 1024 * 1024);
}

TEST_F(ZNCoreTileCache, InvalidatingARenderIDDropsOnlyItsTiles)
{
    auto a = graph(1.0);
    auto b = graph(2.0);
    renderAll(a.get(), cached(QStringLiteral("A")));
    renderAll(b.get(), cached(QStringLiteral("B")));
    const qint64 both = ZNCoreStackModel::cacheBytes();
    ZNCoreStackModel::invalidateRenderID(QStringLiteral("A"));
    EXPECT_EQ(ZNCoreStackModel::cacheBytes(), both / 2);

    const quint64 hits = ZNCoreStackModel::cacheHits(), misses = ZNCoreStackModel::cacheMisses();
    renderAll(b.get(), cached(QStringLiteral("B")));
    EXPECT_EQ(ZNCoreStackModel::cacheHits() - hits, 6u);
    renderAll(a.get(), cached(QStringLiteral("A")));
    EXPECT_EQ(ZNCoreStackModel::cacheMisses() - misses, 6u);

    ZNCoreStackModel::invalidateAll();
    EXPECT_EQ(ZNCoreStackModel::cacheBytes(), 0);
}

TEST_F(ZNCoreTileCache, RendersOnSeveralThreadsShareTheCache)
{
    auto g = graph(9.0);
    const cv::Mat expected = renderAll(g.get());
    cv::Mat results[3];
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] { results[t] = renderAll(g.get(), cached(QStringLiteral("view"))); });
    for (auto &t : threads)
        t.join();
    for (const cv::Mat &m : results)
        EXPECT_EQ(maxAbsDiff(m, expected), 0.0);
    EXPECT_LE(ZNCoreStackModel::cacheBytes(), 1100ll * 700 * 16);
}
