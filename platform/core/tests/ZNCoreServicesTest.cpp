#include "platform/core/ZNCoreText.h"
#include "platform/core/ZNElapsedTime.h"
#include "platform/core/ZNMutex.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

QString fromUniChars(const UniChar *text)
{
    return text ? QString::fromUtf16(reinterpret_cast<const char16_t *>(text)) : QString();
}

TEST(ZNCoreText, UniCharCopies)
{
    const QString text = QStringLiteral("Rüti/Ω 📷.dng");
    CFStringRef string = ZNCFStringCreateFromQString(text);
    UniChar *copy = ZNUtilsGetUniCharStringCopy(string);
    EXPECT_EQ(fromUniChars(copy), text);
    std::free(copy);
    CFRelease(string);

    CFStringRef empty = ZNCFStringCreateFromQString(QString());
    copy = ZNUtilsGetUniCharStringCopy(empty);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy[0], 0);
    std::free(copy);
    CFRelease(empty);
    EXPECT_EQ(ZNUtilsGetUniCharStringCopy(nullptr), nullptr);

    CFStringRef path = ZNCFStringCreateFromQString(QStringLiteral("/tmp/Rüti/a b.crw"));
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, path, kCFURLPOSIXPathStyle, false);
    copy = ZNFileMgrGetFileSystemRepresentationUnicharCopy(url);
    EXPECT_EQ(fromUniChars(copy), QStringLiteral("/tmp/Rüti/a b.crw"));
    std::free(copy);
    CFRelease(url);
    CFRelease(path);
    EXPECT_EQ(ZNFileMgrGetFileSystemRepresentationUnicharCopy(nullptr), nullptr);

    CFStringRef key = ZNCFStringCreateFromQString(QStringLiteral("Open"));
    CFStringRef localised = ZNLocaleGetString(key);
    EXPECT_EQ(ZNCFStringToQString(localised), QStringLiteral("Open"));
    CFRelease(localised);
    CFRelease(key);
}

TEST(ZNMutex, LockerSerialisesThreads)
{
    ZNMutexRef mutex = ZNMutexCreate();
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                StMutexLocker lock(mutex);
                ++counter;
            }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(counter, 80000);
    { StMutexLocker none(nullptr); } // a null mutex is not locked
    ZNMutexRelease(mutex);
    ZNMutexRelease(nullptr);
}

TEST(ZNElapsedTime, DisabledMeasuresNothing)
{
    ZNElapsedTime off(false);
    off.mark();
    off.logReport("off");
    EXPECT_EQ(off.lastLapMicroseconds(), 0);

    ZNElapsedTime on;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    on.logReport("lap");
    EXPECT_GE(on.lastLapMicroseconds(), 2000);
}

} // namespace
