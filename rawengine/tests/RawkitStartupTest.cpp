#include "rawengine/core/RawkitStartup.h"

#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

CFURLRef fileURL(const QString &path)
{
    CFStringRef s = ZNCFStringCreateFromQString(path);
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, s, kCFURLPOSIXPathStyle, false);
    CFRelease(s);
    return url;
}

int intEntry(CFDictionaryRef dict, CFStringRef key)
{
    int value = -1;
    auto number = static_cast<CFNumberRef>(CFDictionaryGetValue(dict, key));
    if (!number || !CFNumberGetValue(number, kCFNumberIntType, &value))
        return -1;
    return value;
}

} // namespace

TEST(RawkitStartup, SwitchesKeepWhatTheyAreGiven)
{
    EXPECT_EQ(RawkitIsMatchReferenceDisabled(), 0);
    RawkitDisableMatchReference(1);
    EXPECT_EQ(RawkitIsMatchReferenceDisabled(), 1);
    RawkitDisableMatchReference(0);
    EXPECT_EQ(RawkitIsMatchReferenceDisabled(), 0);

    RawkitSetLensCorrectionLogging(1);
    EXPECT_EQ(RawkitIsLensCorrectionLoggingEnabled(), 1);
    RawkitSetLensCorrectionLogging(0);
    EXPECT_EQ(RawkitIsLensCorrectionLoggingEnabled(), 0);

    setZNRawDebug(true);
    EXPECT_TRUE(getZNRawDebug());
    setZNRawDebug(false);
    EXPECT_FALSE(getZNRawDebug());
}

TEST(RawkitStartup, CropSizeTableIsTheCallersAndWellFormed)
{
    EXPECT_EQ(RawkitCreateDefaultCropSizeTable(nullptr), 1026);
    CFMutableDictionaryRef table = nullptr;
    ASSERT_EQ(RawkitCreateDefaultCropSizeTable(&table), 0);
    ASSERT_NE(table, nullptr);
    ASSERT_GT(CFDictionaryGetCount(table), 0);

    const CFIndex count = CFDictionaryGetCount(table);
    std::vector<const void *> keys(static_cast<size_t>(count));
    std::vector<const void *> values(static_cast<size_t>(count));
    CFDictionaryGetKeysAndValues(table, keys.data(), values.data());
    for (CFIndex i = 0; i < count; ++i) {
        EXPECT_EQ(CFGetTypeID(keys[size_t(i)]), CFStringGetTypeID());
        auto size = static_cast<CFDictionaryRef>(values[size_t(i)]);
        EXPECT_GT(intEntry(size, CFSTR("x")), 0);
        EXPECT_GT(intEntry(size, CFSTR("y")), 0);
    }
    // A second table is a new object: changing one leaves the other alone.
    CFMutableDictionaryRef other = nullptr;
    ASSERT_EQ(RawkitCreateDefaultCropSizeTable(&other), 0);
    EXPECT_NE(other, table);
    CFDictionaryRemoveAllValues(table);
    EXPECT_EQ(CFDictionaryGetCount(other), count);
    CFRelease(table);
    CFRelease(other);
}

// Initialisation happens once per process, so the failures come first.
TEST(RawkitStartup, InitChecksItsFilesAndRunsOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString list = dir.filePath(QStringLiteral("cameras.txt"));
    const QString specs = dir.filePath(QStringLiteral("specs/camera_specs.xml"));
    const QString iso = dir.filePath(QStringLiteral("iso_specs.xml"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("specs"))));

    CFURLRef listURL = fileURL(list);
    CFURLRef specsURL = fileURL(specs);
    CFURLRef isoURL = fileURL(iso);

    EXPECT_EQ(RawkitInit(listURL, nullptr, isoURL), 1034);
    EXPECT_EQ(RawkitInit(listURL, specsURL, isoURL), 1003);   // nothing there yet
    EXPECT_FALSE(RawkitIsInitialized());
    EXPECT_STREQ(RawkitGetSupportFolder(), "");

    for (const QString &path : {list, specs, iso}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("data\n");
    }
    EXPECT_EQ(RawkitInit(listURL, specsURL, isoURL), 0);
    EXPECT_TRUE(RawkitIsInitialized());
    EXPECT_EQ(QString::fromUtf8(RawkitGetSupportFolder()), dir.filePath(QStringLiteral("specs")));

    // Later calls do nothing, even with files that are not there.
    QFile::remove(list);
    EXPECT_EQ(RawkitInit(listURL, specsURL, isoURL), 0);

    CFRelease(listURL);
    CFRelease(specsURL);
    CFRelease(isoURL);
}
