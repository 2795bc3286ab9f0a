// The catalog service on its database: discovering, reading, writing,
// restarting, moving, removing, notices, bad input and damaged databases.

#include "platform/qtcore/tests/ExploreTestSupport.h"

#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNPhotoLocationFactory.h"
#include "platform/qtcore/services/ZNExploreResults.h"
#include "platform/qtcore/services/explore/ZNExploreDatabase.h"
#include "platform/qtcore/services/types/ZNExploreAlbum.h"
#include "platform/qtcore/services/types/ZNExploreFolder.h"
#include "platform/qtcore/services/types/ZNExploreItemType.h"
#include "platform/qtcore/services/types/ZNExploreMetadataProperties.h"
#include "platform/qtcore/services/types/ZNExplorePhoto.h"
#include "platform/qtcore/services/types/ZNExploreStack.h"
#include "platform/qtcore/services/types/ZNExploreVersion.h"

#include <QtCore/QDataStream>
#include <QtCore/QSettings>

using namespace ExploreTest;

namespace {

// Holds a catalog copy for the length of a test.
template <typename T>
struct Held {
    T *item = nullptr;
    ~Held()
    {
        if (item)
            item->Release();
    }
    T *operator->() const { return item; }
    explicit operator bool() const { return item != nullptr; }
};

ZNExploreMetadataProperties *metadataOf(const ZNExploreBaseItem *item)
{
    return item ? item->metadataCopy() : nullptr;
}

class ExploreServiceTest : public CatalogFixture {
protected:
    void SetUp() override
    {
        CatalogFixture::SetUp();
        if (!QFileInfo::exists(samplePhoto()))
            GTEST_SKIP() << "no sample photo";
    }
};

TEST_F(ExploreServiceTest, DiscoverUpdateRestartKeepsKeysAndProperties)
{
    ZNExploreService *service = start();
    ASSERT_NE(service, nullptr);
    EXPECT_TRUE(service->newDatabase());
    const ZNQtPath path = copyIn(samplePhoto(), QStringLiteral("trip/olympus.jpg"));

    Held<ZNExplorePhoto> photo;
    bool created = false;
    ASSERT_EQ(service->discoverPhoto(path, photo.item, &created), 0);
    ASSERT_TRUE(photo);
    EXPECT_TRUE(created);
    const ZNExploreKey key = photo->key();
    const QString guid = photo->guid();
    EXPECT_TRUE(ZNExploreService::isKeyPhotoType(key));
    EXPECT_EQ(photo->name(), QStringLiteral("olympus.jpg"));
    EXPECT_FALSE(guid.isEmpty());

    // Discovering again finds the same item; the folders above exist too.
    Held<ZNExplorePhoto> again;
    ASSERT_EQ(service->discoverPhoto(path, again.item, &created), 0);
    EXPECT_FALSE(created);
    EXPECT_EQ(again->key(), key);
    ZNExploreKey folderKey;
    ASSERT_EQ(service->getParentKey(key, 0, folderKey), 0);
    EXPECT_TRUE(ZNExploreService::isKeyFolderType(folderKey));
    QList<ZNExploreKey> children;
    ASSERT_EQ(service->getChildren(folderKey, children), 0);
    EXPECT_EQ(children, QList<ZNExploreKey>{key});

    // The metadata arrives from the service's own threads.
    service->waitForMetadata();
    Held<ZNExplorePhoto> read;
    ASSERT_EQ(service->readPhotoCopy(key, read.item), 0);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->metadataState(), ZNExploreBaseItem::kMetadataRead);
    {
        ZNExploreMetadataProperties *props = read->metadataCopy();
        ASSERT_NE(props, nullptr);
        EXPECT_EQ(props->model(), QStringLiteral("E-P3"));
        EXPECT_EQ(props->rating(), ZNExploreMetadataProperties::kInvalidRating);
        props->setRating(4);
        props->setLabel(QStringLiteral("Red"));
        props->setKeywords({QStringLiteral("tungsten"), QStringLiteral("box")});
        read->setMetadata(props);
        props->Release();
    }
    read->setAttribute(QStringLiteral("photoType"), 3);
    ASSERT_EQ(service->update(read.item, 0, QStringLiteral("test")), 0);
    EXPECT_EQ(read->changes(), 0u);

