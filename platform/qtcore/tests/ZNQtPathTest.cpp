#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/ZNQtPathUtils.h"

#include "platform/core/ZNProduct.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonObject>
#include <QtCore/QSet>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <gtest/gtest.h>

namespace {

QString urlText(CFURLRef url)
{
    return url ? ZNCFStringToQString(CFURLGetString(url)) : QString();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(ZNQtPath, TextIsCanonicalAndSplitsIntoParts)
{
    struct Case {
        const char *given;
        const char *path;
        const char *fileName;
        const char *baseName;
        const char *suffix;
        const char *parent;
    };
    const Case cases[] = {
        {"/home/u/Pictures/photo.NEF", "/home/u/Pictures/photo.NEF", "photo.NEF", "photo", "NEF", "/home/u/Pictures"},
        {"/home//u/./x/../Pictures/", "/home/u/Pictures", "Pictures", "Pictures", "", "/home/u"},
        {"/archive.tar.gz", "/archive.tar.gz", "archive.tar.gz", "archive.tar", "gz", "/"},
        {"/home/u/.hidden", "/home/u/.hidden", ".hidden", ".hidden", "", "/home/u"},
        {"/", "/", "", "", "", ""},
        {"relative/name.jpg", "relative/name.jpg", "name.jpg", "name", "jpg", "relative"},
        {"", "", "", "", "", ""},
    };
    for (const Case &c : cases) {
        const ZNQtPath path(QString::fromUtf8(c.given));
        SCOPED_TRACE(c.given);
        EXPECT_EQ(path.path(), QString::fromUtf8(c.path));
        EXPECT_EQ(path.fileName(), QString::fromUtf8(c.fileName));
        EXPECT_EQ(path.baseName(), QString::fromUtf8(c.baseName));
        EXPECT_EQ(path.suffix(), QString::fromUtf8(c.suffix));
        EXPECT_EQ(path.parent().path(), QString::fromUtf8(c.parent));
    }
    EXPECT_EQ(ZNQtPath(QStringLiteral("/a/b/c.jpg")).split(), (QStringList{"a", "b", "c.jpg"}));
    EXPECT_TRUE(ZNQtPath(QStringLiteral("/")).split().isEmpty());
    EXPECT_TRUE(ZNQtPath(QStringLiteral("/a/b")).parent().isFolder());
}

TEST(ZNQtPath, FolderFlagDecidesPathOnlyAndAppending)
{
    const ZNQtPath folder(QStringLiteral("/data/photos"), true);
    const ZNQtPath file(QStringLiteral("/data/photos/a.jpg"), false);
    EXPECT_EQ(folder.pathOnly(), folder);
    EXPECT_EQ(file.pathOnly(), folder);

    const ZNQtPath appended = folder.appended(QStringLiteral("2024"), true).appended(QStringLiteral("b.tif"), false);
    EXPECT_EQ(appended.path(), QStringLiteral("/data/photos/2024/b.tif"));
    EXPECT_FALSE(appended.isFolder());
    EXPECT_EQ(folder.appended(QStringLiteral("x/y/"), true).path(), QStringLiteral("/data/photos/x/y"));
    EXPECT_EQ(ZNQtPath().appended(QStringLiteral("/only"), true).path(), QStringLiteral("/only"));
    EXPECT_EQ(ZNQtPath(QStringLiteral("/"), true).appended(QStringLiteral("tmp"), true).path(), QStringLiteral("/tmp"));

    ZNQtPath inPlace(QStringLiteral("/reports"), true);
    inPlace.append(QStringLiteral("r.txt"), false);
    EXPECT_EQ(inPlace, ZNQtPath(QStringLiteral("/reports/r.txt")));
}

TEST(ZNQtPath, StartsWithComparesWholeLevels)
{
    struct Case { const char *path; const char *prefix; Qt::CaseSensitivity cs; bool expected; };
    const Case cases[] = {
        {"/a/b/c", "/a/b", Qt::CaseSensitive, true},
        {"/a/b", "/a/b", Qt::CaseSensitive, true},
        {"/a/b2", "/a/b", Qt::CaseSensitive, false},
        {"/a/B/c", "/a/b", Qt::CaseSensitive, false},
        {"/a/B/c", "/a/b", Qt::CaseInsensitive, true},
        {"/a/b", "/", Qt::CaseSensitive, true},
        {"/a/b", "", Qt::CaseSensitive, false},
        {"/a", "/a/b", Qt::CaseSensitive, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZNQtPath(QString::fromUtf8(c.path)).startsWith(ZNQtPath(QString::fromUtf8(c.prefix)), c.cs), c.expected)
            << c.path << " / " << c.prefix;
}

TEST(ZNQtPath, EqualityIgnoresTheFolderFlagAndHashesAgreeAcrossCase)
{
    EXPECT_EQ(ZNQtPath(QStringLiteral("/x/y/"), true), ZNQtPath(QStringLiteral("/x/y"), false));
    EXPECT_NE(ZNQtPath(QStringLiteral("/x/Y")), ZNQtPath(QStringLiteral("/x/y")));
    EXPECT_EQ(qHash(ZNQtPath(QStringLiteral("/x/Y"))), qHash(ZNQtPath(QStringLiteral("/x/y"))));
    EXPECT_EQ(ZNQtPath(QStringLiteral("/x/Y")).compare(ZNQtPath(QStringLiteral("/x/y")), Qt::CaseInsensitive), 0);
    EXPECT_NE(ZNQtPath(QStringLiteral("/x/Y")).compare(ZNQtPath(QStringLiteral("/x/y"))), 0);

    QSet<ZNQtPath> set{ZNQtPath(QStringLiteral("/p/a.jpg")), ZNQtPath(QStringLiteral("/p//a.jpg"))};
    EXPECT_EQ(set.size(), 1);
}

TEST(ZNQtPath, UrlAndJsonFormsReadBackWhatTheyWrote)
{
    const ZNQtPath cases[] = {
        ZNQtPath(QStringLiteral("/data/My Photos/été.jpg"), false),
        ZNQtPath(QStringLiteral("/data/My Photos"), true),
        ZNQtPath(QStringLiteral("/"), true),
    };
    for (const ZNQtPath &path : cases) {
        SCOPED_TRACE(path.path().toStdString());
        CFURLRef url = path.toUrl();
        ASSERT_NE(url, nullptr);
        EXPECT_EQ(bool(CFURLHasDirectoryPath(url)), path.isFolder());
        const ZNQtPath back = ZNQtPath::fromUrl(url);
        EXPECT_EQ(back, path);
        EXPECT_EQ(back.isFolder(), path.isFolder());
        CFRelease(url);

        const ZNQtPath fromJson = ZNQtPath::fromJsonPayload(path.toJson());
        EXPECT_EQ(fromJson, path);
        EXPECT_EQ(fromJson.isFolder(), path.isFolder());
        EXPECT_EQ(path.makeQUrl().toLocalFile(), path.path());
    }
    EXPECT_EQ(ZNQtPath().toUrl(), nullptr);
    EXPECT_TRUE(ZNQtPath::fromUrl(nullptr).isEmpty());
    CFURLRef web = CFURLCreateWithString(nullptr, CFSTR("http://127.0.0.1/a/b"), nullptr);
    EXPECT_TRUE(ZNQtPath::fromUrl(web).isEmpty());
    CFRelease(web);
    EXPECT_TRUE(ZNQtPath::fromJson(QJsonObject{{"path", 3}}).isEmpty());
    EXPECT_TRUE(ZNQtPath::fromJson(QJsonObject()).isEmpty());
}

TEST(ZNQtPath, FileKindsFollowTheExtensionIgnoringCase)
{
    struct Case { const char *name; bool raw, dng, jpg, tiff, psd, znphoto, corvel, xmp, video; };
    const Case cases[] = {
        {"a.CR3", true, false, false, false, false, false, false, false, false},
        {"a.dng", true, true, false, false, false, false, false, false, false},
        {"a.JPEG", false, false, true, false, false, false, false, false, false},
        {"a.tif", false, false, false, true, false, false, false, false, false},
        {"a.psb", false, false, false, false, true, false, false, false, false},
        {"a.znphoto", false, false, false, false, false, true, false, false, false},
        {"a.corvel", false, false, false, false, false, false, true, false, false},
        {"a.XMP", false, false, false, false, false, false, false, true, false},
        {"a.mov", false, false, false, false, false, false, false, false, true},
        {"nef", false, false, false, false, false, false, false, false, false},
        {"folder.nef/a", false, false, false, false, false, false, false, false, false},
    };
    for (const Case &c : cases) {
        const ZNQtPath p(QStringLiteral("/x/") + QString::fromUtf8(c.name));
        SCOPED_TRACE(c.name);
        EXPECT_EQ(p.isRawPhoto(), c.raw);
        EXPECT_EQ(p.isDNG(), c.dng);
        EXPECT_EQ(p.isJPG(), c.jpg);
        EXPECT_EQ(p.isTiff(), c.tiff);
        EXPECT_EQ(p.isPhotoshop(), c.psd);
        EXPECT_EQ(p.isZNPhoto(), c.znphoto);
        EXPECT_EQ(p.isCorvel(), c.corvel);
        EXPECT_EQ(p.isXMP(), c.xmp);
        EXPECT_EQ(p.isVideo(), c.video);
    }
}

TEST(ZNQtPath, DiskQueries)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ZNQtPath folder(dir.path(), true);
    const ZNQtPath file = folder.appended(QStringLiteral("a.jpg"), false);
    EXPECT_FALSE(file.exists());
    EXPECT_EQ(file.size(), -1);
    bool writeable = true;
    EXPECT_EQ(file.isWriteable(writeable), 1059);
    EXPECT_FALSE(writeable);
    QDateTime created;
    EXPECT_EQ(file.created(created), 1059);
    EXPECT_EQ(file.remove(), 1059);

    writeFile(file.path(), "12345");
    EXPECT_TRUE(file.exists());
    EXPECT_EQ(file.size(), 5);
    EXPECT_EQ(folder.isWriteable(writeable), 0);
    EXPECT_TRUE(writeable);
    EXPECT_EQ(file.created(created), 0);
    EXPECT_TRUE(created.isValid());

    const ZNQtPath sub = folder.appended(QStringLiteral("sub/deeper"), true);
    ASSERT_TRUE(QDir().mkpath(sub.path()));
    writeFile(sub.appended(QStringLiteral("b.txt"), false).path(), "x");
    EXPECT_EQ(folder.appended(QStringLiteral("sub"), true).remove(), 0);
    EXPECT_FALSE(sub.exists());
    EXPECT_EQ(file.remove(), 0);
    EXPECT_FALSE(file.exists());
}

TEST(ZNQtPath, VolumeIsTheMountRootOfTheNearestExistingLevel)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ZNQtPath missing = ZNQtPath(dir.path(), true).appended(QStringLiteral("not/yet/here.jpg"), false);
    const QString volume = missing.volume();
    ASSERT_FALSE(volume.isEmpty());
    EXPECT_TRUE(missing.startsWith(ZNQtPath(volume)));
    EXPECT_EQ(volume, ZNQtPath(dir.path()).volume());
    EXPECT_TRUE(missing.fullVolume().isVolume());
    EXPECT_TRUE(missing.fullVolume().isFolder());
    EXPECT_FALSE(missing.isVolume());
    EXPECT_TRUE(ZNQtPath(QStringLiteral("/")).isVolume());
    EXPECT_TRUE(ZNQtPath().volume().isEmpty());
}

// ZNQtPathUtils

class ZNQtPathUtilsTest : public ::testing::Test
{
protected:
    void TearDown() override { ZNQtPathUtils::setFactoryContentLocation(ZNQtPath()); }
};

TEST_F(ZNQtPathUtilsTest, UserAppDataFolderOfAProduct)
{
    const QString expected = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                                             + QStringLiteral("/Corvel/")
                                             + ZNCFStringToQString(ZNProductGetPreferenceName(
                                                 ZNProductGetProductByName(kZNProductHushline))));
    QDir(expected).removeRecursively();

