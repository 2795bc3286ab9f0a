#include "platform/core/ZNProduct.h"
#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>
#include <QtCore/QStandardPaths>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QString str(CFStringRef s)
{
    return ZNCFStringToQString(s);
}

QString pathOf(CFURLRef url)
{
    CFStringRef p = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    const QString s = str(p);
    CFRelease(p);
    return s;
}

} // namespace

TEST(ZNProduct, NoiseReductionProductRecord)
{
    ZNProductRef p = ZNProductGetProductByID(18);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(CFEqual(ZNProductGetName(p), kZNProductHushline));
    EXPECT_EQ(ZNProductGetID(p), 18);
    EXPECT_EQ(str(ZNProductGetDisplayName(p)), QStringLiteral("Hushdesk"));
    EXPECT_EQ(str(ZNProductGetExecName(p)), QStringLiteral("Hushdesk"));
    EXPECT_EQ(str(ZNProductGetPrefFolder(p)), QStringLiteral("Corvel"));
    EXPECT_EQ(str(ZNProductGetPrefName(p)), QStringLiteral("Hushdesk"));
    EXPECT_EQ(str(ZNProductGetTYLPluginID(p)), QStringLiteral("com.corvel.hushdesk"));
    EXPECT_EQ(str(ZNProductGetVersion(p)), QStringLiteral("27.0"));
    EXPECT_EQ(ZNProductGetIPCPort(p), 53018);

    EXPECT_EQ(ZNProductGetProductByName(kZNProductHushline), p);
    EXPECT_EQ(ZNProductGetProduct(CFSTR("Hushline"), nullptr), p);
    EXPECT_EQ(ZNProductGetProduct(kZNProductHushline, kZNProductVersionNumber), p);
    EXPECT_EQ(ZNProductGetProductWithTYLPluginID(CFSTR("com.corvel.hushdesk")), p);
}

TEST(ZNProduct, LookupFailuresGiveNull)
{
    for (int id : {0, -1, 5, 17, 21, 999})
        EXPECT_EQ(ZNProductGetProductByID(id), nullptr) << id;
    EXPECT_EQ(ZNProductGetProduct(CFSTR("NoSuchProduct"), nullptr), nullptr);
    EXPECT_EQ(ZNProductGetProduct(kZNProductRawPresets, nullptr), nullptr);   // a folder name, not a product
    EXPECT_EQ(ZNProductGetProduct(kZNProductHushline, CFSTR("3")), nullptr);
    EXPECT_EQ(ZNProductGetProductWithTYLPluginID(CFSTR("com.example.none")), nullptr);
    EXPECT_EQ(ZNProductGetName(nullptr), nullptr);
    EXPECT_EQ(ZNProductGetID(nullptr), 0);
}

TEST(ZNProduct, FixedIdsMapToTheirNames)
{
    const struct {
        int id;
        CFStringRef name;
    } cases[] = {
        {1, kZNProductExactoPhotoSuite}, {2, kZNProductExactoPhotoSuite}, {3, kZNProductExactoEffects},
        {4, kZNProductExactoPortrait},   {16, kZNProductHDR},              {18, kZNProductHushline},
        {19, kZNProductReplaceSky},      {20, kZNProductResize},           {22, kZNProductKeyword},
    };
    QSet<QString> displayNames;
    for (const auto &c : cases) {
        ZNProductRef p = ZNProductGetProductByID(c.id);
        ASSERT_NE(p, nullptr) << c.id;
        EXPECT_TRUE(CFEqual(ZNProductGetName(p), c.name)) << c.id;
        EXPECT_EQ(ZNProductGetID(p), c.id);
        displayNames.insert(str(ZNProductGetDisplayName(p)));
    }
    // Every named product is in the registry's list.
    CFArrayRef all = ZNProductGetProductsCopy();
    for (CFStringRef name : {kZNProductBrowse, kZNProductExactoLayers, kZNProductMobile, kZNProductExactoEffectsFree,
                             kZNProductDevelop, kZNProductLocalAdjustments, kZNProductRestore, kZNProductCapture}) {
        ZNProductRef p = ZNProductGetProductByName(name);
        ASSERT_NE(p, nullptr) << str(name).toStdString();
        EXPECT_TRUE(CFArrayContainsValue(all, CFRangeMake(0, CFArrayGetCount(all)), p));
    }
    CFRelease(all);
}

TEST(ZNProduct, EditionsFollowBuildModeAndProduct)
{
    ZNProductRef hush = ZNProductGetProductByID(18);
    const struct {
        ZNProductRef product;
        int edition;
        int buildMode;
        int type;
    } cases[] = {
        {hush, 3, 0, 0},
        {hush, 3, 1, 1},
        {hush, 3, 2, 0},
        {hush, 1, 1, 1},
        {hush, 5, 0, 0},
        {ZNProductGetProductByName(kZNProductExactoEffectsFree), 1, 0, 4},
        {ZNProductGetProductByName(kZNProductExactoEffectsFree), 2, 1, 4},
    };
    for (const auto &c : cases) {
        ZNProductEditionRef e = ZNProductGetEdition(c.product, c.edition, c.buildMode);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(ZNProductEditionGetType(e), c.type) << c.edition << "/" << c.buildMode;
        EXPECT_FALSE(str(ZNProductEditionGetName(e)).isEmpty());
    }
    EXPECT_EQ(ZNProductGetEdition(hush, 0, 0), nullptr);
    EXPECT_EQ(ZNProductGetEdition(hush, 6, 0), nullptr);
    EXPECT_EQ(ZNProductGetEdition(nullptr, 1, 0), nullptr);
}

