// 8-bit photos become 16-bit working-space pixels in one pass over row
// bands. The result must be what widening the photo to 16 bits and then
// converting its colours gives, on real photos, for rectangles whose
// height does not divide into the bands, with every transparency layout,
// and without touching samples outside the rectangle.

#include "ZNCorePixelTestSupport.h"

#include "platform/core/ZNColorProfile.h"
#include "platform/qtcore/services/ZNCoreStackDocBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct ProfileReleaser {
    void operator()(ZNColorProfileRef profile) const { ZNColorProfileRelease(profile); }
};
using OwnedProfile = std::unique_ptr<ZNColorProfile, ProfileReleaser>;

// The photo's decoded pixels (8-bit RGB as stored) and its profile, or
// nulls when the test data is absent.
struct Photo {
    OwnedImage pixels;
    OwnedProfile profile;
};

Photo loadPhoto8(const char *name)
{
    Photo photo;
    const QString path = QStringLiteral(HD_TESTDATA_DIR "/photos/") + QLatin1String(name);
    if (!QFileInfo::exists(path))
        return photo;
    ZNDocRef doc = nullptr;
    if (ZNImageFormatCreateDocFromFile(path, nullptr, nullptr, &doc) != 0)
        return photo;
    ZNImageRef pixels = nullptr;
    if (ZNImageRef stored = ZNDocGetCompositeOrFirstLayerImage(doc))
        ZNImageCreateCopy(stored, &pixels);
    photo.pixels.reset(pixels);
    if (ZNColorProfileRef profile = ZNDocGetColorProfile(doc); profile && ZNColorProfileValid(profile))
        photo.profile.reset(ZNColorProfileRetain(profile));
    ZNDocRelease(doc);
    return photo;
}

OwnedProfile standard(uint32_t code)
{
    return OwnedProfile(ZNColorProfileCreateStandard(code));
}

} // namespace

TEST(ZNCoreBasePixels, RealPhotosMatchWideningThenConverting)
{
    // The phone photo carries its own profile; the camera's is sRGB.
    for (const char *name : {"apple_iphone4_iso500_gps.jpg", "olympus_pen_e-p3_iso1600.jpg"}) {
        SCOPED_TRACE(name);
        const Photo photo = loadPhoto8(name);
        if (!photo.pixels)
            GTEST_SKIP() << "no sample photos";
        ASSERT_EQ(ZNImageGetDepth(photo.pixels.get()), 8);

        ZNImageRef made = nullptr;
        ASSERT_EQ(ZNCoreStackDocBuilder::createBasePixels(photo.pixels.get(), photo.profile.get(), 3, &made), 0);
        const OwnedImage base(made);

        ZNImageRef widened = nullptr;
        ASSERT_EQ(ZNImageConvertToDepth(photo.pixels.get(), 16, &widened), 0);
        const OwnedImage expected(widened);
        const OwnedProfile srgb = standard(kZNColorProfileStandardSRGB);
        const OwnedProfile working = standard(kZNColorProfileStandardProPhoto22);
        ASSERT_EQ(ZNColorProfileConvertProfile2(photo.profile ? photo.profile.get() : srgb.get(), working.get(), widened,
                                                widened, ZNImageGetBounds(widened), 1, kZNColorProfileIntentDefault),
                  0);
        EXPECT_LE(maxDifference(base.get(), expected.get()), 1.0);
    }
}