    service = restart();
    ASSERT_NE(service, nullptr);
    EXPECT_FALSE(service->newDatabase());
    ZNExploreKey found;
    ASSERT_EQ(service->keyFromPath(path, found), 0);
    EXPECT_EQ(found, key);
    QString foundGuid;
    ASSERT_EQ(service->guidForKey(key, foundGuid), 0);
    EXPECT_EQ(foundGuid, guid);
    ZNExploreKey byGuid;
    ASSERT_EQ(service->keyForGuid(guid, byGuid), 0);
    EXPECT_EQ(byGuid, key);

    Held<ZNExplorePhoto> afterRestart;
    ASSERT_EQ(service->readPhotoCopy(key, afterRestart.item), 0);
    ASSERT_TRUE(afterRestart);
    EXPECT_EQ(afterRestart->getPhotoType(), 3);
    ZNExploreMetadataProperties *props = metadataOf(afterRestart.item);
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(props->rating(), 4);
    EXPECT_EQ(props->label(), QStringLiteral("Red"));
    EXPECT_EQ(props->keywords(), (QStringList{QStringLiteral("tungsten"), QStringLiteral("box")}));
    EXPECT_EQ(props->model(), QStringLiteral("E-P3"));   // what the file said is kept beside
    props->Release();

    // Reading the file again leaves what the user wrote in the catalog.
    ASSERT_EQ(service->extractFileMetadata(key, nullptr, 0, nullptr), 0);
    Held<ZNExplorePhoto> reread;
    ASSERT_EQ(service->readPhotoCopy(key, reread.item), 0);
    props = metadataOf(reread.item);
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(props->rating(), 4);
    props->Release();

    // A skip-metadata read gives names and paths only.
    Held<ZNExploreBaseItem> light;
    ASSERT_EQ(service->readCopy(key, ZNExploreService::kReadSkipMetadata, light.item), 0);
    EXPECT_FALSE(light->hasMetadata());
    EXPECT_EQ(light->path(), path);
}

TEST_F(ExploreServiceTest, KeysRoundTripThroughSettingsAndResolveToLocations)
{
    ZNExploreService *service = start();
    const ZNQtPath path = copyIn(samplePhoto(), QStringLiteral("a.jpg"));
    Held<ZNExplorePhoto> photo;
    ASSERT_EQ(service->discoverPhoto(path, photo.item), 0);
    const ZNExploreKey key = photo->key();

    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << key;
    }
    QSettings settings(mScratch.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("selected"), key.toVariant());
    settings.sync();

    service = restart();
    ZNExploreKey fromStream;
    QDataStream in(bytes);
    in >> fromStream;
    const ZNExploreKey fromSettings = ZNExploreKey::fromVariant(settings.value(QStringLiteral("selected")));
    for (const ZNExploreKey &stored : {fromStream, fromSettings}) {
        EXPECT_EQ(stored, key);
        ZNQtPath resolved;
        ASSERT_EQ(service->makePhotoPath(stored, 0, resolved), 0);
        EXPECT_EQ(resolved, path);
    }

    ZNPhotoLocation *location = nullptr;
    ASSERT_EQ(ZNPhotoLocationFactory::initialize(key, location), 0);
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(location->path(), path);
    EXPECT_EQ(location->guid(), photo->guid());
    EXPECT_FALSE(location->isVersion());
    location->release();
}

