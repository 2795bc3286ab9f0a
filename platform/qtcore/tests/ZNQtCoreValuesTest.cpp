#include "platform/qtcore/ZNAppOpenFilesEvent.h"
#include "platform/qtcore/ZNCrashUserInfoEvent.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNPhotoLocationFactory.h"
#include "platform/qtcore/ZNPhotoLocationUtil.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/ZNQtStringUtils.h"
#include "platform/qtcore/ZNQuitEvent.h"

#include "platform/core/ZNLog.h"
#include "platform/corefoundation/CFURL.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(ZNQtStringUtils, ConversionsKeepTheText)
{
    const QString text = QStringLiteral("Ünïcode ✓ text");
    CFStringRef cf = ZNQtStringUtils::createCFStringRefFromQString(text);
    EXPECT_EQ(ZNQtStringUtils::createQStringFromCFStringRef(cf), text);
    CFRelease(cf);
    EXPECT_TRUE(ZNQtStringUtils::createQStringFromCFStringRef(nullptr).isEmpty());
    EXPECT_EQ(ZNQtStringUtils::createUnicodeStdString(text), std::string(text.toUtf8().constData()));

    CFURLRef url = ZNQtStringUtils::createFileSystemRepresentationFromQString(QStringLiteral("/a b/c"), true);
    ASSERT_NE(url, nullptr);
    EXPECT_TRUE(CFURLHasDirectoryPath(url));
    EXPECT_EQ(ZNQtStringUtils::createQStringFileSystemRepresentationFromCFUrlRef(url), QStringLiteral("/a b/c"));
    CFRelease(url);
    EXPECT_EQ(ZNQtStringUtils::createFileSystemRepresentationFromQString(QString()), nullptr);
    EXPECT_TRUE(ZNQtStringUtils::createQStringFileSystemRepresentationFromCFUrlRef(nullptr).isEmpty());
}