TEST(ZNCoreBasePixels, RectanglesConvertInBandsWithEveryTransparencyLayout)
{
    const Photo photo = loadPhoto8("apple_iphone4_iso500_gps.jpg");
    if (!photo.pixels)
        GTEST_SKIP() << "no sample photos";
    const ZNRect bounds = ZNImageGetBounds(photo.pixels.get());
    // Odd sizes away from the origin; tall enough for several bands on
    // several threads, whose last band is short.
    const ZNRect rect{bounds.x + 7, bounds.y + 5, 1001, 333};
    ASSERT_LE(rect.x + rect.width, bounds.x + bounds.width);
    ASSERT_LE(rect.y + rect.height, bounds.y + bounds.height);

    struct Case {
        const char *what;
        bool sourceAlpha;
        bool targetAlpha;
        int threads;
        bool sameProfile;  // then only the depth changes
    };
    const Case cases[] = {
        {"RGB", false, false, 1, false},
        {"RGB on three threads", false, false, 3, false},
        {"RGB on all threads", false, false, 0, false},
        {"RGBA", true, true, 3, false},
        {"RGB to RGBA", false, true, 3, false},
        {"RGBA to RGB", true, false, 3, false},
        {"one profile", false, false, 3, true},
        {"one profile, RGBA", true, true, 3, true},
    };
    const OwnedProfile working = standard(kZNColorProfileStandardProPhoto22);
    ZNColorProfileRef from = photo.profile.get();
    const OwnedProfile srgb = standard(kZNColorProfileStandardSRGB);
    if (!from)
        from = srgb.get();
    constexpr uint16_t kUntouched = 12345;

    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The source, with a transparency that varies from pixel to pixel.
        ZNImageRef made = nullptr;
        ASSERT_EQ(ZNImageCreateNormalizedCopy(photo.pixels.get(), 8, c.sourceAlpha ? 1 : 0, &made), 0);
        const OwnedImage source(made);
        if (c.sourceAlpha) {
            ZNImageAccess access(made);
            for (int y = bounds.y; y < bounds.y + bounds.height; ++y) {
                uint8_t *row = access.ReadWriteRow(y, bounds.x, bounds.width);
                for (int x = 0; x < bounds.width; ++x)
                    row[x * 4 + 3] = uint8_t((x * 7 + y * 3) % 256);
            }
        }
        const int planes = c.targetAlpha ? 4 : 3;
        ZNImageRef target = nullptr;
        ASSERT_EQ(ZNImageCreateWithParams2(bounds, 16, planes, kZNImageModelRGB, c.targetAlpha ? 1 : 0, 0, &target), 0);
        const OwnedImage converted(target);
        {
            ZNImageAccess access(target);
            for (int y = bounds.y; y < bounds.y + bounds.height; ++y) {
                auto *row = reinterpret_cast<uint16_t *>(access.ReadWriteRow(y, bounds.x, bounds.width));
                std::fill(row, row + size_t(bounds.width) * planes, kUntouched);
            }
        }
        ZNColorProfileRef to = c.sameProfile ? from : working.get();
        ASSERT_EQ(ZNColorProfileConvertProfileToDepth(from, to, source.get(), target, rect, c.threads,
                                                      kZNColorProfileIntentDefault),
                  0);

        // The same rectangle widened first (transparency widened, added
        // opaque or dropped), then converted on one thread.
        ASSERT_EQ(ZNImageCreateNormalizedCopy(source.get(), 16, c.targetAlpha ? 1 : 0, &made), 0);
        const OwnedImage expected(made);
        if (!c.sameProfile)
            ASSERT_EQ(ZNColorProfileConvertProfile2(from, to, made, made, rect, 1, kZNColorProfileIntentDefault), 0);

        int worst = 0;
        int outside = 0;
        int alphaWrong = 0;
        ZNImageAccess gotAccess(target);
        ZNImageAccess wantAccess(made);
        for (int y = bounds.y; y < bounds.y + bounds.height; ++y) {
            const auto *got = reinterpret_cast<const uint16_t *>(gotAccess.ReadRow(y, bounds.x, bounds.width));
            const auto *want = reinterpret_cast<const uint16_t *>(wantAccess.ReadRow(y, bounds.x, bounds.width));
            for (int x = bounds.x; x < bounds.x + bounds.width; ++x) {
                const bool inside =
                    x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
                for (int p = 0; p < planes; ++p) {
                    const size_t i = size_t(x - bounds.x) * planes + p;
                    if (!inside)
                        outside += got[i] != kUntouched;
                    else if (p == 3)
                        alphaWrong += got[i] != want[i];
                    else
                        worst = std::max(worst, std::abs(int(got[i]) - int(want[i])));
                }
            }
        }
        EXPECT_LE(worst, c.sameProfile ? 0 : 1);
        EXPECT_EQ(alphaWrong, 0);
        EXPECT_EQ(outside, 0) << "samples outside the rectangle changed";
    }
}
