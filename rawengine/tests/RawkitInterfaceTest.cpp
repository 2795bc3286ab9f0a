#include "rawengine/core/RawkitInterface.h"

#include "platform/core/ZNImage.h"
#include "platform/core/ZNLog.h"
#include "platform/core/ZNProgress.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace {

struct ImageRef {
    explicit ImageRef(ZNImageRef i = nullptr) : image(i) {}
    ~ImageRef() { ZNImageRelease(image); }
    ImageRef(const ImageRef &) = delete;
    ImageRef &operator=(const ImageRef &) = delete;
    ZNImageRef image;
};

// A w x h image whose sample (x, y, plane) is 10 * y + 3 * x + plane.
ZNImageRef pattern(int w, int h, int depth, int planes, bool alpha)
{
    ZNImageRef image = nullptr;
    if (ZNImageCreateWithParams2(ZNRectMake(0, 0, w, h), depth, planes, kZNImageModelRGB, alpha ? 1 : 0, 0, &image))
        return nullptr;
    std::vector<uint8_t> row(size_t(w * planes));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            for (int p = 0; p < planes; ++p)
                row[size_t(x * planes + p)] = uint8_t(10 * y + 3 * x + p);
        if (depth == 8)
            ZNImageWrite2(image, ZNRectMake(0, y, w, 1), 0, -1, row.data(), 0, 0);
    }
    return image;
}

} // namespace

TEST(RawkitInterface, TextIsComposed)
{
    CFStringRef decomposed = ZNCFStringCreateFromQString(QStringLiteral("caf") + QChar(u'e') + QChar(0x0301));
    const QString text = stringFromCFString(decomposed);
    CFRelease(decomposed);
    EXPECT_EQ(text, QStringLiteral("caf") + QChar(0x00E9));
    EXPECT_EQ(text.size(), 4);
    EXPECT_TRUE(stringFromCFString(nullptr).isEmpty());
}

TEST(RawkitInterface, ReadImage8Layouts)
{
    struct Case {
        int planes;
        bool alpha;
        int layout;
        int bytesPerPixel;
    };
    const Case cases[] = {{4, true, 1, 4}, {3, false, 2, 3}};
    for (const Case &c : cases) {
        ImageRef image(pattern(5, 3, 8, c.planes, c.alpha));
        ASSERT_TRUE(image.image);
        uint8_t *buffer = nullptr;
        int64_t rowBytes = 0;
        int layout = -1;
        ASSERT_EQ(readImage8(image.image, &buffer, &rowBytes, &layout), 0);
        EXPECT_EQ(layout, c.layout);
        EXPECT_EQ(rowBytes, 5 * c.bytesPerPixel);
        // Pixel (4, 2), last plane.
        EXPECT_EQ(buffer[2 * rowBytes + 4 * c.bytesPerPixel + c.bytesPerPixel - 1],
                  uint8_t(20 + 12 + c.bytesPerPixel - 1));
        std::free(buffer);
    }

    // Another depth: 1004, logged, nothing allocated.
    ImageRef deep(pattern(4, 4, 16, 3, false));
    uint8_t *buffer = reinterpret_cast<uint8_t *>(0x1);
    int64_t rowBytes = 0;
    int layout = 0;
    ZNLogCapture::start();
    EXPECT_EQ(readImage8(deep.image, &buffer, &rowBytes, &layout), 1004);
    EXPECT_TRUE(ZNLogCapture::lines().join(QLatin1Char('\n')).contains(QStringLiteral("Event 1004 (Rawkit:")));
    ZNLogCapture::stop();
    EXPECT_EQ(buffer, nullptr);

    // More planes than the layout (a four-colour image without
    // transparency): only three planes per pixel reach the buffer.
    ZNImageRef cmyk = nullptr;
    ASSERT_EQ(ZNImageCreateWithParams2(ZNRectMake(0, 0, 4, 2), 8, 4, kZNImageModelCMYK, 0, 0, &cmyk), 0);
    ASSERT_EQ(readImage8(cmyk, &buffer, &rowBytes, &layout), 0);
    EXPECT_EQ(rowBytes, 12);
    std::free(buffer);
    ZNImageRelease(cmyk);
}

