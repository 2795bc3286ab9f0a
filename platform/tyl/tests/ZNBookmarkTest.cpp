#include "platform/tyl/ZNBookmark.h"

#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFPropertyList.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFString.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QVariant>

#include <gtest/gtest.h>

namespace {

// Holds one reference and gives it back at the end of the scope.
struct Held
{
    ZNBookmark *p = nullptr;
    ~Held()
    {
        if (p)
            p->Release();
    }
};

// Path and folder flag survive the saved bytes; the removed mark and the
// token are run-time state and stay out of them.
TEST(ZNBookmark, SavedBytesKeepPathAndFolderFlag)
{
    struct Case
    {
        const char *path;
        bool folder;
    };
    const Case cases[] = {
        {"/home/ana/Pictures", true},
        {"/home/ana/Pictures/IMG_0001.CR3", false},
        {"/tmp/Überblick/写真 — ñandú & <b>.jpg", false},
        {"relative/path", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        Held made;
        ASSERT_EQ(ZNBookmark::create(QString::fromUtf8(c.path), c.folder, made.p), 0);
        made.p->setRemoved(true);
        made.p->setData(QByteArray("token"));

        Held loaded;
        ASSERT_EQ(ZNBookmark::load(made.p->save(), loaded.p), 0);
        ASSERT_NE(loaded.p, nullptr);
        EXPECT_EQ(loaded.p->path(), QString::fromUtf8(c.path));
        EXPECT_EQ(loaded.p->isFolder(), c.folder);
        EXPECT_FALSE(loaded.p->isRemoved());
        EXPECT_TRUE(loaded.p->data().isEmpty());
        EXPECT_EQ(loaded.p->save(), made.p->save());
    }
}

// Other programs read the bytes as a plain XML property list.
TEST(ZNBookmark, SavedBytesAreAnXmlDictionary)
{
    Held made;
    ASSERT_EQ(ZNBookmark::create("/photos", true, made.p), 0);
    const QByteArray bytes = made.p->save();
    EXPECT_TRUE(bytes.startsWith("<?xml")) << bytes.constData();
    CFDataRef data = ZNCFDataCreateFromByteArray(bytes);
    CFPropertyListRef plist = CFPropertyListCreateFromXMLData(nullptr, data, kCFPropertyListImmutable, nullptr);
    const QVariantMap expected{{"path", QStringLiteral("/photos")}, {"folder", true}};
    EXPECT_EQ(ZNCFToVariant(plist).toMap(), expected);
    if (plist)
        CFRelease(plist);
    CFRelease(data);
}

TEST(ZNBookmark, MalformedBytesAreRejected)
{
    auto plist = [](const QByteArray &body) {
        return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">") + body
               + QByteArray("</plist>\n");
    };
    Held good;
    ASSERT_EQ(ZNBookmark::create("/photos/a.jpg", false, good.p), 0);
    const QByteArray bytes = good.p->save();

    const QList<QPair<const char *, QByteArray>> cases = {
        {"empty", QByteArray()},
        {"text", QByteArray("/photos/a.jpg")},
        {"truncated", bytes.left(bytes.size() / 2)},
        {"earlier binary form", QByteArray("ZNBM\x01\x00\x00\x00\x00\x02/a\x00\x00\x00\x00", 18)},
        {"array", plist("<array><string>/photos/a.jpg</string></array>")},
        {"no path", plist("<dict><key>folder</key><true/></dict>")},
        {"empty path", plist("<dict><key>path</key><string></string></dict>")},
        {"path not text", plist("<dict><key>path</key><integer>7</integer></dict>")},
        {"folder not boolean", plist("<dict><key>path</key><string>/a</string><key>folder</key><string>yes</string></dict>")},
    };
    for (const auto &[name, data] : cases) {
        SCOPED_TRACE(name);
        ZNBookmark *out = reinterpret_cast<ZNBookmark *>(0x1);
        EXPECT_EQ(ZNBookmark::load(data, out), ZNBookmark::kErrBadBookmark);
        EXPECT_EQ(out, nullptr);
    }

    // The folder flag may be left out.
    Held fileOnly;
    ASSERT_EQ(ZNBookmark::load(plist("<dict><key>path</key><string>/a.jpg</string></dict>"), fileOnly.p), 0);
    EXPECT_EQ(fileOnly.p->path(), "/a.jpg");
    EXPECT_FALSE(fileOnly.p->isFolder());
}

TEST(ZNBookmark, EmptyPathMakesNoBookmark)
{
    ZNBookmark *out = nullptr;
    EXPECT_EQ(ZNBookmark::create(QString(), true, out), ZNBookmark::kErrNoPath);
    EXPECT_EQ(out, nullptr);
}

TEST(ZNBookmark, InfoDictionaryRoundTrip)
{
    Held made;
    ASSERT_EQ(ZNBookmark::create("/Volumes/Card/DCIM", true, made.p), 0);
    made.p->setRemoved(true);
    CFDictionaryRef info = made.p->getInfoCopy();
    ASSERT_NE(info, nullptr);

    ZNBookmark *empty = new ZNBookmark;
    Held loaded{empty};
    EXPECT_EQ(loaded.p->load(info), 0);
    EXPECT_EQ(loaded.p->path(), "/Volumes/Card/DCIM");
    EXPECT_TRUE(loaded.p->isFolder());
    EXPECT_TRUE(loaded.p->isRemoved());
    CFRelease(info);

    // A dictionary without a path leaves the bookmark as it was.
    CFMutableDictionaryRef noPath =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFDictionarySetValue(noPath, CFSTR("folder"), CFSTR("yes"));
    EXPECT_EQ(loaded.p->load(noPath), ZNBookmark::kErrBadBookmark);
    EXPECT_EQ(loaded.p->path(), "/Volumes/Card/DCIM");
    CFRelease(noPath);
}

TEST(ZNBookmark, LastReleaseDeletes)
{
    ZNBookmark *bookmark = nullptr;
    ASSERT_EQ(ZNBookmark::create("/a", false, bookmark), 0);
    EXPECT_EQ(bookmark->AddRef(), 2);
    EXPECT_EQ(bookmark->Release(), 1);
    EXPECT_EQ(bookmark->Release(), 0);
}

} // namespace