TEST_F(ExploreServiceTest, KeyTypesFollowTheItems)
{
    ZNExploreService *service = start();
    const ZNQtPath path = copyIn(samplePhoto(), QStringLiteral("k.jpg"));
    Held<ZNExplorePhoto> photo;
    ASSERT_EQ(service->discoverPhoto(path, photo.item), 0);

    auto *version = new ZNExploreVersion;
    version->setParent(photo->key());
    ASSERT_EQ(service->update(version, 0, QString()), 0);
    auto *album = new ZNExploreAlbum;
    album->setName(QStringLiteral("Trips"));
    album->addItem(photo->key());
    ASSERT_EQ(service->update(album, 0, QString()), 0);
    auto *stack = new ZNExploreStack;
    stack->addItem(version->key());
    stack->addItem(photo->key());
    ASSERT_EQ(service->update(stack, 0, QString()), 0);
    ZNExploreKey catalog;
    ASSERT_EQ(service->addCatalog(ZNQtPath(photosDir(), true), catalog), 0);

    struct Case {
        ZNExploreKey key;
        int type;
        bool photo, version, folder, album, stack;
    };
    const ZNExploreKey folder = photo->parent();
    const QList<Case> cases = {
        {photo->key(), kZNExploreItemPhoto, true, false, false, false, false},
        {version->key(), kZNExploreItemVersion, true, true, false, false, false},
        {folder, kZNExploreItemFolder, false, false, true, false, false},
        {album->key(), kZNExploreItemAlbum, false, false, false, true, false},
        {stack->key(), kZNExploreItemStack, false, false, false, false, true},
        {catalog, kZNExploreItemCatalog, false, false, false, false, false},
        {ZNExploreKey(QByteArray("not a key")), 0, false, false, false, false, false},
        {ZNExploreKey(photo->key().value(), ZNExploreKey::kKeyOriginCloud), 0, false, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.show().toStdString());
        EXPECT_EQ(ZNExploreService::typeFromKey(c.key), c.type);
        EXPECT_EQ(ZNExploreService::isKeyPhotoType(c.key), c.photo);
        EXPECT_EQ(ZNExploreService::isKeyVersionType(c.key), c.version);
        EXPECT_EQ(ZNExploreService::isKeyFolderType(c.key), c.folder);
        EXPECT_EQ(ZNExploreService::isKeyAlbumType(c.key), c.album);
        EXPECT_EQ(ZNExploreService::isKeyStackType(c.key), c.stack);
        EXPECT_EQ(service->exists(c.key), c.type != 0);
    }

    // Containers keep their members across a restart; a version shares its
    // photo's file.
    const ZNExploreKey albumKey = album->key(), stackKey = stack->key(), versionKey = version->key();
    album->Release();
    stack->Release();
    version->Release();
    service = restart();
    Held<ZNExploreAlbum> storedAlbum;
    ASSERT_EQ(service->readAlbumCopy(albumKey, storedAlbum.item), 0);
    ASSERT_TRUE(storedAlbum);
    EXPECT_EQ(storedAlbum->name(), QStringLiteral("Trips"));
    EXPECT_EQ(storedAlbum->children(), QList<ZNExploreKey>{photo->key()});
    Held<ZNExploreBaseItem> storedStack;
    ASSERT_EQ(service->readCopy(stackKey, 0, storedStack.item), 0);
    EXPECT_EQ(static_cast<ZNExploreStack *>(storedStack.item)->getTop(), versionKey);
    Held<ZNExplorePhoto> storedVersion;
    ASSERT_EQ(service->readPhotoCopy(versionKey, storedVersion.item), 0);
    EXPECT_EQ(static_cast<ZNExploreVersion *>(storedVersion.item)->original(), photo->guid());
    ZNQtPath versionPath;
    ASSERT_EQ(service->makePhotoPath(versionKey, 0, versionPath), 0);
    EXPECT_EQ(versionPath, path);
    EXPECT_TRUE(service->isFolderCataloged(folder));
    ZNExploreAnalytics analytics;
    ASSERT_EQ(service->makeAnalytics(analytics), 0);
    EXPECT_EQ(analytics.rootFolderCount, 1);
    EXPECT_EQ(analytics.photoCount, 1);
}

