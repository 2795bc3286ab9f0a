#include "app/shell/ELUtils.h"

#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/qtcore/ZNQtPath.h"
#include "presets/assets/ELAssetMgr.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(UtilsPaths, AFolderToBeIsJudgedByItsNearestExistingAncestor)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_FALSE(ELUtils::canWriteToPath(QString()));
    EXPECT_TRUE(ELUtils::canWriteToPath(dir.path()));
    EXPECT_TRUE(ELUtils::canWriteToPath(dir.filePath(QStringLiteral("a/b/c"))));
    EXPECT_TRUE(ELUtils::canWriteToQtPath(ZNQtPath(dir.filePath(QStringLiteral("x/photo.jpg")))));
}

TEST(UtilsPaths, ExtrasFoldersAreNeverWritable)
{
    const ZNQtPath extras = ELAssetMgr::sharedInstance()->extrasFolder(false);
    ASSERT_FALSE(extras.isEmpty());
    const QString inside = QDir(extras.path()).filePath(QStringLiteral("Presets"));
    ASSERT_TRUE(QDir().mkpath(inside));
    EXPECT_TRUE(ELUtils::isAssetPath(ZNQtPath(inside, true), false));
    EXPECT_FALSE(ELUtils::canWriteToPath(inside));
    EXPECT_FALSE(ELUtils::canWriteToPath(QDir(inside).filePath(QStringLiteral("new/sub"))));
    // A sibling whose name merely starts like the extras folder is not inside.
    const QString sibling = extras.path() + QStringLiteral("Backup");
    ASSERT_TRUE(QDir().mkpath(sibling));
    EXPECT_TRUE(ELUtils::canWriteToPath(sibling));
}

TEST(UtilsPaths, TheSharedDataFolderStaysTheFunctionsOwn)
{
    CFURLRef first = nullptr;
    CFURLRef second = nullptr;
    ASSERT_EQ(ELUtils::productAppDataFolder(first), 0);
    ASSERT_EQ(ELUtils::productAppDataFolder(second), 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    CFStringRef path = CFURLCopyFileSystemPath(first, kCFURLPOSIXPathStyle);
    EXPECT_TRUE(QDir(ZNCFStringToQString(path)).exists()) << ZNCFStringToQString(path).toStdString();
    CFRelease(path);
}

} // namespace
