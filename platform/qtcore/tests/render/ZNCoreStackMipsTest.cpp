// Mip levels: the base at 1, OpenCV's resampling elsewhere, and the change
// flag every render id gets.

#include "ZNCoreImageTestSupport.h"

#include "platform/qtcore/services/render/ZNCoreStackMips.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

cv::Mat view16(ZNImageRef image)
{
    const ZNRect b = ZNImageGetBounds(image);
    cv::Mat v(b.height, b.width, CV_MAKETYPE(CV_16U, ZNImageGetNumPlanes(image)), ZNImageLockBuffer(image),
              size_t(ZNImageGetRowBytes(image)));
    cv::Mat copy = v.clone();
    ZNImageUnlockBuffer(image);
    return copy;
}

OwnedImage level(ZNCoreStackMips &mips, const QString &id, double mag, bool *changed = nullptr, int *rc = nullptr)
{
    ZNImageRef image = nullptr;
    const int result = mips.imageForMag(id, mag, &image, changed);
    if (rc)
        *rc = result;
    return OwnedImage(image);
}

// Counts the levels it is asked to make.
class CountingMips : public ZNCoreStackMips
{
public:
    using ZNCoreStackMips::ZNCoreStackMips;
    std::atomic<int> made{0};

protected:
    int createNewEntry(double mag, ZNImageRef *outImage) override
    {
        ++made;
        return ZNCoreStackMips::createNewEntry(mag, outImage);
    }
};

} // namespace

TEST(ZNCoreStackMips, LevelsAreTheBaseAtOneAndOpenCVResamplingElsewhere)
{
    OwnedImage base = photoOrPattern();
    const ZNRect b = ZNImageGetBounds(base.get());
    ZNRef<ZNCoreStackMips> mips(new ZNCoreStackMips(base.get()));
    EXPECT_TRUE(mips->hasPixels());
    EXPECT_EQ(mips->baseRect(), b);

    OwnedImage one = level(*mips, QStringLiteral("v"), 1.0);
    EXPECT_EQ(one.get(), base.get()) << "mag 1 is the base itself";
    OwnedImage nearlyOne = level(*mips, QStringLiteral("v"), 1.0 + 0.1 / b.width);
    EXPECT_EQ(nearlyOne.get(), base.get()) << "a mag that rounds to the base's size";

    struct Case {
        double mag;
        int interpolation;
    };
    for (const Case c : {Case{0.25, cv::INTER_AREA}, Case{0.37, cv::INTER_AREA}, Case{2.0, cv::INTER_LINEAR}}) {
        SCOPED_TRACE(c.mag);
        OwnedImage l = level(*mips, QStringLiteral("v"), c.mag);
        ASSERT_TRUE(l);
        const ZNRect lb = ZNImageGetBounds(l.get());
        EXPECT_EQ(lb.width, int(std::lround(b.width * c.mag)));
        EXPECT_EQ(lb.height, int(std::lround(b.height * c.mag)));
        EXPECT_EQ(ZNImageGetDepth(l.get()), 16);
        cv::Mat expected;
        cv::resize(view16(base.get()), expected, cv::Size(lb.width, lb.height), 0, 0, c.interpolation);
        EXPECT_EQ(cv::norm(view16(l.get()), expected, cv::NORM_INF), 0.0);
    }
    // A tiny mag still gives one pixel.
    OwnedImage tiny = level(*mips, QStringLiteral("v"), 1e-6);
    EXPECT_EQ(ZNImageGetWidth(tiny.get()), 1);

    // Errors.
    int rc = 0;
    EXPECT_FALSE(level(*mips, QStringLiteral("v"), 0.0, nullptr, &rc));
    EXPECT_EQ(rc, 1005);
    EXPECT_EQ(mips->imageForMag(QStringLiteral("v"), 0.5, nullptr), 1026);
    ZNRef<ZNCoreStackMips> empty(new ZNCoreStackMips());
    EXPECT_FALSE(empty->hasPixels());
    EXPECT_FALSE(level(*empty, QStringLiteral("v"), 0.5, nullptr, &rc));
    EXPECT_EQ(rc, 1005);
}