    CFURLRef url = ZNQtPathUtils::getUserAppDataPathForProduct(kZNProductHushline);
    ASSERT_NE(url, nullptr);
    const ZNQtPath folder = ZNQtPath::fromUrl(url);
    CFRelease(url);
    EXPECT_EQ(folder.path(), expected);
    EXPECT_TRUE(folder.isFolder());
    EXPECT_TRUE(QFileInfo(expected).isDir());

    EXPECT_EQ(ZNQtPathUtils::getUserAppDataPathForProduct(QStringLiteral("Hushline")).path(), expected);
    const ZNQtPath notMade = ZNQtPathUtils::getUserAppDataPathForProduct(QStringLiteral("Hushline"),
                                                                         QStringLiteral("Maps"), false);
    EXPECT_EQ(notMade.path(), expected + QStringLiteral("/Maps"));
    EXPECT_FALSE(notMade.exists());
    EXPECT_TRUE(ZNQtPathUtils::getUserAppDataPathForProduct(QStringLiteral("Hushline"), QStringLiteral("Maps")).exists());

    EXPECT_EQ(ZNQtPathUtils::getUserAppDataPathForProduct(nullptr), nullptr);
    EXPECT_EQ(ZNQtPathUtils::getUserAppDataPathForProduct(CFSTR("NoSuchProduct")), nullptr);
    EXPECT_TRUE(ZNQtPathUtils::getUserAppDataPathForProduct(QString()).isEmpty());
}

