// The preset and style adapters read categories (folders) and presets
// (files) from preset folders and answer for them by key.

#include "platform/qtcore/NaturalStringCompare.h"
#include "platform/qtcore/ZNNDModelAdapter.h"
#include "platform/qtcore/ZNNDStylesModelAdapter.h"
#include "platform/qtcore/ZNPresetManager.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/ZNNDServiceParams.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <gtest/gtest.h>

namespace {

ZNExploreKey folderKey(const char *path)
{
    ZNExploreKey key;
    key.set(path, true, false, ZNExploreKey::kKeyOriginLocal);
    return key;
}

QStringList namesOf(const QList<ZNNDModelAdapter::Preset> &presets)
{
    QStringList names;
    for (const auto &preset : presets)
        names.append(preset.name);
    return names;
}

QStringList labelsOf(const QList<ZNNDModelAdapter::Category> &categories)
{
    QStringList labels;
    for (const auto &category : categories)
        labels.append(category.label);
    return labels;
}

// Two preset folders (user, factory) with files named by relative paths.
class ZNNDModelAdapterFolders : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(mDir.isValid()); }
    void TearDown() override { ZNPresetManager::setPresetSortCallback(nullptr); }

    QString root(const char *name) const { return mDir.filePath(QString::fromLatin1(name)); }
    void put(const char *rootName, const QString &relative, const QByteArray &content = "x")
    {
        const QString path = QDir(root(rootName)).filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    void putImage(const char *rootName, const QString &relative, const QColor &color)
    {
        const QString path = QDir(root(rootName)).filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(color);
        ASSERT_TRUE(image.save(path));
    }

    QTemporaryDir mDir;
};

TEST_F(ZNNDModelAdapterFolders, ListsCategoriesAndPresetsOfEveryFolder)
{
    put("user", "Landscape/Look 10.cvhush");
    put("user", "Landscape/Look 2.cvhush");
    put("user", "Landscape/notes.txt");
    put("user", "Loose.cvhush"); // outside any category
    put("factory", "Landscape/Golden.cvhush");
    put("factory", "Landscape/Look 2.cvhush"); // the user's copy wins
    put("factory", "Portrait/Soft/Skin.CVHUSH");
    put("factory", "Black and White/Classic.cvhush");

    ZNPresetManager::setPresetSortCallback([](const QStringList &names) {
        QStringList sorted = names;
        NaturalStringSort(sorted);
        return sorted;
    });
    ZNNDModelAdapter adapter(nullptr);
    adapter.setPresetFolders({root("user"), root("factory"), root("missing")});
    adapter.setPresetExtensions({QStringLiteral("cvhush")});
    int changes = 0;
    QObject::connect(&adapter, &ZNNDModelAdapter::modelChanged, [&] { ++changes; });
    ASSERT_EQ(adapter.reload(), 0);
    EXPECT_EQ(changes, 1);

    // Parents before children, siblings in the installed order; a category
    // present in both folders is one category.
    EXPECT_EQ(labelsOf(adapter.categories()), QStringList({"Black and White", "Landscape", "Portrait", "Soft"}));
    EXPECT_EQ(labelsOf(adapter.childCategories(ZNExploreKey())),
              QStringList({"Black and White", "Landscape", "Portrait"}));
    EXPECT_EQ(labelsOf(adapter.childCategories(folderKey("Portrait"))), QStringList({"Soft"}));
    const ZNNDModelAdapter::Category *landscape = adapter.category(folderKey("Landscape"));
    ASSERT_NE(landscape, nullptr);
    EXPECT_EQ(landscape->folders.size(), 2);

    const QList<ZNNDModelAdapter::Preset> looks = adapter.presets(folderKey("Landscape"));
    EXPECT_EQ(namesOf(looks), QStringList({"Golden", "Look 2", "Look 10"}));
    const ZNNDModelAdapter::Preset *look2 = adapter.preset("Landscape/Look 2.cvhush");
    ASSERT_NE(look2, nullptr);
    EXPECT_TRUE(look2->path.startsWith(root("user")));
    EXPECT_EQ(namesOf(adapter.presets(folderKey("Portrait/Soft"))), QStringList({"Skin"}));
    EXPECT_TRUE(adapter.presets(folderKey("Portrait")).isEmpty());
    EXPECT_TRUE(adapter.presets(ZNExploreKey()).isEmpty());
    EXPECT_EQ(adapter.preset("Loose.cvhush"), nullptr);

    // A reload sees files that came and went.
    QFile::remove(QDir(root("factory")).filePath("Landscape/Golden.cvhush"));
    put("user", "Landscape/Look 3.cvhush");
    adapter.reload();
    EXPECT_EQ(namesOf(adapter.presets(folderKey("Landscape"))), QStringList({"Look 2", "Look 3", "Look 10"}));
}

