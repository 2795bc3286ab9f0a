#include "platform/core/CBaseCore.h"
#include "platform/core/ZNProcess.h"
#include "platform/core/ZNProcessInit.h"
#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFSet.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrl>

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

namespace {

QString str(CFStringRef s)
{
    return ZNCFStringToQString(s);
}

CFURLRef fileURL(const QString &path, bool dir = false)
{
    CFStringRef s = ZNCFStringCreateFromQString(path);
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, s, kCFURLPOSIXPathStyle, dir);
    CFRelease(s);
    return url;
}

QString pathOf(CFURLRef url)
{
    CFStringRef p = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    const QString s = str(p);
    CFRelease(p);
    return s;
}

// The home trash, where QFile::moveToTrash puts items of the home volume.
QString trashDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
}

} // namespace

TEST(ZNProcess, MachineAndBuildQueriesAreSane)
{
    EXPECT_GE(ZNProcessGetNumProcessors(), 1);
    EXPECT_GT(ZNProcessGetPhysicalMem(), uint64_t(0));
    EXPECT_GT(ZNProcessGetActualPhysicalMem(), uint64_t(0));
    EXPECT_LE(ZNProcessGetActualPhysicalMem(), ZNProcessGetPhysicalMem());

    const QString build = str(ZNProcessGetBuildString());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(build).hasMatch())
        << build.toStdString();
    EXPECT_EQ(QString::number(ZNProcessGetBuildNumber()), build.section(QLatin1Char('.'), 1, 1));
    EXPECT_EQ(str(ZNProcessGetAppVersion()),
              build.section(QLatin1Char('.'), 0, 0) + QLatin1Char('.') + build.section(QLatin1Char('.'), 2, 2));
    EXPECT_FALSE(ZNProcessGetSandboxed());
    EXPECT_EQ(ZNProcessGetPID(), int32_t(::getpid()));
}

TEST(ZNProcess, CommandLineStartsWithTheProgram)
{
    CFArrayRef args = ZNProcessGetCmdLineCopy();
    ASSERT_GE(CFArrayGetCount(args), 1);
    const QString program = str(static_cast<CFStringRef>(CFArrayGetValueAtIndex(args, 0)));
    EXPECT_TRUE(program.endsWith(QStringLiteral("platform_core_tests"))) << program.toStdString();
    CFRelease(args);
}

TEST(ZNProcess, ThreadQueries)
{
    EXPECT_TRUE(ZNProcessGetIsMainThread());
    const uint32_t mainID = ZNProcessGetCurrentThreadID();
    uint32_t otherID = 0;
    bool otherIsMain = true;
    std::thread t([&] {
        otherID = ZNProcessGetCurrentThreadID();
        otherIsMain = ZNProcessGetIsMainThread();
    });
    t.join();
    EXPECT_NE(otherID, 0u);
    EXPECT_NE(otherID, mainID);
    EXPECT_FALSE(otherIsMain);

    CFSetRef pids = ZNProcessGetPIDSCopy();
    const int32_t self = ZNProcessGetPID();
    CFNumberRef n = CFNumberCreate(nullptr, kCFNumberSInt32Type, &self);
    EXPECT_TRUE(CFSetContainsValue(pids, n));
    CFRelease(n);
    CFRelease(pids);
}

TEST(ZNProcess, ReferenceCountedBaseDeletesAtZero)
{
    struct Counted : CBaseCore
    {
        bool *deleted;
        explicit Counted(bool *d) : deleted(d) {}
        ~Counted() override { *deleted = true; }
    };
    bool deleted = false;
    auto *c = new Counted(&deleted);
    EXPECT_EQ(c->GetRefCount(), 1);
    EXPECT_EQ(c->AddRef(), 2);
    EXPECT_EQ(c->Release(), 1);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(static_cast<CBaseCore *>(c)->Release(), 0);
    EXPECT_TRUE(deleted);
}

TEST(ZNFileMgr, FolderPathsOfKnownKinds)
{
    CFURLRef url = nullptr;
    ASSERT_EQ(ZNFileMgrGetFolderPathCopy(0, 16, CFSTR("+raw"), &url), 0);
    EXPECT_EQ(pathOf(url), QDir::homePath() + QStringLiteral("/+raw"));
    EXPECT_TRUE(CFURLHasDirectoryPath(url));
    EXPECT_FALSE(QFileInfo::exists(pathOf(url)));   // asking does not create it
    CFRelease(url);

    ASSERT_EQ(ZNFileMgrGetFolderPathCopy(0, 8, nullptr, &url), 0);
    EXPECT_TRUE(QFileInfo(pathOf(url) + QStringLiteral("/platform_core_tests")).isExecutable());
    CFRelease(url);

    EXPECT_EQ(ZNFileMgrGetFolderPathCopy(0, 12345, nullptr, &url), 1009);
    EXPECT_EQ(url, nullptr);
}

TEST(ZNFileMgr, RecycleMovesItemsToTheTrash)
{
    const QString home = QDir::homePath();
    const QString folder = home + QStringLiteral("/+raw");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
    QFile f(folder + QStringLiteral("/sub/photo.dng"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("raw bytes");
    f.close();

    CFURLRef url = fileURL(folder, true);
    CFURLRef trashed = nullptr;
    ASSERT_EQ(ZNFileMgrRecycleItemCopy(url, &trashed), 0);
    EXPECT_FALSE(QFileInfo::exists(folder));
    const QString inTrash = pathOf(trashed);
    EXPECT_EQ(QFileInfo(inTrash).absolutePath(), trashDir() + QStringLiteral("/files"));
    QFile moved(inTrash + QStringLiteral("/sub/photo.dng"));
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), QByteArray("raw bytes"));

    QFile info(trashDir() + QStringLiteral("/info/") + QFileInfo(inTrash).fileName() + QStringLiteral(".trashinfo"));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    const QString record = QString::fromUtf8(info.readAll());
    EXPECT_TRUE(record.startsWith(QStringLiteral("[Trash Info]\n")));
    // The original location, percent-encoded as the trash rules ask (how
    // much is escaped is up to the writer).
    const QString pathLine = record.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^Path="))).value(0);
    EXPECT_EQ(QUrl::fromPercentEncoding(pathLine.mid(5).toUtf8()), folder) << record.toStdString();
    EXPECT_TRUE(record.contains(QStringLiteral("DeletionDate=")));
    CFRelease(trashed);

    // A second item of the same name gets a name of its own.
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(ZNFileMgrRecycleItemCopy(url, &trashed), 0);
    EXPECT_NE(pathOf(trashed), inTrash);
    EXPECT_TRUE(QFileInfo(pathOf(trashed)).isDir());
    CFRelease(trashed);

    EXPECT_EQ(ZNFileMgrRecycleItemCopy(url, nullptr), 1059);
    CFRelease(url);
}

TEST(ZNUtils, StdStringIsUTF8)
{
    EXPECT_EQ(ZNUtilsCFStringToStdString(CFSTR("Grüße")), std::string("Gr\xC3\xBC\xC3\x9F" "e"));
    EXPECT_EQ(ZNUtilsCFStringToStdString(nullptr), std::string());
}