TEST_F(ZNQtPathUtilsTest, SystemDataFolderIsTheFactoryContentWhenSet)
{
    const QString besideProgram =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/hushdesk"));
    CFURLRef url = ZNQtPathUtils::getSystemDataPathForProduct(kZNProductHushline);
    ASSERT_NE(url, nullptr);
    EXPECT_EQ(ZNQtPath::fromUrl(url).path(), besideProgram);
    EXPECT_TRUE(CFURLHasDirectoryPath(url));
    CFRelease(url);

    ZNQtPathUtils::setFactoryContentLocation(ZNQtPath(QStringLiteral("/opt/factory")));
    url = ZNQtPathUtils::getSystemDataPathForProduct(kZNProductHushline);
    EXPECT_EQ(urlText(url), QStringLiteral("file:///opt/factory/"));
    CFRelease(url);
    EXPECT_EQ(ZNQtPathUtils::getSystemDataPathForProduct(QStringLiteral("Hushline")).path(), QStringLiteral("/opt/factory"));

    EXPECT_EQ(ZNQtPathUtils::getSystemDataPathForProduct(nullptr), nullptr);
    EXPECT_EQ(ZNQtPathUtils::getSystemDataPathForProduct(CFSTR("NoSuchProduct")), nullptr);
}

TEST_F(ZNQtPathUtilsTest, UniqueNamesNeverReuseAnExistingOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ZNQtPath folder(dir.path(), true);
    EXPECT_EQ(ZNQtPathUtils::createPathWithUniqueName(folder, QStringLiteral("a.znphoto")).fileName(),
              QStringLiteral("a.znphoto"));
    writeFile(folder.appended(QStringLiteral("a.znphoto"), false).path(), "");
    writeFile(folder.appended(QStringLiteral("a (1).znphoto"), false).path(), "");
    EXPECT_EQ(ZNQtPathUtils::createPathWithUniqueName(folder, QStringLiteral("a.znphoto")).fileName(),
              QStringLiteral("a (2).znphoto"));

    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Export.v2")));
    const ZNQtPath uniqueFolder = ZNQtPathUtils::createPathWithUniqueName(folder, QStringLiteral("Export.v2"), false);
    EXPECT_EQ(uniqueFolder.fileName(), QStringLiteral("Export.v2 (1)"));
    EXPECT_TRUE(uniqueFolder.isFolder());
}

