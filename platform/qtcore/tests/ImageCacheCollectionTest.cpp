#include "platform/qtcore/services/ZNImageCacheCollection.h"
#include "platform/qtcore/services/ZNImageCacheMgr.h"
#include "platform/qtcore/services/ZNImageCacheParams.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtGui/QColor>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr int kFastBrowse = 7;

QImage solid(const QSize &size, const QColor &colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(size, format);
    image.fill(colour);
    return image;
}

bool colourNear(const QColor &a, const QColor &b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct Released {
    void operator()(ZNImageCacheCollection *c) const
    {
        if (c)
            c->Release();
    }
};
using Collection = std::unique_ptr<ZNImageCacheCollection, Released>;

class ImageCacheCollection : public ::testing::Test {
protected:
    // In a folder that does not exist yet: the cache makes it.
    QString databasePath() const { return dir.filePath(QStringLiteral("ImageCache/FastBrowse.db")); }
    Collection open(int kind = kFastBrowse) const
    {
        ZNImageCacheParams params;
        params.setCacheFolder(ZNQtPath(dir.filePath(QStringLiteral("ImageCache/FastBrowse")), true));
        params.setDatabasePath(ZNQtPath(databasePath()));
        return Collection(ZNImageCacheCollection::createFastCacheCollection(&params, kind));
    }
    QTemporaryDir dir;
};

TEST_F(ImageCacheCollection, StoredImagesReadBackByKeyAndKind)
{
    Collection cache = open();
    ASSERT_TRUE(cache);
    EXPECT_TRUE(cache->isStoring());
    EXPECT_EQ(cache->GetRefCount(), 1);

    const QImage opaque = solid(QSize(40, 30), QColor(200, 60, 20));
    QImage translucent = solid(QSize(20, 10), QColor(10, 20, 200), QImage::Format_ARGB32);
    for (int x = 0; x < 10; ++x)
        translucent.setPixelColor(x, 0, QColor(0, 0, 0, 0));
    ASSERT_EQ(cache->write(QStringLiteral("opaque"), opaque), 0);
    ASSERT_EQ(cache->write(QStringLiteral("translucent"), translucent), 0);
    EXPECT_TRUE(QFileInfo::exists(databasePath()));

    QImage image;
    ASSERT_TRUE(cache->read(QStringLiteral("opaque"), image));
    EXPECT_EQ(image.size(), opaque.size());
    EXPECT_TRUE(colourNear(image.pixelColor(20, 15), QColor(200, 60, 20)));
    ASSERT_TRUE(cache->read(QStringLiteral("translucent"), image));
    EXPECT_EQ(image.size(), translucent.size());
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "transparency survives";
    EXPECT_EQ(image.pixelColor(15, 5), QColor(10, 20, 200)) << "stored losslessly";

    // A newer image under the same key replaces the old one.
    ASSERT_EQ(cache->write(QStringLiteral("opaque"), solid(QSize(8, 8), Qt::white)), 0);
    ASSERT_TRUE(cache->read(QStringLiteral("opaque"), image));
    EXPECT_EQ(image.size(), QSize(8, 8));

    EXPECT_FALSE(cache->read(QStringLiteral("never stored"), image));
    EXPECT_FALSE(cache->read(QString(), image));
    EXPECT_EQ(cache->write(QString(), opaque), 1026);
    EXPECT_EQ(cache->write(QStringLiteral("null"), QImage()), 1026);

    // Another kind in the same database sees none of it.
    Collection other = open(kFastBrowse + 1);
    EXPECT_FALSE(other->read(QStringLiteral("translucent"), image));

    ASSERT_EQ(cache->remove(QStringLiteral("translucent")), 0);
    EXPECT_FALSE(cache->read(QStringLiteral("translucent"), image));
    EXPECT_EQ(cache->remove(QStringLiteral("translucent")), 0) << "removing a missing key is no error";

    // What is stored outlives the collection.
    cache.reset();
    other.reset();
    EXPECT_TRUE(open()->read(QStringLiteral("opaque"), image));
}

TEST_F(ImageCacheCollection, AChangedFileGetsAnotherKeyAndMisses)
{
    const QString photo = dir.filePath(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(writeFile(photo, QByteArray(1000, 'a')));
    const QSize size(800, 600);
    const QString key = ZNImageCacheCollection::makeCacheKey(photo, size);
    ASSERT_FALSE(key.isEmpty());
    EXPECT_TRUE(key.startsWith(QFileInfo(photo).absoluteFilePath()));
    EXPECT_EQ(ZNImageCacheCollection::makeCacheKey(photo, size), key) << "stable while the file is unchanged";
    EXPECT_NE(ZNImageCacheCollection::makeCacheKey(photo, QSize(160, 120)), key) << "the size is part of it";
    {
        // The same path written relative to the working folder.
        const QString saved = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        EXPECT_EQ(ZNImageCacheCollection::makeCacheKey(QStringLiteral("photo.jpg"), size), key);
        QDir::setCurrent(saved);
    }

    Collection cache = open();
    ASSERT_EQ(cache->write(key, solid(QSize(8, 6), Qt::red)), 0);
    QImage image;
    EXPECT_TRUE(cache->read(ZNImageCacheCollection::makeCacheKey(photo, size), image));

    struct Edit {
        const char *what;
        std::function<bool()> apply;
    };
    const std::vector<Edit> edits = {
        {"same length, new time", [&] {
             QFile file(photo);
             return file.open(QIODevice::ReadWrite)
                    && file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
         }},
        {"new length", [&] { return writeFile(photo, QByteArray(1200, 'b')); }},
    };
    QString previous = key;
    for (const Edit &edit : edits) {
        SCOPED_TRACE(edit.what);
        ASSERT_TRUE(edit.apply());
        const QString changed = ZNImageCacheCollection::makeCacheKey(photo, size);
        EXPECT_NE(changed, previous);
        EXPECT_FALSE(cache->read(changed, image));
        previous = changed;
    }

    EXPECT_TRUE(ZNImageCacheCollection::makeCacheKey(dir.filePath(QStringLiteral("gone.jpg")), size).isEmpty());
    EXPECT_TRUE(ZNImageCacheCollection::makeCacheKey(dir.path(), size).isEmpty()) << "a folder is no photo";
    EXPECT_TRUE(ZNImageCacheCollection::makeCacheKey(QString(), size).isEmpty());
}

TEST_F(ImageCacheCollection, WithoutParametersNothingIsStored)
{
    ZNImageCacheParams noDatabase;
    noDatabase.setCacheFolder(ZNQtPath(dir.path(), true));
    for (const ZNImageCacheParams *params : std::vector<const ZNImageCacheParams *>{nullptr, &noDatabase}) {
        Collection cache(ZNImageCacheCollection::createFastCacheCollection(params, kFastBrowse));
        ASSERT_TRUE(cache);
        EXPECT_FALSE(cache->isStoring());
        EXPECT_EQ(cache->kind(), kFastBrowse);
        EXPECT_EQ(cache->write(QStringLiteral("key"), solid(QSize(4, 4), Qt::red)), 0);
        QImage image;
        EXPECT_FALSE(cache->read(QStringLiteral("key"), image));
        EXPECT_TRUE(image.isNull());
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty()) << "no file made";
}

// A database that is not one, and one whose pages were overwritten after
// it was written: both are moved aside and the cache works again.
TEST_F(ImageCacheCollection, ADamagedDatabaseIsMovedAsideAndMadeAnew)
{
    struct Case {
        const char *what;
        std::function<void(const QString &)> damage;
    };
    const std::vector<Case> cases = {
        {"not a database",
         [](const QString &path) {
             QByteArray noise;
             for (int i = 0; i < 20000; ++i)
                 noise.append(char((i * 131) & 0xff));
             ASSERT_TRUE(writeFile(path, noise));
         }},
        {"pages overwritten",
         [this](const QString &path) {
             {
                 Collection cache = open();
                 // The images live in files beside the index: enough
                 // entries for an index of several pages.
                 for (int i = 0; i < 200; ++i)
                     ASSERT_EQ(cache->write(QString::number(i), solid(QSize(8, 8), QColor(i, 0, 0))), 0);
             }
             // Closed, so that everything is in the database file itself.
             ZNImageCacheMgr::shutdown();
             // Keep the first page (header and schema), scramble the rest.
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             const qint64 size = file.size();
             ASSERT_GT(size, 8192);
             file.seek(4096);
             QByteArray noise(int(size - 4096), '\0');
             for (int i = 0; i < noise.size(); ++i)
                 noise[i] = char((i * 97 + 13) & 0xff);
             file.write(noise);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir().mkpath(QFileInfo(databasePath()).absolutePath());
        QFile::remove(databasePath());
        QFile::remove(databasePath() + QStringLiteral(".damaged"));
        c.damage(databasePath());

        Collection cache = open();
        QImage image;
        EXPECT_FALSE(cache->read(QStringLiteral("1"), image));
        EXPECT_TRUE(QFileInfo::exists(databasePath() + QStringLiteral(".damaged")));
        ASSERT_EQ(cache->write(QStringLiteral("after"), solid(QSize(8, 8), Qt::blue)), 0);
        EXPECT_TRUE(cache->read(QStringLiteral("after"), image));
        // A second collection opened afterwards finds the new database.
        EXPECT_TRUE(open()->read(QStringLiteral("after"), image));
    }
}

TEST_F(ImageCacheCollection, CollectionsOnOneDatabaseWorkFromSeveralThreads)
{
    Collection first = open();
    Collection second = open();
    constexpr int kThreads = 4;
    constexpr int kImages = 10;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < kThreads; ++t) {
        ZNImageCacheCollection *cache = t % 2 ? second.get() : first.get();
        threads.emplace_back(QThread::create([cache, t] {
            for (int i = 0; i < kImages; ++i) {
                const QString key = QStringLiteral("%1-%2").arg(t).arg(i);
                EXPECT_EQ(cache->write(key, solid(QSize(16, 16), QColor(t * 50, i * 20, 0))), 0) << key.toStdString();
                QImage image;
                EXPECT_TRUE(cache->read(key, image)) << key.toStdString();
            }
        }));
        threads.back()->start();
    }
    for (auto &thread : threads)
        ASSERT_TRUE(thread->wait(30000));

    for (ZNImageCacheCollection *cache : {first.get(), second.get()})
        for (int t = 0; t < kThreads; ++t)
            for (int i = 0; i < kImages; ++i) {
                QImage image;
                ASSERT_TRUE(cache->read(QStringLiteral("%1-%2").arg(t).arg(i), image));
                EXPECT_TRUE(colourNear(image.pixelColor(8, 8), QColor(t * 50, i * 20, 0)));
            }
}

} // namespace