TEST(ZNCoreStackMips, LevelsAreKeptAndMadeOnce)
{
    OwnedImage base = makePattern16(200, 100);
    ZNRef<CountingMips> mips(new CountingMips(base.get()));
    OwnedImage a = level(*mips, QStringLiteral("v"), 0.5);
    OwnedImage b = level(*mips, QStringLiteral("w"), 0.5);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(mips->made.load(), 1);
    // Graphs built from the same level at different times are the same
    // source (their cached tiles stay valid).
    const quint64 hash = sourceNode(a.get())->hash();
    EXPECT_EQ(sourceNode(level(*mips, QStringLiteral("v"), 0.5).get())->hash(), hash);
    // Levels held by a graph survive the mips moving on.
    mips->reload(makePattern16(50, 50).get());
    EXPECT_EQ(ZNImageGetWidth(a.get()), 100);
}

TEST(ZNCoreStackMips, EachRenderIDLearnsWhenItsPixelsChange)
{
    OwnedImage base = makePattern16(64, 48);
    ZNRef<ZNCoreStackMips> mips(new ZNCoreStackMips(base.get()));
    struct Step {
        const char *what;
        const char *id;
        double mag;
        bool changed;
    };
    const Step steps[] = {
        {"first request", "view", 0.5, true},  {"same again", "view", 0.5, false},
        {"another id", "nav", 0.5, true},      {"other level", "view", 0.25, true},
        {"back", "view", 0.5, true},           {"base", "view", 1.0, true},
        {"base again", "view", 1.0, false},    {"the other id unchanged", "nav", 0.5, false},
    };
    for (const Step &s : steps) {
        bool changed = !s.changed;
        level(*mips, QLatin1String(s.id), s.mag, &changed);
        EXPECT_EQ(changed, s.changed) << s.what;
    }

    // New pixels: every id sees a change, once.
    mips->reload(makePattern16(64, 48).get());
    for (const char *id : {"view", "nav"}) {
        bool changed = false;
        level(*mips, QLatin1String(id), 0.5, &changed);
        EXPECT_TRUE(changed) << id;
        level(*mips, QLatin1String(id), 0.5, &changed);
        EXPECT_FALSE(changed) << id;
    }
}

TEST(ZNCoreStackMips, RotateTurnsTheBaseByQuarterTurns)
{
    OwnedImage base = makePattern16(6, 4);
    const cv::Mat original = view16(base.get());
    ZNRef<ZNCoreStackMips> mips(new ZNCoreStackMips(base.get()));
    EXPECT_EQ(mips->rotate(0), 0);
    EXPECT_EQ(mips->baseImage(), base.get());

    bool changed = false;
    level(*mips, QStringLiteral("v"), 1.0, &changed);
    struct Case {
        int turns;
        int code;  // OpenCV's rotation of the original, -1 none
    };
    // Turns add up: after 1, 2 (total 3), -3 (total 0) and 5 (total 1).
    for (const Case c : {Case{1, cv::ROTATE_90_CLOCKWISE}, Case{2, cv::ROTATE_90_COUNTERCLOCKWISE}, Case{-3, -1},
                         Case{5, cv::ROTATE_90_CLOCKWISE}}) {
        SCOPED_TRACE(c.turns);
        ASSERT_EQ(mips->rotate(c.turns), 0);
        cv::Mat expected = original;
        if (c.code >= 0)
            cv::rotate(original, expected, c.code);
        EXPECT_EQ(mips->baseRect(), ZNRectMake(0, 0, expected.cols, expected.rows));
        OwnedImage now = level(*mips, QStringLiteral("v"), 1.0, &changed);
        EXPECT_TRUE(changed);
        EXPECT_EQ(cv::norm(view16(now.get()), expected, cv::NORM_INF), 0.0);
    }
    ZNRef<ZNCoreStackMips> empty(new ZNCoreStackMips());
    EXPECT_EQ(empty->rotate(1), 1005);
}

TEST(ZNCoreStackMips, RenderThreadsAskWhileTheBaseIsReplaced)
{
    OwnedImage base = makePattern16(300, 200);
    ZNRef<ZNCoreStackMips> mips(new ZNCoreStackMips(base.get()));
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 2; ++t) {
        readers.emplace_back([&, t] {
            const double mags[] = {0.5, 0.25, 1.0, 0.75};
            for (int i = 0; !done.load() || i < 20; ++i) {
                ZNImageRef image = nullptr;
                if (mips->imageForMag(QStringLiteral("r%1").arg(t), mags[i % 4], &image) != 0 || !image)
                    ++failures;
                ZNImageRelease(image);
                if (i > 400)
                    break;
            }
        });
    }
    for (int i = 0; i < 20; ++i) {
        mips->reload(makePattern16(300 + i, 200).get());
        if (i % 5 == 0)
            mips->rotate(1);
    }
    done.store(true);
    for (auto &t : readers)
        t.join();
    EXPECT_EQ(failures.load(), 0);
}
