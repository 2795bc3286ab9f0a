#include "browse/views/BRViewLocation.h"

#include "platform/core/ZNLog.h"

#include <gtest/gtest.h>

namespace {

struct Held
{
    BRViewLocation *p = new BRViewLocation;
    ~Held() { p->Release(); }
};

QByteArray plist(const char *body)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">") + body + "</plist>\n";
}

TEST(ViewLocation, FolderLocationComesBack)
{
    ZNExploreKey key;
    key.set("folder-17", true, false, ZNExploreKey::kKeyOriginCloud);
    Held saved;
    saved.p->setType(BRViewLocation::kTypeFolder);
    saved.p->setPath(ZNQtPath(QStringLiteral("/photos/2024"), true));
    saved.p->setExploreKey(key);

    Held read;
    ASSERT_EQ(read.p->setData(saved.p->data()), 0);
    EXPECT_EQ(read.p->type(), BRViewLocation::kTypeFolder);
    EXPECT_EQ(read.p->path().path(), "/photos/2024");
    EXPECT_TRUE(read.p->path().isFolder());
    EXPECT_EQ(read.p->exploreKey(), key);
}

// Only folders keep a path; kinds without catalog items keep no key.
TEST(ViewLocation, WhatEachKindWrites)
{
    struct Case {
        int type;
        bool path;
        bool key;
    };
    const Case cases[] = {{1, true, true}, {2, false, true}, {3, false, true}, {9, false, true},
                          {0, false, false}, {5, false, false}};
    for (const Case &c : cases) {
        Held saved;
        saved.p->setType(c.type);
        saved.p->setPath(ZNQtPath(QStringLiteral("/somewhere"), true));
        saved.p->setExploreKey(ZNExploreKey(QByteArray("k")));
        const QByteArray bytes = saved.p->data();
        EXPECT_TRUE(bytes.contains("<key>LocationType</key>")) << c.type;
        EXPECT_EQ(bytes.contains("<key>Path</key>"), c.path) << c.type;
        EXPECT_EQ(bytes.contains("<key>ExploreKey</key>"), c.key) << c.type;
    }
}

TEST(ViewLocation, SmartAlbumIsReadAndBadBytesChangeNothing)
{
    Held location;
    ASSERT_EQ(location.p->setData(plist("<dict><key>LocationType</key><integer>3</integer>"
                                        "<key>SmartAlbum</key><string>Five stars</string></dict>")),
              0);
    EXPECT_EQ(location.p->type(), 3);
    EXPECT_EQ(location.p->smartAlbum(), "Five stars");

    ZNLogCapture::clear();
    ZNLogCapture::start();
    EXPECT_EQ(location.p->setData(plist("<array/>")), 1003);
    EXPECT_EQ(location.p->setData("not xml"), 1003);
    ZNLogCapture::stop();
    EXPECT_EQ(location.p->type(), 3);
    EXPECT_FALSE(ZNLogCapture::lines().filter("could not create the dictionary").isEmpty());
}

} // namespace
