// Edit backups: one per photo (file name and GUID), written whole or not at
// all, found again on opening, and removed even when already gone.

#include "edit/backup/PCBackupMgr.h"

#include "platform/core/ZNImage.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/document/ZNDoc.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackDocBuilder.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A small photo's document controller, named after path.
ZNRef<ZNCoreStackDocCtrlr> photoDoc(const QString &path, bool withPixels = true)
{
    if (!withPixels) {
        ZNRef<ZNCoreStackDocCtrlr> empty(new PCStackDocCtrlr);
        empty->setDocPath(path);
        return empty;
    }
    ZNDocRef doc = ZNDocCreateWithParams(ZNRect{0, 0, 8, 6}, kZNImageModelRGB, 8, 3, 1, 72, 72);
    ZNImageRef image = nullptr;
    ZNImageCreateWithParams2(ZNRect{0, 0, 8, 6}, 8, 3, kZNImageModelRGB, &image);
    ZNImageFill(image, 0.5);
    ZNDocSetCompositeImage(doc, image);
    ZNImageRelease(image);
    ZNCoreStackDocCtrlr *made = nullptr;
    ZNCoreStackDocBuilder::makeDocCtrlr(doc, nullptr, ZNCoreStackBuilderParams(), nullptr, &made);
    ZNDocRelease(doc);
    made->setDocPath(path);
    return ZNRef<ZNCoreStackDocCtrlr>(made);
}

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class BackupMgr : public ::testing::Test
{
protected:
    void SetUp() override { PCBackupMgr::setBackupFolder(ZNQtPath(mDir.filePath(QStringLiteral("ProcessBackup")), true)); }
    void TearDown() override { PCBackupMgr::setBackupFolder(ZNQtPath()); }
    QStringList files() const
    {
        return QDir(mDir.filePath(QStringLiteral("ProcessBackup"))).entryList(QDir::Files, QDir::Name);
    }
    QTemporaryDir mDir;
};

} // namespace

TEST_F(BackupMgr, OneFileNameInTwoFoldersGivesTwoBackups)
{
    const ZNRef<ZNCoreStackDocCtrlr> first = photoDoc(QStringLiteral("/photos/a/IMG_1.jpg"));
    const ZNRef<ZNCoreStackDocCtrlr> second = photoDoc(QStringLiteral("/photos/b/IMG_1.jpg"));
    ZNRef<PCBackupMgr> one(new PCBackupMgr);
    ZNRef<PCBackupMgr> two(new PCBackupMgr);
    ASSERT_EQ(one->backup(nullptr, first.get(), QStringLiteral("guid-a"), true), 0);
    ASSERT_EQ(two->backup(nullptr, second.get(), QStringLiteral("guid-b"), false), 0);
    EXPECT_EQ(files(), (QStringList{QStringLiteral("IMG_1.jpg - guid-a.backup.znphoto"),
                                    QStringLiteral("IMG_1.jpg - guid-a.settings.backup"),
                                    QStringLiteral("IMG_1.jpg - guid-b.settings.backup")}))
        << "no temporary file is left either";
    CFDataRef archive = nullptr;
    ASSERT_EQ(first->createArchive(archive), 0);
    const ZNCFRef<CFDataRef> owned(archive);
    EXPECT_EQ(read(one->settingsBackupPath().path()), ZNCFDataToByteArray(archive)) << "stored byte for byte";

    // Opening the photo again finds its own backup only.
    ZNRef<PCBackupMgr> reopened(new PCBackupMgr);
    ASSERT_EQ(reopened->loadBackup(ZNQtPath(QStringLiteral("/photos/a/IMG_1.jpg")), QStringLiteral("guid-a")), 0);
    ASSERT_TRUE(reopened->hasBackup());
    EXPECT_TRUE(CFEqual(reopened->backupSettings(), archive));
    EXPECT_EQ(reopened->docBackupPath().path(), one->docBackupPath().path());

    ZNRef<PCBackupMgr> fresh(new PCBackupMgr);
    ASSERT_EQ(fresh->loadBackup(ZNQtPath(QStringLiteral("/photos/c/IMG_1.jpg")), QStringLiteral("guid-c")), 0);
    EXPECT_FALSE(fresh->hasBackup());
    EXPECT_TRUE(fresh->docBackupPath().path().endsWith(QLatin1String("IMG_1.jpg - guid-c.backup.znphoto")));

    // Removing twice is fine; the other photo's backup stays.
    reopened->removeBackup();
    reopened->removeBackup();
    EXPECT_FALSE(reopened->hasBackup());
    EXPECT_EQ(files(), QStringList{QStringLiteral("IMG_1.jpg - guid-b.settings.backup")});

    // A GUID from outside cannot lead out of the folder.
    EXPECT_EQ(PCBackupMgr::baseName(QStringLiteral("x.jpg"), QStringLiteral("../../etc")),
              QStringLiteral("x.jpg - .._.._etc"));
}

TEST_F(BackupMgr, AFailedWriteLeavesThePreviousBackup)
{
    const QString photo = QStringLiteral("/photos/IMG_2.jpg");
    ZNRef<PCBackupMgr> mgr(new PCBackupMgr);
    ASSERT_EQ(mgr->backup(nullptr, photoDoc(photo).get(), QStringLiteral("g"), true), 0);
    const QByteArray docBefore = read(mgr->docBackupPath().path());
    ASSERT_FALSE(docBefore.isEmpty());

    // The same photo whose document cannot be written (no pixels): the
    // document backup fails and the earlier one is still whole.
    EXPECT_EQ(mgr->backup(nullptr, photoDoc(photo, false).get(), QStringLiteral("g"), true), 1005);
    EXPECT_EQ(read(mgr->docBackupPath().path()), docBefore);
    EXPECT_EQ(files().size(), 2) << "no temporary file is left";
    EXPECT_FALSE(read(mgr->settingsBackupPath().path()).isEmpty());

    EXPECT_EQ(mgr->backup(nullptr, nullptr, QStringLiteral("g"), false), 1026);
}
