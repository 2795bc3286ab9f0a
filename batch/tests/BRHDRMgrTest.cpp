// HDR requests and the batches of this edition: the photo-count checks, the
// hand-over of photos by path, the start module's notice of a new photo,
// and one batch at a time.

#include "batch/hdrmerge/BLHDRMgr.h"
#include "batch/hdrmerge/BRHDRBatchMgr.h"
#include "batch/hdrmerge/BRHDRMgr.h"
#include "batch/portrait/BRPortraitBatchMgr.h"
#include "platform/qtcore/ZNPhotoLocationFactory.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/ZNExploreParams.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/widgets/VemoMessageBox.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

std::vector<ZNExploreKey> someKeys(int count)
{
    std::vector<ZNExploreKey> keys;
    for (int i = 0; i < count; ++i)
        keys.emplace_back(QByteArray("photo-") + QByteArray::number(i));
    return keys;
}

class Messages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VemoMessageBox::setTestResponder([this](VemoMessageBoxRequest &request) {
            asked.append(request);
            if (whileAsked) {
                const std::function<void()> once = std::move(whileAsked);
                whileAsked = nullptr;
                once();
            }
            return int(QMessageBox::Ok);
        });
    }
    void TearDown() override { VemoMessageBox::setTestResponder(nullptr); }

    QList<VemoMessageBoxRequest> asked;
    // Runs once, while the next box is up.
    std::function<void()> whileAsked;
};

using HDRRequest = Messages;

TEST_F(HDRRequest, ThePhotoCountDecidesTheAnswer)
{
    struct Case {
        int photos;
        int result;
        const char *title;
        const char *textPart;
    };
    const Case cases[] = {
        {0, 1007, "Not Enough Photos to Create an HDR", "Too few valid photos"},
        {1, 1007, "Not Enough Photos to Create an HDR", "Too few valid photos"},
        {2, 1025, "HDR Not Available", "not part of this edition"},
        {13, 1025, "HDR Not Available", "not part of this edition"},
        {14, 1007, "Too Many Photos for HDR creation",
         "The maximum number of photos for HDR creation is 13.  Please deselect"},
    };
    for (const Case &c : cases) {
        asked.clear();
        BRHDRMgr manager;
        manager.setItems(someKeys(c.photos));
        EXPECT_EQ(manager.createHdr(nullptr), c.result) << c.photos;
        ASSERT_EQ(asked.size(), 1) << c.photos;
        EXPECT_EQ(asked[0].title, QLatin1String(c.title)) << c.photos;
        EXPECT_TRUE(asked[0].text.contains(QLatin1String(c.textPart))) << c.photos;
    }
}

TEST(HDRPhotosFromPaths, FoundInOrderUntilTheFirstFailure)
{
    BRHDRMgr manager;
    manager.setItems(someKeys(3));
    EXPECT_EQ(manager.setItemsFromPaths({ZNQtPath(QStringLiteral("/photos/a.jpg"))}), 1063) << "no catalog";
    EXPECT_TRUE(manager.keys().empty());

    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    ZNExploreParams params;
    params.setValue(ZNExploreParams::kDatastoreLocation, scratch.filePath(QStringLiteral("store")));
    ASSERT_EQ(ZNExploreService::initialize(params, 0, nullptr), 0);
    QList<ZNQtPath> paths;
    for (const char *name : {"a.jpg", "b.jpg", "missing.jpg", "c.jpg"}) {
        const QString path = scratch.filePath(QLatin1String(name));
        if (QByteArray(name) != "missing.jpg") {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("\xFF\xD8\xFF");
        }
        paths.append(ZNQtPath(path));
    }

    EXPECT_EQ(manager.setItemsFromPaths(paths), 1059);
    ASSERT_EQ(manager.keys().size(), 2u);
    ZNExploreKey expected;
    ZNExploreService::sharedInstance()->keyFromPath(paths[1], expected);
    EXPECT_EQ(manager.keys()[1], expected);
    ZNExploreService::shutdown();
}

TEST(StartModuleHDR, TheStartModuleHearsOfANewPhotoThatIsAFile)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString photo = scratch.filePath(QStringLiteral("Lake_HDR.znphoto"));
    QFile file(photo);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ZNPhotoLocationFactory::setKeyResolver([&](const ZNExploreKey &key, ZNQtPath &path, QString &, bool &) {
        if (key.value() == "file")
            path = ZNQtPath(photo);
        else if (key.value() == "folder")
            path = ZNQtPath(scratch.path(), true);
        else
            return 1006;
        return 0;
    });

    struct Case {
        const char *key;
        int result;
        bool told;
    };
    for (const Case &c : {Case{"file", 0, true}, Case{"folder", 0, false}, Case{"gone", 1006, false}}) {
        BLHDRMgr manager(nullptr);
        QList<ZNExploreKey> told;
        QObject::connect(&manager, &BLHDRMgr::successSelectKey,
                         [&told](const ZNExploreKey &key) { told.append(key); });
        const ZNExploreKey key{QByteArray(c.key)};
        EXPECT_EQ(manager.revealResult(key), c.result) << c.key;
        EXPECT_EQ(told, c.told ? QList<ZNExploreKey>{key} : QList<ZNExploreKey>()) << c.key;
    }
    ZNPhotoLocationFactory::setKeyResolver(nullptr);
}

using Batches = Messages;

TEST_F(Batches, OneBatchAtATimeAndNoneOfferedInThisEdition)
{
    struct Case {
        const char *name;
        std::function<int()> run;
        const char *title;
    };
    const Case cases[] = {
        {"HDR", [] { return BRHDRBatchMgr().run(); }, "HDR Batch"},
        {"portrait", [] { return BRPortraitBatchMgr().run(); }, "Portrait Batch"},
    };
    for (const Case &c : cases) {
        for (const Case &second : cases) {
            asked.clear();
            int secondResult = 0;
            whileAsked = [&] { secondResult = second.run(); };
            EXPECT_EQ(c.run(), 1025) << c.name;
            EXPECT_EQ(secondResult, 1003) << c.name << " then " << second.name;
            ASSERT_EQ(asked.size(), 1) << c.name;
            EXPECT_EQ(asked[0].title, QLatin1String(c.title));
        }
        // Once it has ended, the next one may run.
        EXPECT_EQ(c.run(), 1025) << c.name;
    }
}

} // namespace
