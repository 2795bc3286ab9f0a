#pragma once

// The highlight-recovery map: for every pixel of a reduced copy of a 16-bit
// linear RGB image, a colour whose channel ratios are the pixel's own where
// nothing clips and, where a channel clips, the mean ratios of similar
// unclipped pixels nearby, all scaled to the pixel's smallest channel.
// Renderers sample it with lookup2 to rebuild clipped channels.
//
// Use: setup (copies and reduces the source), setMaxLevel, buildMap2 (which
// frees the reduced copy, so each build needs a new setup), then lookup2
// from any number of threads. A map shared between builders is never
// rebuilt in place; the owner deep-copies it first.

#include "rawengine/core/RawkitExport.h"

#include <cstdint>

class RAWKIT_EXPORT ZNRawHRMap
{
public:
    explicit ZNRawHRMap(int threadCount);
    ~ZNRawHRMap();
    ZNRawHRMap(const ZNRawHRMap &) = delete;
    ZNRawHRMap &operator=(const ZNRawHRMap &) = delete;

    // Copies width x height RGB triples of source, then halves the copy
    // `halvings` times (never below 1 x 1); scale = reduced / full width.
    // False (map left empty) for a null source or a size below 1.
    bool setup(int width, int height, const uint16_t *source, int halvings);
    // Channels at or above level x 0.99 (truncated) count as clipped.
    void setMaxLevel(int level);
    int maxLevel() const { return mMaxLevel; }
    int width() const { return mWidth; }
    int height() const { return mHeight; }
    int fullWidth() const { return mFullWidth; }
    int fullHeight() const { return mFullHeight; }
    float scale() const { return mScale; }
    int threadCount() const { return mThreadCount; }
    void setThreadCount(int count) { mThreadCount = count; }
    void setScale(float scale) { mScale = scale; }

    // Builds the map from the copy made by setup, then frees the copy.
    // False when there is no copy.
    bool buildMap2();
    void calcArea(int firstRow, int endRow);
    static int calcAreaProc(void *map, int firstRow, int endRow);

    // The map at proxy position (x, y) x scale, bilinear, the edge pixels
    // repeated; 0.0001 is added to each value. The two middle arguments are
    // unused. False (all three 0) before a build.
    bool lookup2(int x, int y, int, int, float &r, float &g, float &b) const;

    // Every member of other, with private copies of the buffers it holds.
    void deepCopy(const ZNRawHRMap *other);

    // The built map, W x H RGB triples (null before a build).
    const float *result() const { return mResult; }
    bool hasSource() const { return mSource != nullptr; }
    bool hasMinimumMap() const { return mMinMap != nullptr; }

private:
    void freeAll();

    int mMaxLevel = 0;
    int mWidth = 0, mHeight = 0;
    int mFullWidth = 0, mFullHeight = 0;
    uint16_t *mSource = nullptr;
    float *mResult = nullptr;
    uint16_t *mMinMap = nullptr;
    int mThreadCount = 1;
    float mScale = 1.0f;
};
