#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

class ZNLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZNLogCapture::clear();
        ZNLogCapture::start();
    }
    void TearDown() override
    {
        ZNLogCapture::stop();
        ZNLogCapture::clear();
        ZNLogRemoveFileLoggers();
    }
};

QStringList fileLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The file logger's prefix: "yyyy-MM-dd HH:mm:ss.zzz ".
const QRegularExpression kStamped(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} (.*)$"));

} // namespace

TEST_F(ZNLogTest, FormatsValuesAndKeepsBareLines)
{
    int32_t seven = 7;
    CFNumberRef n = CFNumberCreate(nullptr, kCFNumberSInt32Type, &seven);
    ZNLog("Starting build: %@", CFSTR("27.5.0"));
    ZNLog("%@ and %@ and %d%%", n, nullptr, 3);
    ZNLogUTF8("Could not load file: %s.\n", "/tmp/grüße.json");
    ZNLogWithParams(3, "ScreenInfo", 0, "Number of screens: %d", 2);
    ZNLogWithParams(1, CFSTR("Hushline"), 1059, "doShowGuidehall() - Url not reachable");
    ZNLogWithParams(3, static_cast<const char *>(nullptr), 0, "Marketing URL: %s", "http://127.0.0.1/");
    ZNLogNoArgs(CFSTR("literal %d stays"));
    CFRelease(n);

    const QStringList expected = {
        "Starting build: 27.5.0",
        "7 and (null) and 3%",
        "Could not load file: /tmp/grüße.json.",
        "ScreenInfo: Number of screens: 2",
        "Hushline [1059]: doShowGuidehall() - Url not reachable",
        "Marketing URL: http://127.0.0.1/",
        "literal %d stays",
    };
    EXPECT_EQ(ZNLogCapture::lines(), expected);
}

TEST_F(ZNLogTest, EventNamesTheSourceFileByItsBaseName)
{
    ZNLogEvent(1002, "/home/build/src/platform/core/ELFileOp.cpp", 42);
    ZNLogEvent(1016, "C:\\src\\ELRenameEngine.cpp", 7);
    ZN_LOG_EVENT(1059);
    ZNLogEvent(1006);
    ZNLogError("ZNImaging", 1005, "/x/DocBuilder.cpp", 12);
    const QStringList lines = ZNLogCapture::lines();
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("Event 1002 (ELFileOp.cpp:42)"));
    EXPECT_EQ(lines[1], QStringLiteral("Event 1016 (ELRenameEngine.cpp:7)"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Event 1059 (ZNLogTest.cpp:"))) << lines[2].toStdString();
    EXPECT_EQ(lines[3], QStringLiteral("Event 1006"));
    EXPECT_EQ(lines[4], QStringLiteral("Error 1005 in ZNImaging (DocBuilder.cpp:12)"));
}

TEST_F(ZNLogTest, FileLoggerAppendsStampedLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logs/app.log"));
    QDir().mkpath(dir.filePath(QStringLiteral("logs")));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier line\n");
    }
    ZNLog("before the logger");
    CFStringRef cfPath = ZNCFStringCreateFromQString(path);
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, cfPath, kCFURLPOSIXPathStyle, false);
    ASSERT_EQ(ZNLogAddFileLogger(url), 0);
    ZNLog("first\n");
    ZNLog("second %d", 2);
    ZNLogRemoveFileLoggers();
    ZNLog("after removal");
    CFRelease(url);
    CFRelease(cfPath);

    const QStringList lines = fileLines(path);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("earlier line"));
    const auto m1 = kStamped.match(lines[1]);
    const auto m2 = kStamped.match(lines[2]);
    ASSERT_TRUE(m1.hasMatch() && m2.hasMatch()) << lines.join('|').toStdString();
    EXPECT_EQ(m1.captured(1), QStringLiteral("first"));
    EXPECT_EQ(m2.captured(1), QStringLiteral("second 2"));

    // A folder cannot be a log file.
    EXPECT_EQ(ZNLogAddFileLogger(dir.path()), 1002);
    EXPECT_EQ(ZNLogAddFileLogger(QString()), 1002);
}

TEST_F(ZNLogTest, ConcurrentLinesAreNeitherLostNorMixed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("threads.log"));
    ASSERT_EQ(ZNLogAddFileLogger(path), 0);
    constexpr int kThreads = 8;
    constexpr int kLines = 250;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                ZNLog("thread %d line %d %@", t, i, CFSTR("payload-payload-payload"));
        });
    }
    for (auto &th : threads)
        th.join();
    ZNLogRemoveFileLoggers();

    QSet<QString> expected;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kLines; ++i)
            expected.insert(QStringLiteral("thread %1 line %2 payload-payload-payload").arg(t).arg(i));

    const QStringList captured = ZNLogCapture::lines();
    EXPECT_EQ(captured.size(), kThreads * kLines);
    EXPECT_EQ(QSet<QString>(captured.begin(), captured.end()), expected);

    QSet<QString> written;
    for (const QString &line : fileLines(path)) {
        const auto m = kStamped.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        written.insert(m.captured(1));
    }
    EXPECT_EQ(written, expected);
}
