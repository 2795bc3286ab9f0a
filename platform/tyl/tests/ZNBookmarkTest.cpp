#include "platform/tyl/ZNBookmark.h"

#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFString.h"

#include <QtCore/QList>
#include <QtCore/QPair>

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

TEST(ZNBookmark, SavedBytesLoadBackUnchanged)
{
    struct Case
    {
        const char *path;
        bool folder;
        bool removed;
        QByteArray token;
    };
    const Case cases[] = {
        {"/home/ana/Pictures", true, false, {}},
        {"/home/ana/Pictures/IMG_0001.CR3", false, false, {}},
        {"/tmp/Überblick/写真 — ñandú.jpg", false, true, QByteArray("\x00\x01token", 7)},
        {"relative/path", true, true, QByteArray("t")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        Held made;
        ASSERT_EQ(ZNBookmark::create(QString::fromUtf8(c.path), c.folder, made.p), 0);
        made.p->setRemoved(c.removed);
        made.p->setData(c.token);

        Held loaded;
        ASSERT_EQ(ZNBookmark::load(made.p->save(), loaded.p), 0);
        ASSERT_NE(loaded.p, nullptr);
        EXPECT_EQ(loaded.p->path(), QString::fromUtf8(c.path));
        EXPECT_EQ(loaded.p->isFolder(), c.folder);
        EXPECT_EQ(loaded.p->isRemoved(), c.removed);
        EXPECT_EQ(loaded.p->data(), c.token);
        EXPECT_EQ(loaded.p->save(), made.p->save());
    }
}

TEST(ZNBookmark, MalformedBytesAreRejected)
{
    Held good;
    ASSERT_EQ(ZNBookmark::create("/photos/a.jpg", false, good.p), 0);
    const QByteArray bytes = good.p->save();

    QByteArray badMagic = bytes;
    badMagic[0] = 'X';
    QByteArray badVersion = bytes;
    badVersion[4] = 2;
    QByteArray unknownFlag = bytes;
    unknownFlag[5] = char(0x80);
    QByteArray hugeLength = bytes;
    hugeLength[6] = char(0x7f);
    QByteArray emptyPath = bytes.left(6) + QByteArray(8, '\0');
    QByteArray badUtf8 = bytes.left(6) + QByteArray("\x00\x00\x00\x02\xc3\x28\x00\x00\x00\x00", 10);

    const QList<QPair<const char *, QByteArray>> cases = {
        {"empty", QByteArray()},
        {"text", QByteArray("/photos/a.jpg")},
        {"magic", badMagic},
        {"version", badVersion},
        {"flag", unknownFlag},
        {"truncated", bytes.left(bytes.size() - 1)},
        {"trailing", bytes + 'x'},
        {"length", hugeLength},
        {"empty path", emptyPath},
        {"utf-8", badUtf8},
    };
    for (const auto &[name, data] : cases) {
        SCOPED_TRACE(name);
        ZNBookmark *out = reinterpret_cast<ZNBookmark *>(0x1);
        EXPECT_EQ(ZNBookmark::load(data, out), ZNBookmark::kErrBadBookmark);
        EXPECT_EQ(out, nullptr);
    }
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