TEST_F(ZNNDModelAdapterFolders, LabelsByKind)
{
    put("user", "Moods/Calm.cvhush");
    ZNNDModelAdapter adapter(nullptr);
    adapter.setPresetFolders({root("user")});
    adapter.reload();

    ZNExploreKey preset;
    preset.set("Moods/Calm.cvhush", false, false, ZNExploreKey::kKeyOriginLocal);
    const struct
    {
        ZNExploreKey key;
        int kind;
        QString expected;
    } cases[] = {
        {folderKey("Moods"), ZNNDModelAdapter::kLabelDisplayName, "Moods"},
        {folderKey("Moods"), ZNNDModelAdapter::kLabelIdentifier, "Moods"},
        {folderKey("Moods"), ZNNDModelAdapter::kLabelPath, QDir(root("user")).filePath("Moods")},
        {preset, ZNNDModelAdapter::kLabelDisplayName, "Calm"},
        {preset, ZNNDModelAdapter::kLabelPath, QDir(root("user")).filePath("Moods/Calm.cvhush")},
        {folderKey("Moods"), 99, QString()},
        {folderKey("Nope"), ZNNDModelAdapter::kLabelDisplayName, QString()},
        {ZNExploreKey(), ZNNDModelAdapter::kLabelDisplayName, QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(adapter.label(c.key, c.kind), c.expected) << c.key.value().constData() << " kind " << c.kind;
}

TEST_F(ZNNDModelAdapterFolders, ThumbnailIsTheSiblingImageElseThePhoto)
{
    put("user", "Moods/Calm.cvhush");
    put("user", "Moods/Warm.cvhush");
    putImage("user", "Moods/Calm.png", Qt::green);
    ZNNDModelAdapter adapter(nullptr);
    adapter.setPresetFolders({root("user")});
    adapter.reload();
    // Without extensions every file but a thumbnail is a preset.
    EXPECT_EQ(namesOf(adapter.presets(folderKey("Moods"))), QStringList({"Calm", "Warm"}));

    const ZNNDModelAdapter::Preset calm = *adapter.preset("Moods/Calm.cvhush");
    const ZNNDModelAdapter::Preset warm = *adapter.preset("Moods/Warm.cvhush");
    EXPECT_EQ(adapter.thumbnail(calm).pixelColor(0, 0), QColor(Qt::green));
    EXPECT_TRUE(adapter.thumbnail(warm).isNull());

    int photoChanges = 0;
    QObject::connect(&adapter, &ZNNDModelAdapter::photoDataChanged, [&] { ++photoChanges; });
    QImage photo(4, 4, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    adapter.setPhotoData(&photo);
    EXPECT_TRUE(adapter.hasPhotoData());
    EXPECT_EQ(adapter.thumbnail(warm).pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(adapter.thumbnail(calm).pixelColor(0, 0), QColor(Qt::green));
    adapter.setPhotoData(nullptr);
    adapter.setPhotoData(nullptr); // already clear: no second notice
    EXPECT_FALSE(adapter.hasPhotoData());
    EXPECT_TRUE(adapter.thumbnail(warm).isNull());
    EXPECT_EQ(photoChanges, 2);
}

TEST_F(ZNNDModelAdapterFolders, DefaultsToTheSettingsServiceFolders)
{
    put("user", "Mine/A.cvhush");
    put("factory", "Stock/B.cvhush");
    ZNNDServiceParams *params = new ZNNDServiceParams;
    params->userPresetsFolder = ZNQtPath(root("user"), true);
    params->factoryPresetsFolder = ZNQtPath(root("factory"), true);
    ZNNDService *service = ZNNDService::sharedInstanceAddRef();
    ASSERT_NE(service, nullptr);
    service->initialize(nullptr, params);
    params->Release();

    ZNNDModelAdapter adapter(nullptr);
    EXPECT_EQ(adapter.presetFolders(), QStringList({root("user"), root("factory")}));
    adapter.reload();
    EXPECT_EQ(labelsOf(adapter.categories()), QStringList({"Mine", "Stock"}));

    service->Release();
    ZNNDService::shutdown();
    // Without a service and a host configuration there is nothing to read.
    EXPECT_TRUE(ZNNDModelAdapter(nullptr).presetFolders().isEmpty());
    ZNNDService::resetForTesting();
}

TEST_F(ZNNDModelAdapterFolders, StylesComeFromTheModuleFolder)
{
    put("styles", "com.corvel.effects/Glow/Soft.ZNEffects");
    put("styles", "com.corvel.effects/Glow/Soft.cvhush");
    put("styles", "com.corvel.other/Grain/Fine.ZNEffects");
    ZNNDStylesModelAdapter adapter(nullptr);
    EXPECT_EQ(adapter.modelKind(), ZNNDModelAdapter::kModelKindStyles);
    adapter.setPresetFolders({root("styles")});
    adapter.setPluginID(QStringLiteral("com.corvel.effects"));
    EXPECT_EQ(adapter.presetFolders(), QStringList({QDir(root("styles")).filePath("com.corvel.effects")}));
    adapter.reload();
    EXPECT_EQ(labelsOf(adapter.categories()), QStringList({"Glow"}));
    EXPECT_EQ(namesOf(adapter.presets(folderKey("Glow"))), QStringList({"Soft"}));
    EXPECT_NE(adapter.preset("Glow/Soft.ZNEffects"), nullptr);
}

} // namespace