TEST(RawkitInterface, CreateImage8RoundTrip)
{
    const int w = 3, h = 2;
    std::vector<uint8_t> rgba(size_t(w * h * 4));
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = uint8_t(i * 7);
    ZNImageRef image = nullptr;
    ASSERT_EQ(createImage8(rgba.data(), w * 4, w, h, &image), 0);
    ImageRef made(image);
    EXPECT_EQ(ZNImageGetDepth(image), 8);
    EXPECT_EQ(ZNImageGetNumPlanes(image), 4);
    EXPECT_TRUE(ZNImageGetTransparency(image));

    uint8_t *back = nullptr;
    int64_t rowBytes = 0;
    int layout = 0;
    ASSERT_EQ(readImage8(image, &back, &rowBytes, &layout), 0);
    EXPECT_EQ(layout, 1);
    EXPECT_EQ(std::vector<uint8_t>(back, back + rgba.size()), rgba);
    std::free(back);

    // A failure hands nothing out.
    ZNImageRef none = reinterpret_cast<ZNImageRef>(0x1);
    EXPECT_NE(createImage8(rgba.data(), w * 4, -1, h, &none), 0);
    EXPECT_EQ(none, nullptr);
}

TEST(RawkitInterface, CancelFlagFollowsTheProgressDuringTheCall)
{
    bool flag = false;
    cancelFlagCallback(nullptr, &flag, false);
    EXPECT_FALSE(flag);
    cancelFlagCallback(nullptr, &flag, true);
    EXPECT_TRUE(flag);
    cancelFlagCallback(nullptr, &flag, false); // never cleared
    EXPECT_TRUE(flag);
    cancelFlagCallback(nullptr, nullptr, true);

    ZNProgressRef progress = ZNProgressCreate();
    {
        RawkitCallProgress call(progress);
        EXPECT_EQ(call.beginStage(0, "Decoding"), 0);
        EXPECT_EQ(ZNProgressGetStageName(progress), QStringLiteral("Decoding"));
        EXPECT_FALSE(call.cancelRequested());
        ZNProgressSetCancel(progress, true);
        EXPECT_TRUE(call.cancelRequested());
        EXPECT_TRUE(call.progressCancelled());
        // The progress's own result ends the call.
        EXPECT_EQ(call.updateStage(), 1007);
        ZNProgressSetCancel(progress, false);
        EXPECT_TRUE(call.cancelRequested());
    }
    // After the call its flag is no longer registered.
    {
        RawkitCallProgress call(progress);
        call.finish();
        ZNProgressSetCancel(progress, true);
        EXPECT_FALSE(call.cancelRequested());
    }
    ZNProgressRelease(progress);

    RawkitCallProgress none(nullptr);
    EXPECT_EQ(none.beginStage(1, "Anything"), 0);
    EXPECT_EQ(none.updateStage(), 0);
}

TEST(RawkitInterface, CodesAreLoggedExceptCancelAndExceptionsStayInside)
{
    ZNLogCapture::start();
    ZNLogCapture::clear();
    EXPECT_EQ(RAWKIT_LOGGED(1007), 1007);
    EXPECT_EQ(RAWKIT_LOGGED(0), 0);
    EXPECT_EQ(RAWKIT_LOGGED(1068), 1068);
    EXPECT_EQ(rawkitGuarded(1, [] { return 5; }), 5);
    EXPECT_EQ(rawkitGuarded(2, []() -> int { throw std::bad_alloc(); }), 1002);
    EXPECT_EQ(rawkitGuarded(3, []() -> int { throw std::runtime_error("x"); }), 1003);
    const QStringList lines = ZNLogCapture::lines();
    ZNLogCapture::stop();
    const QString all = lines.join(QLatin1Char('\n'));
    EXPECT_FALSE(all.contains(QStringLiteral("1007")));
    EXPECT_TRUE(all.contains(QStringLiteral("Event 1068 (Rawkit:")));
    EXPECT_TRUE(all.contains(QStringLiteral("Event 1002 (Rawkit:2)")));
    EXPECT_TRUE(all.contains(QStringLiteral("Event 1003 (Rawkit:3)")));
}
