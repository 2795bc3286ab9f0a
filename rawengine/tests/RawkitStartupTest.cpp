#include "rawengine/core/RawkitStartup.h"

#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"
#include "rawengine/camera/ZNRawFileSupport.h"
#include "rawengine/core/ZNRawDebug.h"
#include "rawengine/processing/ZNRawLensSupport.h"
#include "rawengine/tests/CameraSupportFixture.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

CFURLRef fileURL(const QString &path, bool directory = false)
{
    CFStringRef s = ZNCFStringCreateFromQString(path);
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, s, kCFURLPOSIXPathStyle, directory);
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

int countEvents(const QStringList &lines, int code)
{
    const QString event = QStringLiteral("Event %1 (Rawkit:").arg(code);
    int n = 0;
    for (const QString &line : lines)
        n += line.contains(event);
    return n;
}

QStringList gMessages;
void collect(QtMsgType, const QMessageLogContext &, const QString &text)
{
    gMessages.append(text);
}

void writeLensFile(const QString &folder, const char *maker, const char *lens)
{
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/") + QString::fromLatin1(maker).toLower() + QStringLiteral(".xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("<lensdb maker=\"%1\"><lens name=\"%2\" crop=\"1\"/></lensdb>")
                   .arg(QString::fromLatin1(maker), QString::fromLatin1(lens))
                   .toUtf8());
}

} // namespace

TEST(RawkitStartup, SwitchesKeepWhatTheyAreGiven)
{
    EXPECT_EQ(RawkitGetVersion(), 440);

    EXPECT_FALSE(RawkitIsMatchReferenceDisabled());
    RawkitDisableMatchReference(true);
    EXPECT_TRUE(RawkitIsMatchReferenceDisabled());
    RawkitDisableMatchReference(false);
    EXPECT_FALSE(RawkitIsMatchReferenceDisabled());

    RawkitSetLensCorrectionLogging(true);
    EXPECT_TRUE(RawkitGetLensCorrectionLogging());
    RawkitSetLensCorrectionLogging(false);
    EXPECT_FALSE(RawkitGetLensCorrectionLogging());

    RawkitSetLogPeformance(true);
    EXPECT_TRUE(RawkitGetLogPerformance());
    RawkitSetLogPeformance(false);
    EXPECT_FALSE(RawkitGetLogPerformance());
}

TEST(RawkitStartup, DebugStreamSilentWhileTheSwitchIsOff)
{
    gMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    setZNRawDebug(false);
    znrawDebug() << "quiet line";
    setZNRawDebug(true);
    EXPECT_TRUE(getZNRawDebug());
    znrawDebug() << "spoken line";
    setZNRawDebug(false);
    znrawDebug() << "quiet again";
    qInstallMessageHandler(previous);
    ASSERT_EQ(gMessages.size(), 1) << gMessages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(gMessages[0].contains(QStringLiteral("spoken line")));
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

// Initialisation happens once per process, so the whole life of the engine
// state is one test: the failures first, then the one success, then the
// calls that change nothing.
TEST(RawkitStartup, InitStateTable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString specsFolder = dir.filePath(QStringLiteral("specs"));
    ASSERT_TRUE(QDir().mkpath(specsFolder));
    const QString list = dir.filePath(QStringLiteral("cameras.xml"));
    const QString specs = specsFolder + QStringLiteral("/camera_spec.jsn");
    const QString iso = dir.filePath(QStringLiteral("iso_spec.jsn"));
    CFURLRef listURL = fileURL(list);
    CFURLRef specsURL = fileURL(specs);
    CFURLRef isoURL = fileURL(iso);
    CFURLRef webURL = CFURLCreateWithString(nullptr, CFSTR("https://example.com"), nullptr);
    ASSERT_NE(webURL, nullptr);

    ZNLogCapture::start();
    struct Step {
        const char *what;
        CFURLRef list, specs, iso;
        int code;
        bool initialised;
    };
    const Step failures[] = {
        {"no URL", listURL, nullptr, isoURL, 1034, false},
        {"URL without a path", listURL, webURL, isoURL, 1034, false},
        {"camera files missing", listURL, specsURL, isoURL, 1003, false},
    };
    for (const Step &s : failures) {
        EXPECT_EQ(RawkitInit(s.list, s.specs, s.iso), s.code) << s.what;
        EXPECT_EQ(RawkitIsInitialized(), s.initialised) << s.what;
    }
    EXPECT_STREQ(RawkitGetSupportFolder(), "");

    // Good camera files, but no "lensdb" beside the camera data: the lens
    // load fails (logged by the loader and again by the init), the engine is
    // initialised all the same.
    const camfix::Files good;
    for (const auto &[from, to] : {std::pair{good.xml(), list}, {good.properties(), specs}, {good.iso(), iso}})
        ASSERT_TRUE(QFile::copy(from, to));
    ZNLogCapture::clear();
    EXPECT_EQ(RawkitInit(listURL, specsURL, isoURL), 1003);
    EXPECT_EQ(countEvents(ZNLogCapture::lines(), 1003), 2);
    EXPECT_TRUE(RawkitIsInitialized());
    EXPECT_EQ(QString::fromUtf8(RawkitGetSupportFolder()), specsFolder);
    ASSERT_NE(RawkitLensSupport(), nullptr);
    EXPECT_EQ(RawkitLensSupport()->lensCount(), 0);
    EXPECT_TRUE(ZNRawFileSupport::isSupported(QStringLiteral("Acme"), QStringLiteral("Alpha One")));

    // Later calls return 0 and load nothing, whatever they are given.
    writeLensFile(specsFolder + QStringLiteral("/lensdb"), "Acme", "Wide 24");
    const RawSpeed::CameraMetaData *cameras = ZNRawFileSupport::cameraMetadata();
    EXPECT_EQ(RawkitInit(listURL, specsURL, isoURL), 0);
    EXPECT_EQ(RawkitInit(nullptr, webURL, nullptr), 0);
    EXPECT_EQ(RawkitLensSupport()->lensCount(), 0);
    EXPECT_EQ(ZNRawFileSupport::cameraMetadata(), cameras);

    // The lens reload works on any folder and keeps what it had on failure.
    CFURLRef specsFolderURL = fileURL(specsFolder, true);
    ZNRawLensSupport *lenses = RawkitLensSupport();
    EXPECT_EQ(RawkitReloadLensModels(specsFolderURL), 0);
    EXPECT_EQ(RawkitLensSupport(), lenses);
    EXPECT_EQ(lenses->modelsList(QStringLiteral("Acme")), QStringList{QStringLiteral("Wide 24")});
    CFURLRef emptyFolder = fileURL(dir.path(), true);
    ZNLogCapture::clear();
    EXPECT_EQ(RawkitReloadLensModels(emptyFolder), 1003);
    EXPECT_EQ(RawkitReloadLensModels(nullptr), 1034);
    EXPECT_EQ(countEvents(ZNLogCapture::lines(), 1003), 1);
    EXPECT_EQ(countEvents(ZNLogCapture::lines(), 1034), 1);
    EXPECT_EQ(lenses->lensCount(), 1);
    EXPECT_TRUE(RawkitIsInitialized());
    ZNLogCapture::stop();

    for (CFURLRef url : {listURL, specsURL, isoURL, webURL, specsFolderURL, emptyFolder})
        CFRelease(url);
}