TEST(ZNProduct, PreviousVersionHasItsOwnSettingsAndFolders)
{
    ZNProductRef now = ZNProductGetProduct(kZNProductHushline, nullptr);
    ZNProductRef before = ZNProductGetProduct(kZNProductHushline, kZNPreviousProductVersionNumber);
    ASSERT_NE(before, nullptr);
    ASSERT_NE(before, now);
    EXPECT_TRUE(CFEqual(ZNProductGetName(before), kZNProductHushline));
    EXPECT_FALSE(CFEqual(ZNProductGetPrefName(before), ZNProductGetPrefName(now)));
    CFURLRef a = nullptr, b = nullptr;
    ASSERT_EQ(ZNProductGetSupportURLCopy(now, 1, 1, nullptr, false, &a), 0);
    ASSERT_EQ(ZNProductGetSupportURLCopy(before, 1, 1, nullptr, false, &b), 0);
    EXPECT_NE(pathOf(a), pathOf(b));
    CFRelease(a);
    CFRelease(b);
}

TEST(ZNProduct, SupportFoldersLiveInTheMakersDataFolder)
{
    ZNProductRef p = ZNProductGetProductByID(18);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);

    CFURLRef url = nullptr;
    ASSERT_EQ(ZNProductGetSupportURLCopy(p, 1, kZNProductSupportWatermarks, CFSTR("Corvel"), true, &url), 0);
    EXPECT_TRUE(CFURLHasDirectoryPath(url));
    const QString watermarks = pathOf(url);
    EXPECT_EQ(watermarks, data + QStringLiteral("/Corvel/Hushdesk/Watermarks/Corvel"));
    EXPECT_TRUE(QFileInfo(watermarks).isDir());
    CFRelease(url);

    ASSERT_EQ(ZNProductGetSupportFileUrlCopy(p, 1, kZNProductSupportBordersSmall, CFSTR("Grunge"), CFSTR("a.png"),
                                             true, &url),
              0);
    const QString file = pathOf(url);
    EXPECT_EQ(file, data + QStringLiteral("/Corvel/Hushdesk/Borders/Small/Grunge/a.png"));
    EXPECT_TRUE(QFileInfo(QFileInfo(file).absolutePath()).isDir());
    EXPECT_FALSE(QFileInfo::exists(file));
    CFRelease(url);

    EXPECT_EQ(ZNProductGetSupportURLCopy(p, 1, 99, nullptr, false, &url), 1009);
    EXPECT_EQ(url, nullptr);
    EXPECT_EQ(ZNProductGetSupportURLCopy(nullptr, 1, 1, nullptr, false, &url), 1026);

    ASSERT_EQ(ZNProductGetLogFilePathCopy(p, &url), 0);
    EXPECT_EQ(pathOf(url), data + QStringLiteral("/Corvel/Hushdesk/Logs/Hushdesk.log"));
    CFRelease(url);
    EXPECT_EQ(ZNProductGetLogFilePathCopy(nullptr, &url), 1026);

    ASSERT_EQ(ZNProductGetVemoUrlCopy(0, 1, &url), 0);
    EXPECT_TRUE(pathOf(url).contains(QStringLiteral("/Corvel/")));
    CFRelease(url);
}

TEST(ZNProduct, LocalServerPortsComeFromRegistrationOrAListener)
{
    ZNProductRef capture = ZNProductGetProductByName(kZNProductCapture);
    int32_t pid = -1;
    uint16_t port = 1;
    EXPECT_EQ(ZNProductGetIPCPort2(capture, 3, &pid, &port), 1009);
    EXPECT_EQ(ZNProductGetIPCPort2(nullptr, 1, &pid, &port), 1026);

    ASSERT_EQ(ZNProductRegisterIPCPort(capture, 1, 40123), 0);
    ASSERT_EQ(ZNProductGetIPCPort2(capture, 1, &pid, &port), 0);
    EXPECT_EQ(port, 40123);
    EXPECT_EQ(pid, int32_t(::getpid()));
    ZNProductUnregisterIPCPort(capture, 1);

    // Without registration, a listener on the fixed port counts.
    const uint16_t fixed = uint16_t(54000 + ZNProductGetID(capture));
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(fixed);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, 1) != 0) {
        ::close(fd);
        GTEST_SKIP() << "port " << fixed << " is in use";
    }
    ASSERT_EQ(ZNProductGetIPCPort2(capture, 2, &pid, &port), 0);
    EXPECT_EQ(port, fixed);
    EXPECT_EQ(pid, 0);
    ::close(fd);
    ASSERT_EQ(ZNProductGetIPCPort2(capture, 2, &pid, &port), 0);
    EXPECT_EQ(port, 0);
}
