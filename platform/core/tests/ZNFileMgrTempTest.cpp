// Temporary files for safe saves: made exclusively and uniquely in the
// target's folder, then renamed over the target in one step.

#include "platform/core/ZNFileMgr.h"

#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct URL {
    CFURLRef p = nullptr;
    ~URL()
    {
        if (p)
            CFRelease(p);
    }
};

CFURLRef fileURL(const QString &path, bool folder = false)
{
    CFStringRef text = ZNCFStringCreateFromQString(path);
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, text, kCFURLPOSIXPathStyle, folder);
    CFRelease(text);
    return url;
}

QString pathOf(CFURLRef url)
{
    CFStringRef text = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    const QString path = ZNCFStringToQString(text);
    CFRelease(text);
    return path;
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
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(ZNFileMgrTemp, TemporaryFilesAreNewAndUniqueInTheFolder)
{
    QTemporaryDir dir;
    URL folder{fileURL(dir.path(), true)};
    CFStringRef prefix = CFSTR("temp");
    QSet<QString> made;
    for (int i = 0; i < 20; ++i) {
        URL temp;
        ASSERT_EQ(ZNFileMgrCreateUniqueFileNameTemp(folder.p, prefix, 0, &temp.p), 0);
        const QFileInfo info(pathOf(temp.p));
        EXPECT_TRUE(info.exists()) << "the file is made, so no one else can take the name";
        EXPECT_EQ(info.size(), 0);
        EXPECT_EQ(info.absolutePath(), QDir(dir.path()).absolutePath());
        EXPECT_TRUE(info.fileName().startsWith(QLatin1String("temp")));
        made.insert(info.fileName());
    }
    EXPECT_EQ(made.size(), 20);

    struct Bad {
        const char *what;
        CFURLRef folder;
        CFStringRef prefix;
        int expected;
    };
    URL missing{fileURL(dir.filePath(QStringLiteral("no/such/folder")), true)};
    const Bad bad[] = {
        {"no folder", nullptr, prefix, 1026},
        {"no prefix", folder.p, nullptr, 1026},
        {"a prefix that leaves the folder", folder.p, CFSTR("../temp"), 1026},
        {"a folder that does not exist", missing.p, prefix, 1002},
    };
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.what);
        URL out;
        EXPECT_EQ(ZNFileMgrCreateUniqueFileNameTemp(b.folder, b.prefix, 0, &out.p), b.expected);
        EXPECT_EQ(out.p, nullptr);
    }
    EXPECT_EQ(ZNFileMgrCreateUniqueFileNameTemp(folder.p, prefix, 0, nullptr), 1026);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 20) << "failures leave no file behind";
}

TEST(ZNFileMgrTemp, ReplaceMovesTheNewFileOverTheOld)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("photo.znphoto"));
    const QString temp = dir.filePath(QStringLiteral("temp123"));
    write(target, "old");
    write(temp, "new");
    URL from{fileURL(temp)};
    URL to{fileURL(target)};
    ASSERT_EQ(ZNFileMgrReplaceFileWithFile(from.p, to.p), 0);
    EXPECT_EQ(read(target), QByteArray("new"));
    EXPECT_FALSE(QFileInfo::exists(temp));

    // A new target is fine too.
    const QString fresh = dir.filePath(QStringLiteral("fresh"));
    write(temp, "made");
    URL freshURL{fileURL(fresh)};
    ASSERT_EQ(ZNFileMgrReplaceFileWithFile(from.p, freshURL.p), 0);
    EXPECT_EQ(read(fresh), QByteArray("made"));

    // The source is gone now; another folder is refused and touches nothing.
    EXPECT_EQ(ZNFileMgrReplaceFileWithFile(from.p, to.p), 1059);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const QString elsewhere = dir.filePath(QStringLiteral("sub/photo.znphoto"));
    write(temp, "new");
    URL elsewhereURL{fileURL(elsewhere)};
    EXPECT_EQ(ZNFileMgrReplaceFileWithFile(from.p, elsewhereURL.p), 1005);
    EXPECT_TRUE(QFileInfo::exists(temp));
    EXPECT_FALSE(QFileInfo::exists(elsewhere));
    EXPECT_EQ(ZNFileMgrReplaceFileWithFile(nullptr, to.p), 1026);
}

// A temporary file is private; the file it becomes is not: it keeps the
// replaced file's permissions, or gets a new file's.
TEST(ZNFileMgrTemp, ReplacedFilesKeepTheirPermissions)
{
    // Owner, group and others (Qt's "user" flags repeat the owner's).
    const QFile::Permissions kModeBits = QFile::Permissions(0x7077);
    QTemporaryDir dir;
    URL folder{fileURL(dir.path(), true)};
    const auto privateTemp = [&] {
        CFURLRef made = nullptr;
        EXPECT_EQ(ZNFileMgrCreateUniqueFileNameTemp(folder.p, CFSTR("temp"), 0, &made), 0);
        return made;
    };
    const QFile::Permissions shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

    const QString target = dir.filePath(QStringLiteral("photo.znphoto"));
    write(target, "old");
    ASSERT_TRUE(QFile::setPermissions(target, shared));
    URL temp{privateTemp()};
    URL to{fileURL(target)};
    ASSERT_EQ(ZNFileMgrReplaceFileWithFile(temp.p, to.p), 0);
    EXPECT_EQ(QFile::permissions(target) & kModeBits, shared & kModeBits);

    const QString fresh = dir.filePath(QStringLiteral("fresh.znphoto"));
    write(dir.filePath(QStringLiteral("reference")), "x");   // a file as this process makes them
    URL temp2{privateTemp()};
    URL freshURL{fileURL(fresh)};
    ASSERT_EQ(ZNFileMgrReplaceFileWithFile(temp2.p, freshURL.p), 0);
    EXPECT_EQ(QFile::permissions(fresh) & kModeBits, QFile::permissions(dir.filePath(QStringLiteral("reference"))) & kModeBits);
}
