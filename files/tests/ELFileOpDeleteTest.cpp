// Removing photos: which companion files join a photo's group, the question
// the user is asked, the move to the trash with its undo, and what a "no"
// or a refused place leaves untouched.

#include "files/fileops/ELFileOpItems.h"
#include "files/fileops/ELFileOpMsg.h"
#include "files/fileops/ELFileOpService.h"
#include "files/fileops/ELFileOpServiceDelegate.h"
#include "files/utils/ELFileUtils.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/widgets/VemoMessageBox.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

class Journal : public ELFileOpServiceDelegate
{
public:
    int fileOperationBegin(ELFileOpMsg &m) override { return record("begin", m); }
    int fileOperationSucceeded(ELFileOpMsg &m) override { return record("succeeded", m); }
    int fileOperationEnd(ELFileOpMsg &m) override { return record("end", m); }
    QStringList entries;

private:
    int record(const char *what, const ELFileOpMsg &m)
    {
        entries.append(QStringLiteral("%1 %2").arg(QLatin1String(what)).arg(m.kind));
        return 0;
    }
};

class RemovePhotos : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Beside the home trash, on its volume.
        ASSERT_TRUE(folder.isValid());
        VemoMessageBox::setTestResponder([this](VemoMessageBoxRequest &request) {
            requests.append(request);
            return request.answerFor(answer);
        });
    }
    void TearDown() override
    {
        VemoMessageBox::setTestResponder(nullptr);
        for (ZNPhotoLocation *location : std::as_const(locations))
            location->release();
        if (groups)
            groups->Release();
    }

    QString path(const QString &name) const { return folder.filePath(name); }
    void create(const QStringList &names)
    {
        for (const QString &name : names) {
            QFile file(path(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(name.toUtf8());
        }
    }
    // Groups of the named photos (a name ending in "/" is a folder).
    ELFileOpItemGroups *group(const QStringList &names)
    {
        for (const QString &name : names) {
            const bool isFolder = name.endsWith(QLatin1Char('/'));
            locations.append(new ZNPhotoLocation(ZNQtPath(path(name), isFolder)));
        }
        groups = ELFileUtils::buildFileOpItemGroups(locations, ZNQtPath(), 0);
        return groups;
    }
    // The file names of a group's items, in order, "+" marking one that
    // stays where it is.
    static QStringList items(const ELFileOpItemGroup *group)
    {
        QStringList names;
        for (int i = 0; i < group->itemCount(); ++i) {
            const ELFileOpItem *item = group->itemAt(i);
            names.append(item->initialPath.fileName() + (item->keepSource ? QStringLiteral("+") : QString()));
        }
        return names;
    }
    static QStringList sorted(QStringList names)
    {
        std::sort(names.begin(), names.end());
        return names;
    }
    QStringList remaining() const { return sorted(QDir(folder.path()).entryList(QDir::Files)); }
    static QStringList inTrash()
    {
        return sorted(QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/Trash/files"))
                          .entryList(QDir::Files));
    }

    QTemporaryDir folder{QDir::homePath() + QStringLiteral("/photos-XXXXXX")};
    QList<ZNPhotoLocation *> locations;
    ELFileOpItemGroups *groups = nullptr;
    QString answer = QStringLiteral("Delete");
    QList<VemoMessageBoxRequest> requests;
};

TEST_F(RemovePhotos, APhotosGroupHoldsTheCompanionsThatTravelWithIt)
{
    struct Case {
        const char *name;
        QStringList files;    // present in the folder
        QStringList selected; // in the order given
        QList<QStringList> groups;
    };
    const Case cases[] = {
        {"raw photo", {"IMG_1.NEF", "IMG_1.xmp", "IMG_1.corvel"}, {"IMG_1.NEF"},
         {{"IMG_1.NEF", "IMG_1.xmp", "IMG_1.corvel"}}},
        {"the XMP of a JPEG is no companion", {"IMG_2.jpg", "IMG_2.xmp", "IMG_2.corvel"}, {"IMG_2.jpg"},
         {{"IMG_2.jpg", "IMG_2.corvel"}}},
        {"no sidecars", {"IMG_3.jpg"}, {"IMG_3.jpg"}, {{"IMG_3.jpg"}}},
        {"a sidecar shared with a photo left out stays",
         {"IMG_4.NEF", "IMG_4.jpg", "IMG_4.corvel"}, {"IMG_4.jpg"}, {{"IMG_4.jpg", "IMG_4.corvel+"}}},
        {"both photos that share it take it",
         {"IMG_5.NEF", "IMG_5.jpg", "IMG_5.corvel"}, {"IMG_5.jpg", "IMG_5.NEF"},
         {{"IMG_5.jpg", "IMG_5.corvel"}, {"IMG_5.NEF", "IMG_5.corvel"}}},
        {"folder", {}, {"Trip/"}, {{"Trip"}}},
    };
    for (const Case &c : cases) {
        create(c.files);
        QDir(folder.path()).mkdir(QStringLiteral("Trip"));
        ELFileOpItemGroups *built = group(c.selected);
        ASSERT_NE(built, nullptr) << c.name;
        QList<QStringList> got;
        for (int g = 0; g < built->count(); ++g)
            got.append(items(built->groupAt(g)));
        EXPECT_EQ(got, c.groups) << c.name;
        built->Release();
        groups = nullptr;
        for (ZNPhotoLocation *location : std::as_const(locations))
            location->release();
        locations.clear();
    }
    EXPECT_EQ(ELFileUtils::buildFileOpItemGroups({}, ZNQtPath(), 0), nullptr);
}

TEST_F(RemovePhotos, APhotoGoesToTheTrashWithItsCompanionsAndComesBackOnUndo)
{
    create({"IMG_1.NEF", "IMG_1.xmp", "IMG_1.corvel", "IMG_9.jpg"});
    auto *journal = new Journal;
    ELFileOpService::addDelegate(journal);

    EXPECT_EQ(ELFileOpService::deleteItems(group({"IMG_1.NEF"}), nullptr), 0);
    ELFileOpService::removeDelegate(journal);

    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].title, QStringLiteral("Remove Files"));
    EXPECT_EQ(requests[0].text, QStringLiteral("Are you sure you want to move 1 item(s) to the Trash? Any "
                                               "associated versions will be moved as well."));
    EXPECT_EQ(remaining(), QStringList{"IMG_9.jpg"});
    for (const char *name : {"IMG_1.NEF", "IMG_1.xmp", "IMG_1.corvel"})
        EXPECT_TRUE(inTrash().contains(QLatin1String(name))) << name;
    EXPECT_EQ(journal->entries, QStringList({"begin 3", "succeeded 3", "end 3"}));
    journal->Release();

    ELFileOpService *service = ELFileOpService::sharedInstance();
    ASSERT_TRUE(service->canUndo());
    service->undo();
    EXPECT_EQ(remaining(), QStringList({"IMG_1.NEF", "IMG_1.corvel", "IMG_1.xmp", "IMG_9.jpg"}));
    EXPECT_FALSE(inTrash().contains(QStringLiteral("IMG_1.NEF")));
    QFile xmp(path("IMG_1.xmp"));
    ASSERT_TRUE(xmp.open(QIODevice::ReadOnly));
    EXPECT_EQ(xmp.readAll(), "IMG_1.xmp");
}

