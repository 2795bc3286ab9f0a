// The photo-settings cache: 16-bit images kept on disk by key, referenced
// by settings, evicted when unreferenced and over its size.

#include "platform/qtcore/services/ZNPhotoSettingsCacheMgr.h"

#include "platform/core/ZNImage.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

ZNImageRef image8(int width, int height)
{
    ZNImageRef image = nullptr;
    EXPECT_EQ(ZNImageCreateWithParams2(ZNRect{0, 0, width, height}, 8, 3, 2, &image), 0);
    return image;
}

class PhotoSettingsCache : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(cache->initializeInFolder(dir.filePath(QStringLiteral("PSC"))), 0); }
    void TearDown() override { cache->shutdown(); }
    QStringList files() const
    {
        QStringList out;
        QDirIterator it(dir.filePath(QStringLiteral("PSC")), {QStringLiteral("*.tif")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            out.append(it.next());
        return out;
    }
    ZNPhotoSettingsCacheMgr *cache = ZNPhotoSettingsCacheMgr::sharedInstance();
    QTemporaryDir dir;
};

TEST_F(PhotoSettingsCache, StoredImagesComeBackAs16BitsAfterAReopen)
{
    ZNImageRef image = image8(40, 30);
    ASSERT_EQ(cache->store(QStringLiteral("blur-1"), image), 0);
    ZNImageRelease(image);
    EXPECT_EQ(files().size(), 1);
    EXPECT_EQ(cache->store(QString(), nullptr), 1026);

    ASSERT_EQ(cache->shutdown(), 0);
    ASSERT_EQ(cache->initializeInFolder(dir.filePath(QStringLiteral("PSC"))), 0);
    ZNImageRef back = nullptr;
    ASSERT_EQ(cache->copyImage(QStringLiteral("blur-1"), &back), 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(ZNImageGetWidth(back), 40);
    EXPECT_EQ(ZNImageGetHeight(back), 30);
    EXPECT_EQ(ZNImageGetDepth(back), 16);
    ZNImageRelease(back);
    EXPECT_EQ(cache->copyImage(QStringLiteral("never"), &back), 1006);

    // A file deleted behind the index is a miss.
    ASSERT_TRUE(QFile::remove(files().first()));
    EXPECT_EQ(cache->copyImage(QStringLiteral("blur-1"), &back), 1006);
    EXPECT_FALSE(cache->contains(QStringLiteral("blur-1")));
}

TEST_F(PhotoSettingsCache, OnlyUnreferencedImagesAreEvictedOverTheSize)
{
    ZNImageRef image = image8(64, 64);
    for (const char *key : {"a", "b", "c"})
        ASSERT_EQ(cache->store(QString::fromLatin1(key), image), 0);
    ASSERT_EQ(cache->addRefs({QStringLiteral("a")}), 0);
    ASSERT_EQ(cache->addRefs({QStringLiteral("a"), QStringLiteral("b")}), 0);
    EXPECT_EQ(cache->refCount(QStringLiteral("a")), 2);
    cache->setMaxBytes(1);  // everything unreferenced goes
    EXPECT_TRUE(cache->contains(QStringLiteral("a")));
    EXPECT_TRUE(cache->contains(QStringLiteral("b")));
    EXPECT_FALSE(cache->contains(QStringLiteral("c")));
    ASSERT_EQ(cache->removeRefs({QStringLiteral("b")}), 0);
    EXPECT_FALSE(cache->contains(QStringLiteral("b")));
    EXPECT_TRUE(cache->contains(QStringLiteral("a")));
    EXPECT_EQ(files().size(), 1);
    cache->setMaxBytes(0);
    ZNImageRelease(image);
}

TEST_F(PhotoSettingsCache, MemoryImagesFollowTheirDocumentAndPurgeEmptiesAll)
{
    int owner = 0;
    ZNImageRef image = image8(16, 16);
    ASSERT_EQ(cache->store(QStringLiteral("mask"), image, &owner), 0);
    ZNImageRef back = nullptr;
    ASSERT_EQ(cache->copyImage(QStringLiteral("mask"), &back), 0);
    EXPECT_EQ(back, image) << "the document's image itself, from memory";
    ZNImageRelease(back);
    cache->purgeMemoryTexturesForDocCtrlr(&owner);
    ASSERT_EQ(cache->copyImage(QStringLiteral("mask"), &back), 0);
    EXPECT_NE(back, image) << "read from its file";
    ZNImageRelease(back);
    ZNImageRelease(image);

    ASSERT_EQ(cache->purge(), 0);
    EXPECT_FALSE(cache->contains(QStringLiteral("mask")));
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(PhotoSettingsCache, MessagesReachTheCallbackUntilShutdown)
{
    int calls = 0;
    cache->setCB([&](const QList<ZNNDServiceMsg> &messages) { calls += int(messages.size()); });
    ZNNDServiceMsg message;
    message.kind = ZNNDServiceMsg::kPhotoSettingsStored;
    cache->handleMessages({message, message});
    EXPECT_EQ(calls, 2);
    cache->shutdown();
    cache->handleMessages({message});
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(cache->isInitialized());
}

} // namespace