TEST_F(ExploreServiceTest, ListenersHearAddChangeAndRemoveOnTheMainThread)
{
    ZNExploreService *service = start();
    auto *listener = new RecordingListener;
    ASSERT_EQ(service->addListener(listener, 100), 0);

    const ZNQtPath path = copyIn(samplePhoto(), QStringLiteral("heard/p.jpg"));
    Held<ZNExplorePhoto> photo;
    ASSERT_EQ(service->discoverPhoto(path, photo.item), 0);
    const ZNExploreKey key = photo->key();
    ASSERT_TRUE(waitFor([&] {
        for (const ZNExploreServiceChange &c : listener->of(ZNExploreServiceChange::kChanged))
            if (c.key == key && (c.changeFlags & kZNExploreChangeHintMetadata) && c.metadataConfirmed)
                return true;
        return false;
    }));
    const QList<ZNExploreServiceChange> added = listener->of(ZNExploreServiceChange::kAdded);
    ASSERT_FALSE(added.isEmpty());
    EXPECT_EQ(added.last().key, key);
    EXPECT_EQ(added.last().itemType, int(kZNExploreItemPhoto));
    EXPECT_EQ(added.last().path, path);
    EXPECT_EQ(added[added.size() - 2].itemType, int(kZNExploreItemFolder));   // its new folder came first

    listener->changes.clear();
    ZNExploreMetadataProperties *props = new ZNExploreMetadataProperties;
    props->setRating(2);
    photo->setMetadata(props);
    props->Release();
    ASSERT_EQ(service->update(photo.item, 0, QStringLiteral("rating command")), 0);
    ASSERT_TRUE(waitFor([&] { return !listener->changes.isEmpty(); }));
    ASSERT_EQ(listener->changes.size(), 1);
    EXPECT_EQ(listener->changes[0].kind, int(ZNExploreServiceChange::kChanged));
    EXPECT_EQ(listener->changes[0].key, key);
    EXPECT_TRUE(listener->changes[0].changeFlags & kZNExploreChangeHintMetadata);
    EXPECT_EQ(listener->changes[0].context, QStringLiteral("rating command"));

    listener->changes.clear();
    ASSERT_EQ(service->remove(key, QStringLiteral("deletePhoto")), 0);
    ASSERT_TRUE(waitFor([&] { return !listener->changes.isEmpty(); }));
    ASSERT_EQ(listener->of(ZNExploreServiceChange::kRemoved).size(), 1);
    EXPECT_EQ(listener->changes[0].key, key);
    EXPECT_TRUE(listener->onMainThread);
    EXPECT_FALSE(service->exists(key));
    Held<ZNExploreBaseItem> gone;
    EXPECT_EQ(service->readCopy(key, 0, gone.item), 0);
    EXPECT_FALSE(gone);

    // Once removed, a listener hears nothing more.
    ASSERT_EQ(service->removeListener(listener, true), 0);
    listener->changes.clear();
    Held<ZNExplorePhoto> back;
    ASSERT_EQ(service->discoverPhoto(path, back.item), 0);
    service->waitForMetadata();
    QCoreApplication::processEvents();
    EXPECT_TRUE(listener->changes.isEmpty());
    EXPECT_EQ(service->removeListener(listener, false), ZNExploreResult::kMissingItem);
    listener->Release();
}