TEST_F(RemovePhotos, ASharedSidecarStaysWithThePhotoThatStillUsesIt)
{
    create({"IMG_4.NEF", "IMG_4.jpg", "IMG_4.corvel"});
    EXPECT_EQ(ELFileOpService::deleteItems(group({"IMG_4.jpg"}), nullptr), 0);
    EXPECT_EQ(remaining(), QStringList({"IMG_4.NEF", "IMG_4.corvel"}));
}

TEST_F(RemovePhotos, DecliningLeavesEverythingInPlace)
{
    create({"IMG_1.NEF", "IMG_1.xmp", "IMG_1.corvel"});
    const QStringList trashBefore = inTrash();
    answer = QStringLiteral("Cancel");
    EXPECT_EQ(ELFileOpService::deleteItems(group({"IMG_1.NEF"}), nullptr), 1007);
    EXPECT_EQ(requests.size(), 1);
    EXPECT_EQ(remaining(), QStringList({"IMG_1.NEF", "IMG_1.corvel", "IMG_1.xmp"}));
    EXPECT_EQ(inTrash(), trashBefore);
}

TEST_F(RemovePhotos, RefusedRequestsNeverAskToDelete)
{
    EXPECT_EQ(ELFileOpService::deleteItems(nullptr, nullptr), 1005);

    // Nothing but a sidecar.
    create({"IMG_1.xmp"});
    EXPECT_EQ(ELFileOpService::deleteItems(group({"IMG_1.xmp"}), nullptr), -1);
    EXPECT_TRUE(requests.isEmpty());
    EXPECT_EQ(remaining(), QStringList{"IMG_1.xmp"});

    // A whole volume (refused as unwritable, or as a volume with a word to
    // the user).
    ZNPhotoLocation *root = new ZNPhotoLocation(ZNQtPath(QStringLiteral("/"), true));
    ELFileOpItemGroups *volume = ELFileUtils::buildFileOpItemGroups({root}, ZNQtPath(), 0);
    root->release();
    EXPECT_EQ(ELFileOpService::deleteItems(volume, nullptr), -1);
    volume->Release();
    for (const VemoMessageBoxRequest &request : std::as_const(requests))
        EXPECT_EQ(request.title, QStringLiteral("Permission Denied"));
}

} // namespace
