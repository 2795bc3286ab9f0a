#include "rawengine/builder/ZNRawHRMap.h"

#include "rawengine/builder/ZNRawHalveImage.h"
#include "rawengine/core/ZNRawDebug.h"

#include <QtCore/QSemaphore>
#include <QtCore/QThreadPool>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kEps = 0.0001f;

template <typename T>
T *copyOf(const T *from, size_t count)
{
    if (!from)
        return nullptr;
    T *to = new T[count];
    std::memcpy(to, from, count * sizeof(T));
    return to;
}

enum class Mode { None, GreenRedBelowBlue, GreenBlueBelowRed, GreenBlue, RedGreen };

} // namespace

ZNRawHRMap::ZNRawHRMap(int threadCount) : mThreadCount(threadCount) {}

ZNRawHRMap::~ZNRawHRMap()
{
    freeAll();
}

void ZNRawHRMap::freeAll()
{
    delete[] mSource;
    delete[] mResult;
    delete[] mMinMap;
    mSource = nullptr;
    mResult = nullptr;
    mMinMap = nullptr;
}

bool ZNRawHRMap::setup(int width, int height, const uint16_t *source, int halvings)
{
    freeAll();
    mWidth = mHeight = mFullWidth = mFullHeight = 0;
    if (!source || width < 1 || height < 1)
        return false;
    mFullWidth = mWidth = width;
    mFullHeight = mHeight = height;
    mSource = copyOf(source, size_t(width) * size_t(height) * 3);
    for (int i = 0; i < halvings && mWidth >= 2 && mHeight >= 2; ++i) {
        znrawHalveImage16(mWidth, mHeight, mSource, 3);
        mWidth /= 2;
        mHeight /= 2;
    }
    mScale = float(mWidth) / float(mFullWidth);
    return true;
}

void ZNRawHRMap::setMaxLevel(int level)
{
    mMaxLevel = int(double(level) * 0.99);
}

bool ZNRawHRMap::buildMap2()
{
    if (!mSource || mWidth < 1 || mHeight < 1)
        return false;
    const size_t pixels = size_t(mWidth) * size_t(mHeight);
    delete[] mResult;
    mResult = new float[pixels * 3]();
    delete[] mMinMap;
    mMinMap = new uint16_t[pixels];
    for (size_t i = 0; i < pixels; ++i)
        mMinMap[i] = std::min({mSource[3 * i], mSource[3 * i + 1], mSource[3 * i + 2]});

    if (mThreadCount <= 1) {
        calcArea(0, mHeight);
    } else {
        const int tasks = mThreadCount;
        const int stepRows = mHeight / 16;
        QThreadPool *pool = QThreadPool::globalInstance();
        for (int step = 0; step < 16 && stepRows > 0; ++step) {
            const int first = step * stepRows;
            const int per = stepRows / tasks;
            QSemaphore done;
            int started = 0;
            for (int t = 0; t < tasks; ++t) {
                const int from = first + t * per;
                const int to = t == tasks - 1 ? first + stepRows : from + per;
                if (from >= to)
                    continue;
                // A pool with no free thread (the caller may be one of its
                // own threads) gets the band on the calling thread instead
                // of a queue it would wait on.
                if (pool->tryStart([this, from, to, &done] {
                        calcArea(from, to);
                        done.release();
                    }))
                    ++started;
                else
                    calcArea(from, to);
            }
            done.acquire(started);
        }
        calcArea(16 * stepRows, mHeight);
    }

    double sums[3] = {0, 0, 0};
    for (size_t i = 0; i < pixels; ++i) {
        if (mResult[3 * i] > 0)
            for (int c = 0; c < 3; ++c)
                sums[c] += mResult[3 * i + size_t(c)];
    }
    const double largest = std::max({sums[0], sums[1], sums[2]}) + kEps;
    znrawDebug() << "HRMAP Scale " << mMaxLevel << largest << largest / sums[0] << largest / sums[2];

    delete[] mMinMap;
    mMinMap = nullptr;
    delete[] mSource;
    mSource = nullptr;
    return true;
}

int ZNRawHRMap::calcAreaProc(void *map, int firstRow, int endRow)
{
    static_cast<ZNRawHRMap *>(map)->calcArea(firstRow, endRow);
    return 0;
}

