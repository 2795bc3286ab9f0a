// Whole-file moves and copies: the target name shows a complete file or
// nothing, across file systems too, and the codes callers act on.

#include "platform/core/ZNFileMgrTransfer.h"

#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFURL.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

namespace {

CFURLRef urlOf(const QString &path)
{
    CFStringRef text = ZNCFStringCreateFromQString(path);
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, text, kCFURLPOSIXPathStyle, false);
    CFRelease(text);
    return url;
}

int move(const QString &from, const QString &to)
{
    CFURLRef a = urlOf(from), b = urlOf(to);
    const int code = ZNFileMgrMoveFile(a, b);
    CFRelease(a);
    CFRelease(b);
    return code;
}

int copy(const QString &from, const QString &to)
{
    CFURLRef a = urlOf(from), b = urlOf(to);
    const int code = ZNFileMgrCopyFile(a, b);
    CFRelease(a);
    CFRelease(b);
    return code;
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(ZNFileMgrTransfer, ErrnoCodes)
{
    struct Case {
        int error;
        int code;
    };
    for (const Case c : {Case{ENOSPC, 112}, Case{EDQUOT, 112}, Case{EACCES, 1001}, Case{EROFS, 1001}, Case{EIO, 1002}}) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(ZNFileMgrErrorFromErrno(c.error), c.code);
    }
}

TEST(ZNFileMgrTransfer, MovesAndCopiesReplaceTheTargetWhole)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.jpg")), b = dir.filePath(QStringLiteral("b.jpg"));
    write(a, "new bytes");
    write(b, "old");
    EXPECT_EQ(copy(a, b), 0);
    EXPECT_EQ(read(b), "new bytes");
    EXPECT_EQ(read(a), "new bytes");
    write(b, "old");
    EXPECT_EQ(move(a, b), 0);
    EXPECT_EQ(read(b), "new bytes");
    EXPECT_FALSE(QFile::exists(a));
    // Nothing to move or copy; a folder that is not there.
    EXPECT_EQ(move(a, b), 1059);
    EXPECT_EQ(copy(a, b), 1059);
    EXPECT_EQ(copy(b, dir.filePath(QStringLiteral("no/such/folder.jpg"))), 1001);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("b.jpg")});
    EXPECT_EQ(ZNFileMgrMoveFile(nullptr, nullptr), 1026);
}

// /dev/shm is a memory file system on Linux: a move from there into the
// temporary folder crosses file systems when the two differ.
TEST(ZNFileMgrTransfer, MoveAcrossFileSystemsCopiesThenRenames)
{
    QTemporaryDir target;
    QTemporaryDir source(QStringLiteral("/dev/shm/hd-transfer-XXXXXX"));
    struct stat a {}, b {};
    if (!source.isValid() || stat(QFile::encodeName(source.path()).constData(), &a) != 0
        || stat(QFile::encodeName(target.path()).constData(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system";
    const QString from = source.filePath(QStringLiteral("export.temp"));
    const QString to = target.filePath(QStringLiteral("photo.jpg"));
    write(from, QByteArray(300000, 'x'));
    QFile::setPermissions(from, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    EXPECT_EQ(move(from, to), 0);
    EXPECT_FALSE(QFile::exists(from));
    EXPECT_EQ(read(to), QByteArray(300000, 'x'));
    EXPECT_EQ(QFile::permissions(to) & (QFileDevice::ReadGroup | QFileDevice::WriteGroup), QFileDevice::ReadGroup);
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("photo.jpg")});
}

} // namespace