TEST_F(ZNQtPathUtilsTest, FileOperationsAndTheirCodes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ZNQtPath folder(dir.path(), true);
    const ZNQtPath a = folder.appended(QStringLiteral("a.txt"), false);
    const ZNQtPath b = folder.appended(QStringLiteral("deep/b.txt"), false);
    const ZNQtPath c = folder.appended(QStringLiteral("c.txt"), false);

    QByteArray read;
    EXPECT_EQ(ZNQtPathUtils::readFileContentsCopy(a, read), 1059);
    EXPECT_EQ(ZNQtPathUtils::copyFile(a, c), 1059);
    EXPECT_EQ(ZNQtPathUtils::moveFile(a, c), 1059);
    EXPECT_EQ(ZNQtPathUtils::deleteItem(a), 1059);
    EXPECT_EQ(ZNQtPathUtils::writeFileContents("x", ZNQtPath()), 1026);

    ASSERT_EQ(ZNQtPathUtils::writeFileContents("hello", a), 0);
    ASSERT_EQ(ZNQtPathUtils::createFolder(b.parent()), 0);
    EXPECT_EQ(ZNQtPathUtils::createFolder(b.parent()), 0);   // existing is fine
    ASSERT_EQ(ZNQtPathUtils::writeFileContents("old", b), 0);

    // Copy and move replace what is at the destination.
    EXPECT_EQ(ZNQtPathUtils::copyFile(a, b), 0);
    EXPECT_EQ(ZNQtPathUtils::readFileContentsCopy(b, read), 0);
    EXPECT_EQ(read, QByteArray("hello"));
    ASSERT_EQ(ZNQtPathUtils::writeFileContents("other", c), 0);
    EXPECT_EQ(ZNQtPathUtils::moveFile(a, c), 0);
    EXPECT_FALSE(a.exists());
    EXPECT_EQ(ZNQtPathUtils::readFileContentsCopy(c, read), 0);
    EXPECT_EQ(read, QByteArray("hello"));

    bool writeable = false;
    EXPECT_EQ(ZNQtPathUtils::dirPathWriteable(folder, writeable), 0);
    EXPECT_TRUE(writeable);
    EXPECT_EQ(ZNQtPathUtils::dirPathWriteable(c, writeable), 1059);

    EXPECT_EQ(ZNQtPathUtils::deleteItem(b.parent()), 0);
    EXPECT_FALSE(b.exists());
}

} // namespace