void ZNRawHRMap::calcArea(int firstRow, int endRow)
{
    if (!mSource || !mResult || !mMinMap)
        return;
    const int W = mWidth, H = mHeight, L = mMaxLevel;
    const int R = int(250.0f * mScale);
    firstRow = std::max(firstRow, 0);
    endRow = std::min(endRow, H);
    for (int y = firstRow; y < endRow; ++y) {
        for (int x = 0; x < W; ++x) {
            const size_t at = size_t(y) * size_t(W) + size_t(x);
            const float r = mSource[3 * at], g = mSource[3 * at + 1], b = mSource[3 * at + 2];
            const float m = mMinMap[at];
            const bool cr = r >= L, cg = g >= L, cb = b >= L;
            Mode mode = Mode::None;
            float f = 0;
            if (cg && !cr && !cb) {
                if (r < b) {
                    mode = Mode::GreenRedBelowBlue;
                    f = r / (b + kEps);
                } else {
                    mode = Mode::GreenBlueBelowRed;
                    f = b / (r + kEps);
                }
            } else if (cg && cb && !cr) {
                mode = Mode::GreenBlue;
            } else if (cr && cg && !cb) {
                mode = Mode::RedGreen;
            }
            const float tol = 0.25f * f;
            double sr = r, sg = g, sb = b;
            int count = 1;
            if (mode != Mode::None) {
                const int y0 = std::max(y - R, 0), y1 = std::min(y + R, H - 1);
                const int x0 = std::max(x - R, 0), x1 = std::min(x + R, W - 1);
                for (int yy = y0; yy < y1; yy += 4) {
                    const uint16_t *row = mSource + size_t(yy) * size_t(W) * 3;
                    for (int xx = x0; xx < x1; xx += 4) {
                        const float r2 = row[3 * xx], g2 = row[3 * xx + 1], b2 = row[3 * xx + 2];
                        if (r2 >= L || g2 >= L || b2 >= L)
                            continue;
                        bool match = false;
                        switch (mode) {
                        case Mode::GreenRedBelowBlue:
                            match = r2 < b2 && std::abs(r2 / (b2 + kEps) - f) < tol;
                            break;
                        case Mode::GreenBlueBelowRed:
                            match = r2 >= b2 && std::abs(b2 / (r2 + kEps) - f) < tol;
                            break;
                        case Mode::GreenBlue:
                            match = r2 < g2 && r2 < b2;
                            break;
                        case Mode::RedGreen:
                            match = b2 < g2 && b2 < r2;
                            break;
                        case Mode::None:
                            break;
                        }
                        if (match) {
                            sr += r2;
                            sg += g2;
                            sb += b2;
                            ++count;
                        }
                    }
                }
            }
            const double mr = sr / count, mg = sg / count, mb = sb / count;
            const double k = m / (mg + kEps);
            float *out = mResult + 3 * at;
            out[0] = float((mr - mg) * k + m);
            out[1] = m;
            out[2] = float((mb - mg) * k + m);
        }
    }
}

bool ZNRawHRMap::lookup2(int x, int y, int, int, float &r, float &g, float &b) const
{
    if (!mResult || mWidth < 1 || mHeight < 1) {
        r = g = b = 0;
        return false;
    }
    const float u = std::max(0.0f, float(x) * mScale);
    const float v = std::max(0.0f, float(y) * mScale);
    const int x0 = std::min(int(u), mWidth - 1);
    const int y0 = std::min(int(v), mHeight - 1);
    const int x1 = std::min(x0 + 1, mWidth - 1);
    const int y1 = std::min(y0 + 1, mHeight - 1);
    const float fx = std::clamp(u - float(x0), 0.0f, 1.0f);
    const float fy = std::clamp(v - float(y0), 0.0f, 1.0f);
    const auto px = [this](int xx, int yy) { return mResult + 3 * (size_t(yy) * size_t(mWidth) + size_t(xx)); };
    const float *p00 = px(x0, y0), *p10 = px(x1, y0), *p01 = px(x0, y1), *p11 = px(x1, y1);
    float out[3];
    for (int c = 0; c < 3; ++c) {
        const float top = p00[c] + (p10[c] - p00[c]) * fx;
        const float bottom = p01[c] + (p11[c] - p01[c]) * fx;
        out[c] = top + (bottom - top) * fy + kEps;
    }
    r = out[0];
    g = out[1];
    b = out[2];
    return true;
}

void ZNRawHRMap::deepCopy(const ZNRawHRMap *other)
{
    if (!other || other == this)
        return;
    freeAll();
    mMaxLevel = other->mMaxLevel;
    mWidth = other->mWidth;
    mHeight = other->mHeight;
    mFullWidth = other->mFullWidth;
    mFullHeight = other->mFullHeight;
    mThreadCount = other->mThreadCount;
    mScale = other->mScale;
    const size_t pixels = size_t(std::max(mWidth, 0)) * size_t(std::max(mHeight, 0));
    mResult = copyOf(other->mResult, pixels * 3);
    mMinMap = copyOf(other->mMinMap, pixels);
    mSource = copyOf(other->mSource, pixels * 3);
}
