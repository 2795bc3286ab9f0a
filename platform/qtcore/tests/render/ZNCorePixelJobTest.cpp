// Pixel jobs: the output's depth, transparency, origin and colour profile,
// progress and cancel, and the errors a job keeps.

#include "ZNCorePixelTestSupport.h"

#include "platform/core/ZNColorProfile.h"
#include "platform/core/ZNProgress.h"
#include "platform/corefoundation/CFData.h"
#include "platform/qtcore/services/ZNCorePixelCreator.h"
#include "platform/qtcore/services/ZNCorePixelJob.h"
#include "platform/qtcore/services/render/ZNCoreFilter.h"

#include <gtest/gtest.h>

#include <lcms2.h>

#include <atomic>
#include <limits>
#include <vector>

namespace {

struct ProfileReleaser {
    void operator()(ZNColorProfileRef profile) const { ZNColorProfileRelease(profile); }
};
using OwnedProfile = std::unique_ptr<ZNColorProfile, ProfileReleaser>;

OwnedProfile standardProfile(uint32_t code)
{
    return OwnedProfile(ZNColorProfileCreateStandard(code));
}

struct ProgressReleaser {
    void operator()(ZNProgressRef progress) const { ZNProgressRelease(progress); }
};
using OwnedProgress = std::unique_ptr<__ZNProgress, ProgressReleaser>;

ZNRef<ZNCorePixelJob> newJob(ZNCoreImage *image)
{
    return ZNRef<ZNCorePixelJob>(ZNCorePixelJob::create(image, 1));
}

// A filter whose output covers nothing.
class EmptyFilter : public ZNCoreFilter
{
public:
    EmptyFilter() : ZNCoreFilter(QStringLiteral("TestEmptyFilter")) {}
    ZNRect outputExtent() const override { return ZNRect{}; }
    bool isIdentity() const override { return false; }
    ZNCoreFilter *copy() const override
    {
        auto *filter = new EmptyFilter;
        filter->copyStateFrom(*this);
        return filter;
    }
};

TEST(ZNCorePixelJob, OutputFollowsDepthTransparencyRectAndOrigin)
{
    const OwnedImage base = makePattern16(40, 30, true);
    const ZNRef<ZNCoreImage> source = sourceNode(base.get());
    ASSERT_TRUE(source);

    struct Case {
        const char *name;
        int depth;
        bool keepAlpha;
        ZNRect drawRect;
        bool originToZero;
        ZNRect bounds;
    };
    const Case cases[] = {
        {"16-bit defaults", 16, true, ZNRect{}, true, ZNRectMake(0, 0, 40, 30)},
        {"8-bit without alpha", 8, false, ZNRect{}, true, ZNRectMake(0, 0, 40, 30)},
        {"float as rendered", 32, true, ZNRect{}, true, ZNRectMake(0, 0, 40, 30)},
        {"float without alpha", 32, false, ZNRect{}, true, ZNRectMake(0, 0, 40, 30)},
        {"a rectangle moved to zero", 16, true, ZNRectMake(5, 7, 20, 10), true, ZNRectMake(0, 0, 20, 10)},
        {"a rectangle kept in place", 8, true, ZNRectMake(5, 7, 20, 10), false, ZNRectMake(5, 7, 20, 10)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ZNRef<ZNCorePixelJob> job = newJob(source.get());
        job->setOutputDepth(c.depth);
        job->setOutputTransparency(c.keepAlpha);
        job->setDrawRect(c.drawRect);
        job->setMovePixelOriginToZero(c.originToZero);
        ASSERT_EQ(ZNCorePixelCreator::sharedInstance()->renderJobSync(job.get()), 0);
        EXPECT_EQ(job->error(), 0);
        ZNImageRef pixels = job->pixels();
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(ZNImageGetDepth(pixels), c.depth);
        EXPECT_EQ(ZNImageGetNumPlanes(pixels), c.keepAlpha ? 4 : 3);
        EXPECT_EQ(ZNImageGetTransparency(pixels), c.keepAlpha);
        EXPECT_EQ(ZNImageGetBounds(pixels), c.bounds);

        // The same pixels as the source's part (transparency not
        // premultiplied on the way out).
        const ZNRect part = c.drawRect.width > 0 ? c.drawRect : ZNImageGetBounds(base.get());
        OwnedImage expected;
        {
            ZNImageRef sub = nullptr;
            ASSERT_EQ(ZNImageCreateSubImageFromImage(base.get(), part, &sub), 0);
            expected.reset(sub);
        }
        EXPECT_LE(maxDifference(pixels, expected.get()), 1.0);
    }
}

// The working space's pixels converted with Little CMS itself, 16 bits in,
// outType out.
std::vector<uint8_t> convertDirectly(ZNImageRef pixels16, ZNColorProfileRef from, ZNColorProfileRef to,
                                     cmsUInt32Number outType, int outBytesPerPixel)
{
    const auto icc = [](ZNColorProfileRef profile) {
        ZNCFRef<CFDataRef> data(ZNColorProfileCopyICCData(profile));
        return cmsOpenProfileFromMem(CFDataGetBytePtr(data.get()), cmsUInt32Number(CFDataGetLength(data.get())));
    };
    cmsHPROFILE in = icc(from);
    cmsHPROFILE out = icc(to);
    cmsHTRANSFORM transform = cmsCreateTransform(in, TYPE_RGB_16, out, outType, INTENT_RELATIVE_COLORIMETRIC,
                                                 cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOOPTIMIZE);
    const ZNRect bounds = ZNImageGetBounds(pixels16);
    std::vector<uint8_t> result(size_t(bounds.width) * bounds.height * outBytesPerPixel);
    ZNImageAccess access(pixels16);
    for (int y = 0; y < bounds.height; ++y)
        cmsDoTransform(transform, access.ReadRow(y, 0, bounds.width),
                       result.data() + size_t(y) * bounds.width * outBytesPerPixel, cmsUInt32Number(bounds.width));
    cmsDeleteTransform(transform);
    cmsCloseProfile(in);
    cmsCloseProfile(out);
    return result;
}

TEST(ZNCorePixelJob, OutputProfileConversionMatchesLittleCMS)
{
    // A grey ramp over every eighth 16-bit code, then colours.
    const OwnedImage ramp = makeImage16(512, 2, false, [](int x, int y, int p) {
        if (y == 0)
            return uint16_t(std::min(65535, x * 128));
        return uint16_t((x * 2741 + p * 21011) % 65536);
    });
    const ZNRef<ZNCoreImage> source = sourceNode(ramp.get());
    const OwnedProfile working = standardProfile(kZNColorProfileStandardProPhoto22);
    const OwnedProfile srgb = standardProfile(kZNColorProfileStandardSRGB);
    const OwnedProfile adobe = standardProfile(kZNColorProfileStandardAdobeRGB);

    for (ZNColorProfileRef target : {srgb.get(), adobe.get()}) {
        ZNRef<ZNCorePixelJob> job = newJob(source.get());
        job->setOutputDepth(8);
        job->setOutputTransparency(false);
        job->setOutputProfile(target);
        ASSERT_EQ(ZNCorePixelCreator::sharedInstance()->renderJobSync(job.get()), 0);
        const std::vector<uint8_t> expected = convertDirectly(ramp.get(), working.get(), target, TYPE_RGB_8, 3);
        ZNImageAccess access(job->pixels());
        int worst = 0;
        for (int y = 0; y < 2; ++y) {
            const uint8_t *row = access.ReadRow(y, 0, 512);
            for (int i = 0; i < 512 * 3; ++i)
                worst = std::max(worst, std::abs(int(row[i]) - int(expected[size_t(y) * 512 * 3 + i])));
        }
        EXPECT_LE(worst, 1);
        // The ends of the ramp stay black and white.
        EXPECT_EQ(access.ReadRow(0, 0, 1)[0], 0);
        EXPECT_EQ(access.ReadRow(0, 511, 1)[0], 255);
    }

    // Sixteen bits and float follow the same conversion.
    OwnedImage sixteen;
    for (int depth : {16, 32}) {
        ZNRef<ZNCorePixelJob> job = newJob(source.get());
        job->setOutputDepth(depth);
        job->setOutputTransparency(false);
        job->setOutputProfile(srgb.get());
        ASSERT_EQ(ZNCorePixelCreator::sharedInstance()->renderJobSync(job.get()), 0);
        if (depth == 16) {
            const std::vector<uint8_t> bytes = convertDirectly(ramp.get(), working.get(), srgb.get(), TYPE_RGB_16, 6);
            const auto *expected = reinterpret_cast<const uint16_t *>(bytes.data());
            ZNImageAccess access(job->pixels());
            int worst = 0;
            for (int y = 0; y < 2; ++y) {
                const auto *row = reinterpret_cast<const uint16_t *>(access.ReadRow(y, 0, 512));
                for (int i = 0; i < 512 * 3; ++i)
                    worst = std::max(worst, std::abs(int(row[i]) - int(expected[y * 512 * 3 + i])));
            }
            EXPECT_LE(worst, 4);
            sixteen.reset(ZNImageRetain(job->pixels()));
        } else {
            EXPECT_LE(maxDifference(job->pixels(), sixteen.get()), 4);
        }
    }

    // Asking for the working space, or for none, leaves the pixels as they are.
    for (ZNColorProfileRef target : {working.get(), static_cast<ZNColorProfileRef>(nullptr)}) {
        ZNRef<ZNCorePixelJob> job = newJob(source.get());
        job->setOutputTransparency(false);
        job->setOutputProfile(target);
        ASSERT_EQ(ZNCorePixelCreator::sharedInstance()->renderJobSync(job.get()), 0);
        EXPECT_LE(maxDifference(job->pixels(), ramp.get()), 1);
    }
}

TEST(ZNCorePixelJob, ErrorsStayWithTheJobAndLeaveNoPixels)
{
    const OwnedImage base = makePattern16(16, 16);
    const ZNRef<ZNCoreImage> source = sourceNode(base.get());
    ZNCoreImage *empty = nullptr;
    {
        EmptyFilter filter;
        filter.setInputImage(0, source.get());
        ASSERT_EQ(ZNCoreImage::imageFromZNCoreFilter(&filter, &empty), 0);
    }
    const ZNRef<ZNCoreImage> emptyImage(empty);
    const OwnedProgress cancelled(ZNProgressCreate());
    ZNProgressSetCancel(cancelled.get(), true);

    struct Case {
        const char *name;
        ZNCoreImage *image;
        int depth;
        ZNProgressRef progress;
        int expected;
    };
    const Case cases[] = {
        {"no image", nullptr, 16, nullptr, 1026},
        {"an empty extent", emptyImage.get(), 16, nullptr, 1001},
        {"a depth of 12 bits", source.get(), 12, nullptr, 1005},
        {"a cancelled progress", source.get(), 16, cancelled.get(), 1007},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ZNRef<ZNCorePixelJob> job(ZNCorePixelJob::create());
        job->setImage(c.image);
        job->setOutputDepth(c.depth);
        job->setProgress(c.progress);
        EXPECT_EQ(ZNCorePixelCreator::sharedInstance()->renderJobSync(job.get()), c.expected);
        EXPECT_EQ(job->error(), c.expected);
        EXPECT_EQ(job->pixels(), nullptr);
    }
    EXPECT_EQ(ZNCorePixelCreator::sharedInstance()->renderJobSync(nullptr), 1026);

    // Never on a GPU, whatever the callers ask for.
    ZNCorePixelCreator::sharedInstance()->setGPURender(true);
    ZNRef<ZNCorePixelJob> job = newJob(source.get());
    job->setUseGPU(true, true);
    EXPECT_FALSE(ZNCorePixelCreator::sharedInstance()->canUseGPU());
    EXPECT_FALSE(job->canUseGPU());
    ZNCorePixelCreator::sharedInstance()->setGPURender(false);
}

struct StageRecorder {
    std::vector<QString> stages;
    std::atomic<int> updates{0};
    bool cancelOnFirstUpdate = false;

    static int callback(ZNProgressRef progress, ZNProgressCmdType command, void *refCon)
    {
        auto *self = static_cast<StageRecorder *>(refCon);
        if (command == kZNProgressCmdBeginStage)
            self->stages.push_back(ZNProgressGetStageName(progress));
        if (command == kZNProgressCmdUpdateStage && self->updates++ == 0 && self->cancelOnFirstUpdate)
            ZNProgressSetCancel(progress, true);
        return 0;
    }
};

TEST(ZNCorePixelJob, ProgressCountsTilesThroughTheConversionAndCanStopThem)
{
    // Several tiles, so that a cancel after the first stops the rest.
    const OwnedImage base = makePattern16(1200, 700);
    const ZNRef<ZNCoreImage> source = sourceNode(base.get());
    const OwnedProfile srgb = standardProfile(kZNColorProfileStandardSRGB);

    {
        const OwnedProgress progress(ZNProgressCreate());
        StageRecorder recorder;
        ZNProgressAddCB(progress.get(), StageRecorder::callback, &recorder);
        ZNRef<ZNCorePixelJob> job = newJob(source.get());
        job->setMaxThreads(1);
        job->setProgress(progress.get());
        job->setOutputProfile(srgb.get());
        job->setOutputDepth(8);
        ASSERT_EQ(ZNCorePixelCreator::sharedInstance()->renderJobSync(job.get()), 0);
        // Each tile is converted as soon as it is made: one stage, a step
        // per tile (3 x 2 of them).
        EXPECT_EQ(recorder.stages.size(), 1u);
        EXPECT_EQ(recorder.updates.load(), 6);
        ZNProgressRemoveCB(progress.get(), StageRecorder::callback, &recorder);
    }
    {
        const OwnedProgress progress(ZNProgressCreate());
        StageRecorder recorder;
        recorder.cancelOnFirstUpdate = true;
        ZNProgressAddCB(progress.get(), StageRecorder::callback, &recorder);
        ZNRef<ZNCorePixelJob> job = newJob(source.get());
        job->setRenderMode(2);
        job->setMaxThreads(1);
        job->setProgress(progress.get());
        EXPECT_EQ(ZNCorePixelCreator::sharedInstance()->renderJobSync(job.get()), 1007);
        EXPECT_EQ(job->error(), 1007);
        EXPECT_EQ(job->pixels(), nullptr);
        ZNProgressRemoveCB(progress.get(), StageRecorder::callback, &recorder);
    }
}

TEST(ZNCorePixelJob, AListStopsAtItsFirstFailure)
{
    const OwnedImage base = makePattern16(8, 8);
    const ZNRef<ZNCoreImage> source = sourceNode(base.get());
    ZNRef<ZNCorePixelJob> first = newJob(source.get());
    ZNRef<ZNCorePixelJob> failing(ZNCorePixelJob::create());
    ZNRef<ZNCorePixelJob> third = newJob(source.get());

    EXPECT_EQ(ZNCorePixelCreator::sharedInstance()->renderJobsSync({first.get(), failing.get(), third.get()}), 1026);
    EXPECT_NE(first->pixels(), nullptr);
    EXPECT_EQ(failing->error(), 1026);
    EXPECT_EQ(third->error(), 0);
    EXPECT_EQ(third->pixels(), nullptr);   // never rendered

    EXPECT_EQ(ZNCorePixelCreator::sharedInstance()->renderJobsSync({first.get(), third.get()}), 0);
    EXPECT_NE(third->pixels(), nullptr);
}

TEST(ZNCorePixelJob, RenderedImageSyncHandsOutConvertedPixels)
{
    const OwnedImage base = makePattern16(24, 12);
    const ZNRef<ZNCoreImage> source = sourceNode(base.get());
    const OwnedProfile srgb = standardProfile(kZNColorProfileStandardSRGB);
    ZNCorePixelCreator *creator = ZNCorePixelCreator::sharedInstance();

    ZNImageRef pixels = nullptr;
    ASSERT_EQ(creator->createRenderedImageSync(source.get(), 2, 1, nullptr, nullptr, &pixels), 0);
    const OwnedImage plain(pixels);
    EXPECT_EQ(ZNImageGetDepth(plain.get()), 16);
    EXPECT_LE(maxDifference(plain.get(), base.get()), 1);

    ASSERT_EQ(creator->createRenderedImageSync(source.get(), 2, 1, srgb.get(), nullptr, &pixels), 0);
    const OwnedImage converted(pixels);
    EXPECT_GT(maxDifference(converted.get(), base.get()), 100);   // the colours did change

    EXPECT_EQ(creator->createRenderedImageSync(nullptr, 2, 1, nullptr, nullptr, &pixels), 1026);
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(creator->createRenderedImageSync(source.get(), 2, 1, nullptr, nullptr, nullptr), 1026);
}

} // namespace

TEST(ZNCorePixelJob, RenderedFloatsConvertToTheCodesOfTheir16BitEquals)
{
    // Rendered tiles reach the output profile as floats; they must come out
    // exactly as the same colours given as 16-bit codes do, edge values
    // (NaN, below 0, above 1) clamped like codes 0 and 65535.
    constexpr int kWidth = 4096, kHeight = 2;
    ZNImageRef floats = nullptr, codes = nullptr;
    ASSERT_EQ(ZNImageCreateWithParams2(ZNRectMake(0, 0, kWidth, kHeight), 32, 4, kZNImageModelRGB, 1, 0, &floats), 0);
    ASSERT_EQ(ZNImageCreateWithParams2(ZNRectMake(0, 0, kWidth, kHeight), 16, 4, kZNImageModelRGB, 1, 0, &codes), 0);
    const OwnedImage ownedFloats(floats), ownedCodes(codes);
    {
        ZNImageAccess f(floats), c(codes);
        for (int y = 0; y < kHeight; ++y) {
            auto *fr = reinterpret_cast<float *>(f.ReadWriteRow(y, 0, kWidth));
            auto *cr = reinterpret_cast<uint16_t *>(c.ReadWriteRow(y, 0, kWidth));
            for (int i = 0; i < kWidth * 4; ++i) {
                const uint16_t v = uint16_t((i * (y + 3) * 7919 + y * 16) % 65536);
                cr[i] = v;
                fr[i] = float(v) / 65535;
            }
            const float edges[] = {std::numeric_limits<float>::quiet_NaN(), -3.0f, 7.0f, -0.0f};
            const uint16_t clamped[] = {0, 0, 65535, 0};
            for (int k = 0; k < 4; ++k) {
                fr[k * 5] = edges[k];
                cr[k * 5] = clamped[k];
            }
        }
    }
    const OwnedProfile working = standardProfile(kZNColorProfileStandardProPhoto22);
    const OwnedProfile srgb = standardProfile(kZNColorProfileStandardSRGB);
    for (const int depth : {8, 16}) {
        for (const bool alpha : {false, true}) {
            SCOPED_TRACE(testing::Message() << depth << (alpha ? " with alpha" : ""));
            ZNImageRef a = nullptr, b = nullptr;
            const ZNRect r = ZNRectMake(0, 0, kWidth, kHeight);
            ASSERT_EQ(ZNImageCreateWithParams2(r, depth, alpha ? 4 : 3, kZNImageModelRGB, alpha ? 1 : 0, 0, &a), 0);
            ASSERT_EQ(ZNImageCreateWithParams2(r, depth, alpha ? 4 : 3, kZNImageModelRGB, alpha ? 1 : 0, 0, &b), 0);
            const OwnedImage fromFloats(a), fromCodes(b);
            ASSERT_EQ(ZNColorProfileConvertProfileToDepth(working.get(), srgb.get(), floats, a, r, 1,
                                                          kZNColorProfileIntentDefault),
                      0);
            ASSERT_EQ(ZNColorProfileConvertProfileToDepth(working.get(), srgb.get(), codes, b, r, 1,
                                                          kZNColorProfileIntentDefault),
                      0);
            EXPECT_EQ(maxDifference(a, b), 0.0);
        }
    }
}
