#include "app/shell/ELFileListPersister.h"

#include "platform/tyl/ZNBookmark.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QStringList visible(const ELFileListPersister &list)
{
    QStringList out;
    list.paths(out);
    return out;
}

// Every entry's path in list order, hidden ones included.
QStringList all(const ELFileListPersister &list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.entryAt(i)->path();
    return out;
}

TEST(FileListPersister, AddingMovesKnownPathsToTheFront)
{
    ELFileListPersister list;
    EXPECT_EQ(list.addPath(QString()), nullptr);
    list.addPath("/photos/a.jpg");
    list.addPath("/photos/b.jpg");
    ZNBookmark *front = list.addPath("/photos/a.jpg");
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->path(), "/photos/a.jpg");
    EXPECT_EQ(visible(list), QStringList({"/photos/a.jpg", "/photos/b.jpg"}));

    // Letter case and Unicode composition do not make a new entry.
    const QString composed = QString::fromUtf8("/photos/\xC3\xA9t\xC3\xA9.jpg");      // é as one character
    const QString decomposed = QString::fromUtf8("/photos/e\xCC\x81te\xCC\x81.JPG"); // e + combining accent
    list.addPath(composed);
    list.addPath("/photos/B.JPG");
    list.addPath(decomposed);
    EXPECT_EQ(all(list), QStringList({composed, "/photos/b.jpg", "/photos/a.jpg"}));

    // Looking an entry up ignores case only.
    EXPECT_NE(list.entryForPath("/PHOTOS/A.JPG"), nullptr);
    EXPECT_EQ(list.entryForPath(decomposed), nullptr);
}

TEST(FileListPersister, FoldersAreBookmarkedAsFolders)
{
    QTemporaryDir dir;
    ELFileListPersister list;
    EXPECT_TRUE(list.addPath(dir.path())->isFolder());
    EXPECT_FALSE(list.addPath(dir.filePath("missing.jpg"))->isFolder());
}

TEST(FileListPersister, LimitDropsTheLastEntryHiddenOnesFirst)
{
    ELFileListPersister list;
    list.setMaxCount(3);
    for (const char *path : {"/1", "/2", "/3"})
        list.addPath(path);
    EXPECT_NE(list.removePath("/3"), nullptr);
    EXPECT_EQ(list.removePath("/none"), nullptr);
    list.addPath("/4");
    EXPECT_EQ(all(list), QStringList({"/4", "/2", "/1"}));

    // A hidden entry added again is shown again, at the front.
    list.hidePath("/1");
    EXPECT_EQ(visible(list), QStringList({"/4", "/2"}));
    list.addPath("/1");
    EXPECT_EQ(visible(list), QStringList({"/1", "/4", "/2"}));
}

TEST(FileListPersister, SavedListLoadsBackWithHiddenEntries)
{
    ELFileListPersister list;
    for (const char *path : {"/a", "/b", "/c"})
        list.addPath(path);
    list.hidePath("/b");
    QByteArray bytes("prefix");
    list.save(bytes);
    ASSERT_TRUE(bytes.startsWith("prefix"));

    ELFileListPersister loaded;
    EXPECT_EQ(loaded.load(bytes.mid(6)), 0);
    EXPECT_EQ(all(loaded), QStringList({"/c", "/a", "/b"}));
    EXPECT_EQ(visible(loaded), QStringList({"/c", "/a"}));
}

TEST(FileListPersister, LoadKeepsTheFirstEntriesUpToTheLimit)
{
    ELFileListPersister big;
    QStringList expected;
    for (int i = 15; i >= 1; --i)
        big.addPath(QStringLiteral("/photo%1").arg(i));
    for (int i = 1; i <= 10; ++i)
        expected << QStringLiteral("/photo%1").arg(i);
    QByteArray bytes;
    big.save(bytes);

    ELFileListPersister recent;
    recent.setMaxCount(10);
    EXPECT_EQ(recent.load(bytes), 0);
    EXPECT_EQ(all(recent), expected);
}

TEST(FileListPersister, BytesThatAreNoListChangeNothing)
{
    ELFileListPersister list;
    list.addPath("/kept");
    EXPECT_EQ(list.load(QByteArray()), 0);
    EXPECT_EQ(list.load(QByteArray("no property list")), -1);
    EXPECT_EQ(list.load(QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>")), -1);
    EXPECT_EQ(all(list), QStringList({"/kept"}));
}

} // namespace
