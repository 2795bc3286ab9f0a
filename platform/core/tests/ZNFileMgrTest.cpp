#include "platform/core/ZNFileMgr.h"
#include "platform/core/ZNUtils.h"

#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFPropertyList.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFURL.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QVariant>

#include <gtest/gtest.h>

namespace {

// Owns one reference.
struct Ref
{
    CFTypeRef p;
    ~Ref()
    {
        if (p)
            CFRelease(p);
    }
    template <typename T>
    T as() const { return static_cast<T>(p); }
};

CFURLRef fileURL(const QString &path, bool folder)
{
    CFStringRef text = ZNCFStringCreateFromQString(path);
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, text, kCFURLPOSIXPathStyle, folder);
    CFRelease(text);
    return url;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ZNFileMgr, CreateDirectoryMakesMissingParents)
{
    QTemporaryDir dir;
    const QString nested = dir.filePath("a/b/c");
    Ref url{fileURL(nested, true)};
    EXPECT_EQ(ZNFileMgrCreateDirectory(url.as<CFURLRef>()), 0);
    EXPECT_TRUE(QFileInfo(nested).isDir());
    EXPECT_EQ(ZNFileMgrCreateDirectory(url.as<CFURLRef>()), 0);

    // A file in the way.
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Ref blocked{fileURL(dir.filePath("file/sub"), true)};
    EXPECT_EQ(ZNFileMgrCreateDirectory(blocked.as<CFURLRef>()), 1002);

    Ref web{CFURLCreateWithString(nullptr, CFSTR("https://127.0.0.1/folder/"), nullptr)};
    EXPECT_EQ(ZNFileMgrCreateDirectory(web.as<CFURLRef>()), 1026);
    EXPECT_EQ(ZNFileMgrCreateDirectory(nullptr), 1026);
}

TEST(ZNFileMgr, WriteFileContentsReplacesTheWholeFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("options.plist");
    Ref url{fileURL(path, false)};
    Ref longer{ZNCFDataCreateFromByteArray("a longer first version")};
    Ref shorter{ZNCFDataCreateFromByteArray("second")};
    EXPECT_EQ(ZNFileMgrWriteFileContents(url.as<CFURLRef>(), longer.as<CFDataRef>()), 0);
    EXPECT_EQ(ZNFileMgrWriteFileContents(url.as<CFURLRef>(), shorter.as<CFDataRef>()), 0);
    EXPECT_EQ(contents(path), "second");
    // Nothing of the temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"options.plist"}));

    Ref missingFolder{fileURL(dir.filePath("missing/options.plist"), false)};
    EXPECT_EQ(ZNFileMgrWriteFileContents(missingFolder.as<CFURLRef>(), shorter.as<CFDataRef>()), 1002);
    EXPECT_EQ(ZNFileMgrWriteFileContents(url.as<CFURLRef>(), nullptr), 1026);
    EXPECT_EQ(ZNFileMgrWriteFileContents(nullptr, shorter.as<CFDataRef>()), 1026);
    EXPECT_EQ(contents(path), "second");
}

TEST(ZNUtils, XmlDataReadsBackAsTheSameList)
{
    const QVariantMap map{{"language", QStringLiteral("German")}, {"count", 3}, {"on", true}};
    Ref plist{ZNCFCreateFromVariant(map)};
    Ref xml{ZNUtilsCreateXMLData(plist.p)};
    ASSERT_NE(xml.p, nullptr);
    const QByteArray bytes = ZNCFDataToByteArray(xml.as<CFDataRef>());
    EXPECT_TRUE(bytes.startsWith("<?xml")) << bytes.constData();
    Ref back{CFPropertyListCreateFromXMLData(nullptr, xml.as<CFDataRef>(), kCFPropertyListImmutable, nullptr)};
    EXPECT_EQ(ZNCFToVariant(back.p).toMap().value("language"), QStringLiteral("German"));
    EXPECT_EQ(ZNCFToVariant(back.p).toMap().value("count").toInt(), 3);
    EXPECT_EQ(ZNUtilsCreateXMLData(nullptr), nullptr);
}

} // namespace