TEST_F(ExploreServiceTest, QuotesAndSqlInPathsAndKeywordsRoundTrip)
{
    ZNExploreService *service = start();
    const QString hostileFolder = QStringLiteral("it's \"quoted\"; DROP TABLE items; --");
    const QString hostileName = QStringLiteral("Robert'); DELETE FROM items WHERE ('1'='1.jpg");
    const ZNQtPath path = copyIn(samplePhoto(), hostileFolder + QLatin1Char('/') + hostileName);
    const ZNQtPath bystander = copyIn(samplePhoto(), QStringLiteral("plain.jpg"));
    const QStringList keywords = {QStringLiteral("'; DROP TABLE keywords; --"), QStringLiteral("O'Brien \"Bob\""),
                                  QStringLiteral("%_ LIKE *"), QStringLiteral("Fotos/Årstid ☀")};

    Held<ZNExplorePhoto> photo, other;
    ASSERT_EQ(service->discoverPhoto(path, photo.item), 0);
    ASSERT_EQ(service->discoverPhoto(bystander, other.item), 0);
    service->waitForMetadata();
    auto *props = new ZNExploreMetadataProperties;
    props->setKeywords(keywords);
    props->setTitle(QStringLiteral("x'); --"));
    photo->setMetadata(props);
    props->Release();
    ASSERT_EQ(service->update(photo.item, 0, QString()), 0);

    service = restart();
    ZNExploreKey key;
    ASSERT_EQ(service->keyFromPath(path, key), 0);
    EXPECT_EQ(key, photo->key());
    ZNQtPath stored;
    ASSERT_EQ(service->pathFromKey(key, stored), 0);
    EXPECT_EQ(stored.path(), path.path());
    Held<ZNExplorePhoto> read;
    ASSERT_EQ(service->readPhotoCopy(key, read.item), 0);
    EXPECT_EQ(read->name(), hostileName);
    ZNExploreMetadataProperties *readProps = metadataOf(read.item);
    ASSERT_NE(readProps, nullptr);
    EXPECT_EQ(readProps->keywords(), keywords);
    EXPECT_EQ(readProps->title(), QStringLiteral("x'); --"));
    readProps->Release();
    for (const QString &keyword : keywords) {
        QList<ZNExploreKey> tagged;
        ASSERT_EQ(service->itemsWithKeyword(keyword, tagged), 0);
        EXPECT_EQ(tagged, QList<ZNExploreKey>{key}) << keyword.toStdString();
    }
    // Nothing else was touched.
    EXPECT_TRUE(service->exists(other->key()));
    QList<ZNExploreKey> none;
    ASSERT_EQ(service->itemsWithKeyword(QStringLiteral("' OR '1'='1"), none), 0);
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(ExploreServiceTest, MovedAndRenamedItemsKeepTheirKeys)
{
    ZNExploreService *service = start();
    const ZNQtPath path = copyIn(samplePhoto(), QStringLiteral("before/photo.jpg"));
    Held<ZNExplorePhoto> photo;
    ASSERT_EQ(service->discoverPhoto(path, photo.item), 0);
    const ZNExploreKey key = photo->key();
    auto *version = new ZNExploreVersion;
    version->setParent(key);
    ASSERT_EQ(service->update(version, 0, QString()), 0);
    const ZNExploreKey versionKey = version->key();
    version->Release();

    // Renamed through the catalog.
    const ZNQtPath renamed(photosDir() + QStringLiteral("/before/renamed.jpg"));
    ASSERT_EQ(service->moveItem(key, renamed, QStringLiteral("rename")), 0);
    EXPECT_TRUE(QFileInfo::exists(renamed.path()));
    EXPECT_FALSE(QFileInfo::exists(path.path()));

    // The whole folder moved by someone else, then recorded.
    const QString movedFolder = photosDir() + QStringLiteral("/after");
    ASSERT_TRUE(QDir().rename(photosDir() + QStringLiteral("/before"), movedFolder));
    ZNExploreKey folderKey;
    ASSERT_EQ(service->keyFromPath(ZNQtPath(photosDir() + QStringLiteral("/before"), true), folderKey), 0);
    ASSERT_EQ(service->updatePath(ZNQtPath(photosDir() + QStringLiteral("/before"), true),
                                  ZNQtPath(movedFolder, true), QStringLiteral("ELFileOp")), 0);

    service = restart();
    const ZNQtPath finalPath(movedFolder + QStringLiteral("/renamed.jpg"));
    ZNExploreKey found;
    ASSERT_EQ(service->keyFromPath(finalPath, found), 0);
    EXPECT_EQ(found, key);
    ASSERT_EQ(service->keyFromPath(ZNQtPath(movedFolder, true), found), 0);
    EXPECT_EQ(found, folderKey);
    ASSERT_EQ(service->keyFromPath(path, found), 0);
    EXPECT_FALSE(found.isValid());
    Held<ZNExplorePhoto> read;
    ASSERT_EQ(service->readPhotoCopy(key, read.item), 0);
    EXPECT_EQ(read->path(), finalPath);
    EXPECT_EQ(read->name(), QStringLiteral("renamed.jpg"));
    EXPECT_EQ(read->parent(), folderKey);
    ZNQtPath versionPath;
    ASSERT_EQ(service->makePhotoPath(versionKey, 0, versionPath), 0);
    EXPECT_EQ(versionPath, finalPath);

    // A move onto a taken name changes nothing.
    const ZNQtPath taken = copyIn(samplePhoto(), QStringLiteral("after/taken.jpg"));
    EXPECT_EQ(service->moveItem(key, taken, QString()), ZNExploreResult::kBadArgument);
    EXPECT_TRUE(QFileInfo::exists(finalPath.path()));
}

TEST_F(ExploreServiceTest, BadInputGivesClearCodes)
{
    ZNExploreService *service = start();
    const QByteArray jpeg = [] {
        QFile file(samplePhoto());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    writeFile(QStringLiteral("notes.txt"), "hello");
    writeFile(QStringLiteral("text.jpg"), "this is not a JPEG");
    writeFile(QStringLiteral("empty.jpg"), QByteArray());
    writeFile(QStringLiteral("header-only.jpg"), jpeg.left(300));
    QDir().mkpath(photosDir() + QStringLiteral("/folder.jpg"));

    struct Case {
        const char *name;
        QString path;
        int discover;              // discoverPhoto
        int discoverWithMetadata;  // discoverPhotoAndMetadata
    };
    const QList<Case> cases = {
        {"empty path", QString(), ZNExploreResult::kNoObject, ZNExploreResult::kNoObject},
        {"missing file", photosDir() + QStringLiteral("/missing.jpg"), ZNExploreResult::kFileNotFound,
         ZNExploreResult::kFileNotFound},
        {"a folder", photosDir() + QStringLiteral("/folder.jpg"), ZNExploreResult::kNotAPhoto,
         ZNExploreResult::kNotAPhoto},
        {"not an image", photosDir() + QStringLiteral("/notes.txt"), ZNExploreResult::kNotSupported,
         ZNExploreResult::kNotSupported},
        {"text named .jpg", photosDir() + QStringLiteral("/text.jpg"), 0, ZNExploreResult::kCorruptImage},
        {"empty .jpg", photosDir() + QStringLiteral("/empty.jpg"), 0, ZNExploreResult::kCorruptImage},
        {"truncated .jpg", photosDir() + QStringLiteral("/header-only.jpg"), 0, ZNExploreResult::kCorruptImage},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ZNQtPath path(c.path);
        ZNExplorePhoto *photo = nullptr;
        EXPECT_EQ(service->discoverPhoto(path, photo), c.discover);
        EXPECT_EQ(photo != nullptr, c.discover == 0);
        if (photo)
            photo->Release();
        photo = nullptr;
        EXPECT_EQ(service->discoverPhotoAndMetadata(path, photo), c.discoverWithMetadata);
        EXPECT_EQ(photo, nullptr);
        if (c.discover == 0) {
            // Catalogued all the same, and marked as a damaged file.
            ZNExploreKey key;
            ASSERT_EQ(service->keyFromPath(path, key), 0);
            Held<ZNExplorePhoto> stored;
            ASSERT_EQ(service->readPhotoCopy(key, stored.item), 0);
            ASSERT_TRUE(stored);
            EXPECT_TRUE(stored->corrupt());
            EXPECT_EQ(stored->metadataState(), ZNExploreBaseItem::kMetadataUnreadable);
        }
    }

    // Keys and items the catalog does not have.
    const ZNExploreKey unknown(QByteArray("P:987654"));
    ZNQtPath path;
    EXPECT_EQ(service->pathFromKey(unknown, path), ZNExploreResult::kMissingItem);
    EXPECT_EQ(service->pathFromKey(ZNExploreKey(), path), ZNExploreResult::kNoObject);
    EXPECT_EQ(service->remove(unknown, QString()), ZNExploreResult::kMissingItem);
    ZNExploreBaseItem *item = nullptr;
    EXPECT_EQ(service->readCopy(unknown, 0, item), 0);
    EXPECT_EQ(item, nullptr);
    auto *ghost = new ZNExploreVersion;
    ghost->setParent(unknown);
    EXPECT_EQ(service->update(ghost, 0, QString()), ZNExploreResult::kBadArgument);
    ghost->Release();
    EXPECT_EQ(service->updatePath(ZNQtPath(photosDir() + QStringLiteral("/nope.jpg")),
                                  ZNQtPath(photosDir() + QStringLiteral("/notes.txt")), QString()),
              ZNExploreResult::kMissingItem);

    // After shutdown a held service refuses work.
    service->AddRef();
    ZNExploreService::shutdown();
    EXPECT_TRUE(service->isShutdown());
    ZNExplorePhoto *late = nullptr;
    EXPECT_EQ(service->discoverPhoto(ZNQtPath(samplePhoto()), late), ZNExploreResult::kNoService);
    service->Release();
}

TEST_F(ExploreServiceTest, FailedWriteLeavesTheItemAsItWas)
{
    ZNExploreService *service = start();
    const ZNQtPath path = copyIn(samplePhoto(), QStringLiteral("w.jpg"));
    Held<ZNExplorePhoto> photo;
    ASSERT_EQ(service->discoverPhoto(path, photo.item), 0);
    auto *album = new ZNExploreAlbum;
    album->setName(QStringLiteral("Before"));
    album->addItem(photo->key());
    ASSERT_EQ(service->update(album, 0, QString()), 0);

    // The name is written before the members, whose second one does not exist.
    album->setName(QStringLiteral("After"));
    album->addItem(ZNExploreKey(QByteArray("P:55555")));
    EXPECT_EQ(service->update(album, 0, QString()), ZNExploreResult::kMissingItem);

    Held<ZNExploreAlbum> stored;
    ASSERT_EQ(service->readAlbumCopy(album->key(), stored.item), 0);
    EXPECT_EQ(stored->name(), QStringLiteral("Before"));
    EXPECT_EQ(stored->children(), QList<ZNExploreKey>{photo->key()});
    album->Release();

    // Another photo's path cannot be written onto this one.
    const ZNQtPath second = copyIn(samplePhoto(), QStringLiteral("w2.jpg"));
    Held<ZNExplorePhoto> other;
    ASSERT_EQ(service->discoverPhoto(second, other.item), 0);
    photo->setPath(second);
    EXPECT_EQ(service->update(photo.item, 0, QString()), ZNExploreResult::kBadArgument);
    ZNExploreKey stillThere;
    ASSERT_EQ(service->keyFromPath(path, stillThere), 0);
    EXPECT_EQ(stillThere, photo->key());
}

TEST_F(ExploreServiceTest, FolderContentsAreCataloguedWithMetadata)
{
    ZNExploreService *service = start();
    for (int i = 0; i < 6; ++i)
        copyIn(samplePhoto(), QStringLiteral("shoot/img_%1.jpg").arg(i));
    copyIn(samplePhoto(), QStringLiteral("shoot/day2/img.jpg"));
    writeFile(QStringLiteral("shoot/readme.txt"), "not a photo");

    Held<ZNExploreFolder> folder;
    ASSERT_EQ(service->discoverFolder(ZNQtPath(photosDir() + QStringLiteral("/shoot"), true), folder.item), 0);
    ASSERT_EQ(service->catalogFolderSync({folder->key()},
                                         ZNExploreService::kCatalogMetadata | ZNExploreService::kCatalogRecursive, 3,
                                         nullptr),
              0);
    Held<ZNExploreFolder> read;
    ASSERT_EQ(service->readFolderCopy(folder->key(), read.item), 0);
    QList<ZNExploreKey> children;
    ASSERT_EQ(read->getChildren(children), 0);
    int photos = 0, folders = 0;
    for (const ZNExploreKey &child : children) {
        photos += ZNExploreService::isKeyPhotoType(child);
        folders += ZNExploreService::isKeyFolderType(child);
        if (!ZNExploreService::isKeyPhotoType(child))
            continue;
        Held<ZNExplorePhoto> photo;
        ASSERT_EQ(service->readPhotoCopy(child, photo.item), 0);
        EXPECT_EQ(photo->metadataState(), ZNExploreBaseItem::kMetadataRead);
    }
    EXPECT_EQ(photos, 6);
    EXPECT_EQ(folders, 1);

    // A second pass finds nothing new.
    auto *listener = new RecordingListener;
    service->addListener(listener, 100);
    ASSERT_EQ(service->catalogFolderSync({folder->key()}, ZNExploreService::kCatalogRecursive, 0, nullptr), 0);
    service->flushMessages();
    EXPECT_TRUE(listener->of(ZNExploreServiceChange::kAdded).isEmpty());
    service->removeListener(listener, false);
    listener->Release();

    // Removing the folder removes what is under it, not the files.
    ASSERT_EQ(service->remove(folder->key(), QString()), 0);
    ZNExploreKey key;
    ASSERT_EQ(service->keyFromPath(ZNQtPath(photosDir() + QStringLiteral("/shoot/day2/img.jpg")), key), 0);
    EXPECT_FALSE(key.isValid());
    EXPECT_TRUE(QFileInfo::exists(photosDir() + QStringLiteral("/shoot/day2/img.jpg")));
}

class ExploreDatabaseStartTest : public CatalogFixture {
protected:
    void corruptDatabase()
    {
        ZNExploreService::shutdown();
        QFile::remove(databaseFile() + QStringLiteral("-wal"));
        QFile::remove(databaseFile() + QStringLiteral("-shm"));
        QFile file(databaseFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(4096, '\x5a'));
    }
};

TEST_F(ExploreDatabaseStartTest, DamagedDatabaseAsksBeforeRecovering)
{
    if (!QFileInfo::exists(samplePhoto()))
        GTEST_SKIP() << "no sample photo";
    ZNExploreService *service = start();
    Held<ZNExplorePhoto> photo;
    ASSERT_EQ(service->discoverPhoto(copyIn(samplePhoto(), QStringLiteral("kept.jpg")), photo.item), 0);
    ZNExploreService::shutdown();   // leaves a backup
    corruptDatabase();

    // No question, or the user declines: the recovery error, nothing runs.
    int asked = 0;
    ZNExploreParams declining = params();
    declining.setRecoverQuestion([&] { ++asked; return false; });
    for (const ZNExploreParams &p : {params(), declining}) {
        EXPECT_EQ(ZNExploreService::initialize(p, 0, nullptr), ZNExploreResult::kCatalogDamaged);
        EXPECT_EQ(ZNExploreService::sharedInstance(), nullptr);
    }
    EXPECT_EQ(asked, 1);

    // Agreed: the backup comes back with the photo's key.
    ZNExploreParams agreeing = params();
    agreeing.setRecoverQuestion([&] { ++asked; return true; });
    service = start(agreeing);
    ASSERT_NE(service, nullptr);
    EXPECT_TRUE(service->recovered());
    EXPECT_FALSE(service->newDatabase());
    EXPECT_TRUE(service->exists(photo->key()));
    EXPECT_TRUE(QFileInfo::exists(databaseFile() + QStringLiteral(".damaged")));

    // Without a usable backup the catalog starts anew.
    corruptDatabase();
    QFile::remove(storeDir() + QStringLiteral("/ExploreService.db.backup"));
    service = start(agreeing);
    ASSERT_NE(service, nullptr);
    EXPECT_TRUE(service->recovered());
    EXPECT_TRUE(service->newDatabase());
    EXPECT_FALSE(service->exists(photo->key()));
}

TEST_F(ExploreDatabaseStartTest, UnusableDatastoresAreRefused)
{
    // The datastore folder is a file.
    QFile blocker(mScratch.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ZNExploreParams p;
    p.setValue(ZNExploreParams::kDatastoreLocation, blocker.fileName());
    EXPECT_EQ(ZNExploreService::initialize(p, 0, nullptr), ZNExploreResult::kCannotOpen);

    // A newer program's database.
    QDir().mkpath(storeDir());
    {
        ZNExploreDatabase db;
        ASSERT_EQ(db.open(databaseFile(), false), 0);
        ASSERT_EQ(db.execute("PRAGMA user_version = 999"), 0);
    }
    EXPECT_EQ(ZNExploreService::initialize(params(), 0, nullptr), ZNExploreResult::kCatalogTooNew);
    EXPECT_EQ(ZNExploreService::sharedInstance(), nullptr);
}

TEST_F(ExploreDatabaseStartTest, OlderSchemaIsMigratedWithItsData)
{
    QDir().mkpath(storeDir());
    {
        ZNExploreDatabase db;
        ASSERT_EQ(db.open(databaseFile(), false, 1), 0);
        ZNExploreDatabase::Statement insert(
            db, "INSERT INTO items(type, guid, path, name, metadata_state, metadata, created, modified)"
                " VALUES(2, 'old-guid', ?1, 'old.jpg', 1, ?2, 0, 0)");
        insert.bind(1, photosDir() + QStringLiteral("/old.jpg"));
        insert.bind(2, QStringLiteral("{\"rating\":5,\"keywords\":[\"legacy\",\"it's\"]}"));
        ASSERT_EQ(insert.run(), 0);
    }
    bool needsUpgrade = false;
    ZNExploreService *service = start(params(), &needsUpgrade);
    ASSERT_NE(service, nullptr);
    EXPECT_TRUE(needsUpgrade);
    EXPECT_FALSE(service->newDatabase());
    QList<ZNExploreKey> tagged;
    ASSERT_EQ(service->itemsWithKeyword(QStringLiteral("it's"), tagged), 0);
    ASSERT_EQ(tagged.size(), 1);
    Held<ZNExplorePhoto> photo;
    ASSERT_EQ(service->readPhotoCopy(tagged.first(), photo.item), 0);
    EXPECT_EQ(photo->guid(), QStringLiteral("old-guid"));
    ZNExploreMetadataProperties *props = metadataOf(photo.item);
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(props->rating(), 5);
    props->Release();

    // The next start finds nothing to upgrade.
    ZNExploreService::shutdown();
    start(params(), &needsUpgrade);
    EXPECT_FALSE(needsUpgrade);
}

} // namespace