TEST(ZNQtStringUtils, UniqueIdsAreUuidsAndDiffer)
{
    const QRegularExpression form(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    QSet<QString> seen;
    for (int i = 0; i < 100; ++i) {
        const QString id = ZNQtStringUtils::createUniqueID();
        EXPECT_TRUE(form.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 100);
}

TEST(ZNQtStringUtils, TextHelpers)
{
    struct Case { const char *in; const char *out; };
    const Case capitals[] = {{"hello world", "Hello World"}, {"  two  spaces", "  Two  Spaces"}, {"ÉTÉ déjà", "ÉTÉ Déjà"}, {"", ""}};
    for (const Case &c : capitals)
        EXPECT_EQ(ZNQtStringUtils::capitalizeString(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;

    const QStringList list = {" Canon ", "Nikon", "", "Canon", "  "};
    EXPECT_EQ(ZNQtStringUtils::trimStringList(list), (QStringList{"Canon", "Nikon"}));
    EXPECT_EQ(ZNQtStringUtils::trimStringList(list, false, false), (QStringList{"Canon", "Nikon", "", "Canon", ""}));
    EXPECT_EQ(ZNQtStringUtils::trimStringList(list, true, false), (QStringList{"Canon", "Nikon", "Canon"}));

    ZNLogCapture::clear();
    ZNLogCapture::start();
    ZNQtStringUtils::ZNLogQString(QStringLiteral("Filter targeting: 100% done"));
    ZNLogCapture::stop();
    EXPECT_TRUE(ZNLogCapture::lines().filter(QStringLiteral("Filter targeting: 100% done")).size() == 1);
}

// Catches the application events posted to it.
class EventSink : public QObject
{
public:
    bool event(QEvent *e) override
    {
        if (e->type() == ZNAppOpenFilesEvent::eventType())
            paths = static_cast<ZNAppOpenFilesEvent *>(e)->paths();
        else if (e->type() == ZNQuitEvent::kEventType)
            quit = true;
        else if (auto *info = dynamic_cast<ZNCrashUserInfoEvent *>(e))
            user = info->userName() + QLatin1Char('|') + info->userEmail();
        else
            return QObject::event(e);
        return true;
    }
    QStringList paths;
    bool quit = false;
    QString user;
};

TEST(ZNAppEvents, TypesAreRegisteredDistinctAndCarryTheirData)
{
    const QSet<int> types = {ZNAppOpenFilesEvent::kEventType, ZNQuitEvent::kEventType, ZNCrashUserInfoEvent::kEventType};
    EXPECT_EQ(types.size(), 3);
    for (int type : types)
        EXPECT_GE(type, int(QEvent::User));
    EXPECT_EQ(ZNAppOpenFilesEvent::kEventType, ZNAppOpenFilesEvent::eventType());

    EventSink sink;
    QCoreApplication::postEvent(&sink, new ZNAppOpenFilesEvent({QStringLiteral("/p/a.jpg"), QStringLiteral("--firstRun")}));
    QCoreApplication::postEvent(&sink, new ZNQuitEvent);
    QCoreApplication::postEvent(&sink, new ZNCrashUserInfoEvent(QStringLiteral("Ann"), QStringLiteral("ann@example.org")));
    QCoreApplication::sendPostedEvents(&sink);
    EXPECT_EQ(sink.paths, (QStringList{"/p/a.jpg", "--firstRun"}));
    EXPECT_TRUE(sink.quit);
    EXPECT_EQ(sink.user, QStringLiteral("Ann|ann@example.org"));
}

class ZNPhotoLocationTest : public ::testing::Test
{
protected:
    void TearDown() override { ZNPhotoLocationFactory::setKeyResolver({}); }
};

TEST_F(ZNPhotoLocationTest, FromPaths)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ZNQtPath photo(dir.path() + QStringLiteral("/IMG_1.CR3"));
    ZNPhotoLocation *location = reinterpret_cast<ZNPhotoLocation *>(0x1);
    EXPECT_EQ(ZNPhotoLocationFactory::initialize(ZNQtPath(), location), 1026);
    EXPECT_EQ(location, nullptr);
    EXPECT_EQ(ZNPhotoLocationFactory::initialize(photo, location), 1059);
    EXPECT_EQ(location, nullptr);

    QFile file(photo.path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_EQ(ZNPhotoLocationFactory::initialize(photo, location), 0);
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(location->path(), photo);
    EXPECT_EQ(location->name(), QStringLiteral("IMG_1.CR3"));
    EXPECT_EQ(location->suffix(), QStringLiteral("CR3"));
    EXPECT_TRUE(location->isFile());
    EXPECT_FALSE(location->exploreKey().isValid());
    EXPECT_EQ(location->refCount(), 1);
    ZNPhotoLocationUtil::AddRef(location);
    EXPECT_EQ(location->refCount(), 2);
    ZNPhotoLocationUtil::Release(location);
    EXPECT_EQ(location->refCount(), 1);
    ZNPhotoLocationUtil::Release(location);
    ZNPhotoLocationUtil::Release(nullptr);

    ZNPhotoLocation *folder = nullptr;
    ASSERT_EQ(ZNPhotoLocationFactory::initialize(ZNQtPath(dir.path()), folder), 0);
    EXPECT_FALSE(folder->isFile());
    folder->release();
}

TEST_F(ZNPhotoLocationTest, FromKeysThroughTheResolver)
{
    const ZNExploreKey known(QByteArrayLiteral("photo-1"));
    const ZNExploreKey version(QByteArrayLiteral("photo-1-v2"), ZNExploreKey::kKeyOriginDerived);
    const ZNExploreKey unknown(QByteArrayLiteral("gone"));
    ZNPhotoLocation *location = nullptr;
    EXPECT_EQ(ZNPhotoLocationFactory::initialize(known, location), 1016);
    EXPECT_EQ(ZNPhotoLocationFactory::initialize(ZNExploreKey(), location), 1026);

    ZNPhotoLocationFactory::setKeyResolver([&](const ZNExploreKey &key, ZNQtPath &path, QString &guid, bool &isVersion) {
        if (key == unknown)
            return 1006;
        path = ZNQtPath(QStringLiteral("/photos/a.nef"));
        guid = QString::fromUtf8(key.value()).toUpper();
        isVersion = key == version;
        return 0;
    });
    ASSERT_EQ(ZNPhotoLocationFactory::initialize(version, location), 0);
    EXPECT_EQ(location->exploreKey(), version);
    EXPECT_EQ(location->guid(), QStringLiteral("PHOTO-1-V2"));
    EXPECT_TRUE(location->isVersion());
    EXPECT_EQ(location->path().path(), QStringLiteral("/photos/a.nef"));
    location->release();

    QList<ZNPhotoLocation *> list;
    EXPECT_EQ(ZNPhotoLocationFactory::initialize(QList<ZNExploreKey>{known, unknown, version}, list), 1006);
    EXPECT_TRUE(list.isEmpty());
    ASSERT_EQ(ZNPhotoLocationFactory::initialize(QList<ZNExploreKey>{known, version}, list), 0);
    ASSERT_EQ(list.size(), 2);
    EXPECT_FALSE(list[0]->isVersion());
    EXPECT_TRUE(list[1]->isVersion());
    for (ZNPhotoLocation *l : list)
        ZNPhotoLocationUtil::Release(l);
}

} // namespace
