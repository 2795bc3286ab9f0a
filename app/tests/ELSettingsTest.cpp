// The settings store: its first start, what reaches the file and when, the
// keys of the framework interfaces, the preferences adapter and the two
// property-list files. Stores under test work on their own INI file; the
// adapter works on the process's shared store, as in the program.

#include "app/settings/ELSettings.h"
#include "app/settings/ELSettingsWrapper.h"
#include "app/tests/ELSettingsFixture.h"
#include "app/shell/ELHostConfig.h"
#include "app/shell/ELUtils.h"
#include "platform/core/ZNProduct.h"
#include "platform/core/ZNPreferenceKeys.h"
#include "platform/corefoundation/CFPropertyList.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/corefoundation/CFURL.h"
#include "platform/qtcore/ZNQtPathUtils.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"
#include "platform/tyl/TYLSettings.h"
#include "platform/tyl/ZNBookmark.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <iostream>
#include <memory>

namespace {

void loadHostConfig()
{
    ELHostConfig *config = ELHostConfig::sharedInstance();
    if (!config->loaded)
        ASSERT_EQ(config->load(), 0);
}

// Reads a property-list file into a variant tree (invalid when it is none).
QVariant readPropertyList(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QVariant();
    CFDataRef data = ZNCFDataCreateFromByteArray(file.readAll());
    CFPropertyListRef plist = CFPropertyListCreateFromXMLData(nullptr, data, kCFPropertyListImmutable, nullptr);
    const QVariant result = ZNCFToVariant(plist);
    if (plist)
        CFRelease(plist);
    CFRelease(data);
    return result;
}

// The product's data folder, where the edit-options file goes.
QString productDataFolder()
{
    CFURLRef url = ZNQtPathUtils::getUserAppDataPathForProduct(ELHostConfig::sharedInstance()->productName());
    const QString path = ZNQtPath::fromUrl(url).path();
    if (url)
        CFRelease(url);
    return path;
}

// The store's file sits in a product folder, as the real one does, so that
// the shared files land beside it as they would.
class SettingsStore : public ELSettingsFixture
{
protected:
    QString iniPath() const override { return dir.filePath(QStringLiteral("Corvel/Hushdesk.ini")); }
};

TEST_F(SettingsStore, FirstStartWritesEveryCachedValueAndReadsGeometryDefaults)
{
    ASSERT_FALSE(QFile::exists(iniPath()));
    ELSettings *s = open();
    EXPECT_TRUE(QFile::exists(iniPath()));

    EXPECT_EQ(s->mainWindowPosition(), QPoint(-1, -1));
    EXPECT_EQ(s->mainWindowSize(), QSize(-1, -1));
    EXPECT_EQ(s->mainWindowState(), 2u);

    // The file holds the cached values with their defaults from the start.
    const QList<QPair<const char *, QVariant>> defaults = {
        {"LightroomColorspace", 1},
        {"LightroomFileType", 5}, // this product has no effects modules
        {"LightroomBitDepth", 16},
        {"LightroomResolution", 300},
        {"LightroomResolutionUnits", 1},
        {"LightroomStackWithOriginal", true},
        {"LightroomUseOriginalWithSinglePSD", true},
        {"LightroomAskEveryTime", true},
        {"LastBrowserColumnMode", 2},
        {"PresetBrowserViewMode", 0},
        {"ES10MigrateStarted", 0},
        {"ES10MigrateFinished", 0},
        {"LastPresetExportPath", QString()},
    };
    for (const auto &[key, expected] : defaults) {
        SCOPED_TRACE(key);
        const QVariant stored = onDisk(QLatin1String(key));
        ASSERT_TRUE(stored.isValid());
        EXPECT_EQ(stored.toString(), expected.toString());
    }
    ELDocEditOptions options;
    EXPECT_EQ(options.fromData(onDisk(QStringLiteral("DocEditOptions")).toByteArray()), 0);
    EXPECT_EQ(options.fileFormat, 4);
    EXPECT_EQ(options.bitDepth, 16);
    // Without stored bookmarks the browse folder defaults to Pictures.
    ASSERT_NE(s->lastBrowsedPathBookmark(), nullptr);
    EXPECT_TRUE(s->lastBrowsedPathBookmark()->path().endsWith(QLatin1String("/Pictures")));
}

TEST_F(SettingsStore, StoredValuesAreReadOnLoad)
{
    {
        QSettings file(iniPath(), QSettings::IniFormat);
        file.setValue("MainWindowPositionV4", QPoint(40, 30));
        file.setValue("MainWindowSizeV4", QSize(1200, 800));
        file.setValue("MainWindowStateV4", 0u);
        file.setValue("LightroomBitDepth", 8);
        file.setValue("LightroomStackWithOriginal", false);
        file.setValue("LastBrowserColumnMode", "4");
        file.setValue("EffectsModuleTabNameSelected", "Looks");
        // An earlier version kept the Dropbox folder as a plain path.
        file.setValue("DropboxPath", "/home/ana/Dropbox");
    }
    ELSettings *s = open();
    EXPECT_EQ(s->mainWindowPosition(), QPoint(40, 30));
    EXPECT_EQ(s->mainWindowSize(), QSize(1200, 800));
    EXPECT_EQ(s->mainWindowState(), 0u);
    EXPECT_EQ(s->lightroomBitDepth(), 8);
    EXPECT_FALSE(s->lightroomStackWithOriginal());
    EXPECT_EQ(s->lastBrowserColumnMode(), 4);
    EXPECT_EQ(s->effectsModuleTabNameSelected(), "Looks");

    ASSERT_NE(s->dropboxPathBookmark(), nullptr);
    EXPECT_EQ(s->dropboxPathBookmark()->path(), "/home/ana/Dropbox");
    EXPECT_TRUE(s->dropboxPathBookmark()->isFolder());
    EXPECT_FALSE(s->contains(QStringLiteral("DropboxPath")));
    s->sync();
    ZNBookmark *saved = nullptr;
    EXPECT_EQ(s->readBookmark("DropboxPathBM", saved), 0);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->path(), "/home/ana/Dropbox");
    saved->Release();
}

TEST_F(SettingsStore, BookmarkHelpers)
{
    ELSettings *s = open();
    ZNBookmark *out = nullptr;

    // Absent: no bookmark and no failure.
    EXPECT_EQ(s->readBookmark("NoSuchBM", out), 0);
    EXPECT_EQ(out, nullptr);

    // Bytes that are no bookmark: no bookmark and the load's code; a path
    // read from them stays as it was.
    s->setValue("BrokenBM", QByteArray("not a bookmark"));
    EXPECT_EQ(s->readBookmark("BrokenBM", out), ZNBookmark::kErrBadBookmark);
    EXPECT_EQ(out, nullptr);
    ZNQtPath path(QStringLiteral("/kept"), false);
    EXPECT_EQ(s->readBookmarkPath("BrokenBM", path), ZNBookmark::kErrBadBookmark);
    EXPECT_EQ(path.path(), "/kept");

    // A path goes in as a bookmark and comes back as a folder path.
    s->saveBookmarkForPath("SomeFolderBM", ZNQtPath(QStringLiteral("/photos/2024"), true));
    EXPECT_EQ(s->readBookmarkPath("SomeFolderBM", path), 0);
    EXPECT_EQ(path.path(), "/photos/2024");
    EXPECT_TRUE(path.isFolder());

    // Nothing is stored for an empty path or a null bookmark.
    s->saveBookmarkForPath("EmptyBM", ZNQtPath());
    s->saveBookmark("NullBM", nullptr);
    EXPECT_FALSE(s->contains(QStringLiteral("EmptyBM")));
    EXPECT_FALSE(s->contains(QStringLiteral("NullBM")));
}

TEST_F(SettingsStore, FileListBytesThatAreNoListLeaveTheListAlone)
{
    {
        QSettings file(iniPath(), QSettings::IniFormat);
        file.setValue("RecentFilesBM", QByteArray("<plist><array>"));
        file.setValue("DocEditOptions", QByteArray("garbage"));
    }
    ELSettings *s = open();
    EXPECT_EQ(s->recentFiles().count(), 0);
    EXPECT_EQ(s->docEditOptions().resolution, 300);

    s->recentFiles().addPath(QStringLiteral("/photos/a.jpg"));
    s->setValue("RecentFilesBM", QByteArray("still no list"));
    s->readCachedGroup();
    EXPECT_EQ(s->recentFiles().count(), 1);
}

TEST_F(SettingsStore, PaneExpansionKeys)
{
    struct Case {
        const char *group;
        const char *pane;
        const char *key;
    };
    const Case cases[] = {
        {"Develop", "stylesPane", "ZNCoreStackPane/stylesPane/Expanded"},
        {"Effects", "stylesPane", "ZNCoreStackPane/stylesPane/Expanded"},
        {"Develop", "blendingAndMaskingOptionsPane", "ZNCoreStackPane/blendingAndMaskingOptionsPane/Expanded"},
        {"Develop", "StylesPane", "Develop/StylesPane/Expanded"}, // the rule is case-sensitive
        {"Develop", "detailsPane", "Develop/detailsPane/Expanded"},
        {"Effects", "detailsPane", "Effects/detailsPane/Expanded"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ELSettings::paneExpandedKey(c.group, c.pane), QLatin1String(c.key)) << c.group << " " << c.pane;

    ELSettings *s = open();
    bool expanded = true;
    EXPECT_FALSE(s->paneExpanded("Develop", "detailsPane", expanded));
    EXPECT_TRUE(expanded);
    EXPECT_FALSE(s->isPaneUserHidden("detailsPane"));

    // One state for the styles pane in every group, one per group otherwise.
    s->setPaneExpanded("Develop", "stylesPane", false);
    s->setPaneExpanded("Develop", "detailsPane", false);
    EXPECT_TRUE(s->paneExpanded("Effects", "stylesPane", expanded));
    EXPECT_FALSE(expanded);
    expanded = true;
    EXPECT_FALSE(s->paneExpanded("Effects", "detailsPane", expanded));
    EXPECT_TRUE(expanded);
}

TEST_F(SettingsStore, PaneSettersReachTheFileAtOnceOthersWaitForSync)
{
    ELSettings *s = open();
    s->setPaneExpanded("Develop", "detailsPane", true);
    EXPECT_EQ(onDisk(QStringLiteral("Develop/detailsPane/Expanded")).toString(), "true");
    s->setPaneUserHidden("histogramPane", true);
    EXPECT_EQ(onDisk(QStringLiteral("histogramPane/UserHidden")).toString(), "true");

    s->setSortOrder("EffectsTabs", {"Looks", "Details"});
    s->setCloudConnectUserID("user-7");
    EXPECT_FALSE(onDisk(QStringLiteral("EffectsTabs/SortOrder")).isValid());
    EXPECT_FALSE(onDisk(QStringLiteral("CloudConnectUserID")).isValid());

    EXPECT_EQ(s->sync(), 0);
    EXPECT_EQ(onDisk(QStringLiteral("EffectsTabs/SortOrder")).toStringList(), QStringList({"Looks", "Details"}));
    EXPECT_EQ(onDisk(QStringLiteral("CloudConnectUserID")).toString(), "user-7");
}

TEST_F(SettingsStore, TabbedWidgetListsKeepTheCallersListWhenNothingIsStored)
{
    ELSettings *s = open();
    using Setter = void (ELSettings::*)(const QString &, const QStringList &);
    using Getter = bool (ELSettings::*)(const QString &, QStringList &) const;
    const QList<QPair<Setter, Getter>> pairs = {
        {&ELSettings::setSortOrder, &ELSettings::sortOrder},
        {&ELSettings::setSelectionOrder, &ELSettings::selectionOrder},
        {&ELSettings::setUserHidden, &ELSettings::userHidden},
    };
    for (const auto &[set, get] : pairs) {
        QStringList list{"caller"};
        EXPECT_FALSE((s->*get)("Tabs", list));
        EXPECT_EQ(list, QStringList{"caller"});
        (s->*set)("Tabs", {"a", "b"});
        EXPECT_TRUE((s->*get)("Tabs", list));
        EXPECT_EQ(list, QStringList({"a", "b"}));
    }
    // The three lists live under different keys.
    s->setSortOrder("Tabs", {"sorted"});
    QStringList hidden;
    EXPECT_TRUE(s->userHidden("Tabs", hidden));
    EXPECT_EQ(hidden, QStringList({"a", "b"}));
}

TEST_F(SettingsStore, InterfacesAreFoundByName)
{
    ELSettings *s = open();
    EXPECT_EQ(s->qt_metacast("IZNShortcutSettings"), static_cast<void *>(static_cast<IZNShortcutSettings *>(s)));
    EXPECT_EQ(s->qt_metacast("IZNDialogSettings"), static_cast<void *>(static_cast<IZNDialogSettings *>(s)));
    EXPECT_EQ(s->qt_metacast("IVemoPanePreferences"), static_cast<void *>(static_cast<IVemoPanePreferences *>(s)));
    EXPECT_EQ(s->qt_metacast("IVemoTabbedWidgetPreferences"),
              static_cast<void *>(static_cast<IVemoTabbedWidgetPreferences *>(s)));

    IZNShortcutSettings *shortcuts = qobject_cast<IZNShortcutSettings *>(s);
    ASSERT_NE(shortcuts, nullptr);
    EXPECT_EQ(shortcuts->shortcutStyleID(), QString());
    EXPECT_FALSE(shortcuts->shortcutExpandAll());
    shortcuts->setShortcutStyleID("classic");
    shortcuts->setShortcutExpandAll(true);
    EXPECT_EQ(s->value("ShortcutStyleID").toString(), "classic");
    EXPECT_TRUE(s->value("ShortcutExpandAll").toBool());
}

TEST_F(SettingsStore, ResetEmptiesEveryGroupIncludingInterfaceKeys)
{
    ELSettings *s = open();
    s->setPaneExpanded("Develop", "detailsPane", true);
    s->setPaneUserHidden("histogramPane", true);
    s->setSortOrder("Tabs", {"a"});
    s->setShortcutStyleID("classic");
    s->setValue(QStringLiteral("QDialogGeometry"), QByteArray("geometry"));
    s->setValue(QStringLiteral("MapView/DefaultMapZoomFactor"), 7);
    s->setLightroomBitDepth(8);
    s->writeCachedGroup();
    s->flush();

    s->resetToDefaults();
    bool expanded = false;
    QStringList list;
    EXPECT_FALSE(s->paneExpanded("Develop", "detailsPane", expanded));
    EXPECT_FALSE(s->isPaneUserHidden("histogramPane"));
    EXPECT_FALSE(s->sortOrder("Tabs", list));
    EXPECT_EQ(s->shortcutStyleID(), QString());
    EXPECT_FALSE(s->contains(QStringLiteral("QDialogGeometry")));
    EXPECT_FALSE(s->contains(QStringLiteral("MapView/DefaultMapZoomFactor")));
    EXPECT_EQ(s->lightroomBitDepth(), 16);

    s->flush();
    EXPECT_FALSE(onDisk(QStringLiteral("Develop/detailsPane/Expanded")).isValid());
    EXPECT_FALSE(onDisk(QStringLiteral("MapView/DefaultMapZoomFactor")).isValid());
}

// The host editor reads this file; the types of its entries matter to it.
TEST_F(SettingsStore, EditOptionsFileMapping)
{
    ELSettings *s = open();
    const QString file = productDataFolder() + QStringLiteral("/ExactoLayersLRPrefs.plist");

    struct Case {
        int colorspace;
        int fileType;
        int units;
        bool flag;
        const char *colorspaceText;
        const char *fileTypeText;
        const char *unitsText;
    };
    const Case cases[] = {
        {0, 0, 1, true, "sRGB", "PSD", "inch"},
        {1, 1, 0, false, "AdobeRGB", "ORIGINAL", "cm"},
        {2, 2, 2, true, "ProPhotoRGB", "TIFF", "cm"},
        {5, 3, 1, false, "AdobeRGB", "JPEG", "inch"},
        {1, 4, 1, true, "AdobeRGB", "SMART_PHOTO_PSD", "inch"},
        {1, 5, 1, true, "AdobeRGB", "DNG", "inch"},
        {1, 6, 1, true, "AdobeRGB", "PSD", "inch"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fileTypeText);
        s->setLightroomColorspace(c.colorspace);
        s->setLightroomFileType(c.fileType);
        s->setLightroomResolutionUnits(c.units);
        s->setLightroomStackWithOriginal(c.flag);
        s->setLightroomUseOriginalWithSinglePSD(!c.flag);
        s->setLightroomAskEveryTime(c.flag);
        s->setLightroomBitDepth(8);
        s->setLightroomResolution(240);
        ASSERT_EQ(s->writeSharedPreferencesFile(), 0);

        const QVariantMap map = readPropertyList(file).toMap();
        EXPECT_EQ(map.size(), 8);
        EXPECT_EQ(map.value("color_space"), QString::fromLatin1(c.colorspaceText));
        EXPECT_EQ(map.value("file_type"), QString::fromLatin1(c.fileTypeText));
        EXPECT_EQ(map.value("resolution_units"), QString::fromLatin1(c.unitsText));
        // Integers stay integers; the three flags are texts, not booleans.
        EXPECT_EQ(map.value("bit_depth").typeId(), QMetaType::LongLong);
        EXPECT_EQ(map.value("resolution").typeId(), QMetaType::LongLong);
        EXPECT_EQ(map.value("bit_depth").toInt(), 8);
        EXPECT_EQ(map.value("resolution").toInt(), 240);
        const QString on = c.flag ? QStringLiteral("true") : QStringLiteral("false");
        const QString off = c.flag ? QStringLiteral("false") : QStringLiteral("true");
        EXPECT_EQ(map.value("stack_with_original"), on);
        EXPECT_EQ(map.value("use_original_for_single_PSD"), off);
        EXPECT_EQ(map.value("ask_edit_options_every_time"), on);
    }
}

TEST_F(SettingsStore, LocaleFileNamesTheLanguageInEnglish)
{
    ELSettings *s = open();
    // Beside the product's folder, where every product's plug-in finds it.
    const QString file = QFileInfo(productDataFolder()).path() + QStringLiteral("/locale.plist");

    const QList<QPair<QLocale::Language, QString>> cases = {
        {QLocale::German, QStringLiteral("German")},
        {QLocale::English, QStringLiteral("English")},
        {QLocale::Japanese, QStringLiteral("Japanese")},
    };
    for (const auto &[language, name] : cases) {
        s->setLanguage(language, false);
        EXPECT_EQ(s->writeLocalePlist(), 0u);
        EXPECT_EQ(readPropertyList(file).toMap(), QVariantMap({{"language", name}}));
    }

    // An unsupported language is not stored.
    s->setLanguage(QLocale::Welsh, false);
    EXPECT_EQ(s->language(), QLocale::Japanese);
}

TEST_F(SettingsStore, LanguageFallsBackToTheLanguageOfTheRun)
{
    ELSettings *s = open();
    s->setLanguage(QLocale::English, false);
    EXPECT_EQ(s->language(), QLocale::English);
    s->setLanguage(QLocale::Korean, true);
    EXPECT_EQ(s->language(), QLocale::Korean);
    EXPECT_EQ(s->value("Language").toString(), "English");
    s->setLanguage(QLocale::Dutch, false);
    EXPECT_EQ(s->language(), QLocale::Dutch);
}

TEST(ProductSettings, StoreOfEachProductOrNone)
{
    std::unique_ptr<TYLSettings> hushdesk(ELUtils::createProductSettings(kZNProductHushline));
    ASSERT_NE(hushdesk, nullptr);
    EXPECT_EQ(hushdesk->format(), QSettings::IniFormat);
    EXPECT_EQ(hushdesk->scope(), QSettings::UserScope);
    EXPECT_EQ(hushdesk->organizationName(), "Corvel");
    EXPECT_EQ(hushdesk->applicationName(), "Hushdesk");
    EXPECT_EQ(ELUtils::createProductSettings(CFSTR("No such product")), nullptr);
    EXPECT_EQ(ELUtils::createProductSettings(nullptr), nullptr);
}

// ---------------------------------------------------------------------------
// The preferences adapter, on the shared store.

TEST(SettingsWrapper, KeysItDoesNotServe)
{
    loadHostConfig();
    ASSERT_NE(ELSettings::sharedInstance(), nullptr);
    ELSettingsWrapper wrapper;
    using namespace ZNPreferenceKeys;

    int number = 5;
    EXPECT_EQ(wrapper.intValue("Unknown", number), 1009);
    EXPECT_EQ(number, -1);
    // The column mode can be set through the adapter but not read.
    number = 5;
    EXPECT_EQ(wrapper.intValue(kLastBrowserColumnMode, number), 1009);
    EXPECT_EQ(number, -1);
    // Keys are compared whole and case-sensitively.
    EXPECT_EQ(wrapper.intValue(QString::fromLatin1(kPresetBrowserViewMode).toLower(), number), 1009);

    QString text = QStringLiteral("kept?");
    EXPECT_EQ(wrapper.stringValue("Unknown", text), 1009);
    EXPECT_TRUE(text.isEmpty());

    const ZNExploreKey key(QByteArray("album-1"));
    ZNExploreKey out = key;
    EXPECT_EQ(wrapper.exploreKeyValue("Unknown", out), 1009);
    EXPECT_EQ(wrapper.exploreKeyValue(kResizeSettingsSaveCategory, out), 1009);
    EXPECT_EQ(out, key);

    EXPECT_EQ(wrapper.setIntValue("Unknown", 1), 1009);
    EXPECT_EQ(wrapper.setStringValue("Unknown", "x"), 1009);
    EXPECT_EQ(wrapper.setExploreKeyValue("Unknown", key), 1009);

    bool flag = true;
    EXPECT_EQ(wrapper.setBoolValue(kCloudConnectFirstRun, false), 1025);
    EXPECT_EQ(wrapper.boolValue(kCloudConnectFirstRun, flag), 1025);
    EXPECT_TRUE(flag);
}

// What the editor remembers of an opened photo reaches the settings.
TEST(SettingsWrapper, TheEditorsOpenedPhoto)
{
    loadHostConfig();
    ELSettings *s = ELSettings::sharedInstance();
    ASSERT_NE(s, nullptr);
    ELSettingsWrapper wrapper;
    using namespace ZNPreferenceKeys;

    const ZNExploreKey first(QByteArray("photo-1"));
    const ZNExploreKey second(QByteArray("photo-2"));
    EXPECT_EQ(wrapper.setExploreKeyValue(kRecentList2, first), 0);
    EXPECT_EQ(wrapper.setExploreKeyValue(kRecentList2, second), 0);
    EXPECT_EQ(wrapper.setExploreKeyValue(kRecentList2, first), 0);
    const std::vector<ZNExploreKey> recent = s->recentPhotos();
    ASSERT_GE(recent.size(), 2u);
    EXPECT_EQ(recent[0], first);
    EXPECT_EQ(recent[1], second);

    EXPECT_EQ(wrapper.setStringValue(kLastOpenPath, "/photos/a.jpg"), 0);
    EXPECT_EQ(s->lastOpenPath().toString(), QStringLiteral("/photos/a.jpg"));
    EXPECT_EQ(wrapper.setIntValue(kLastPreviewZoom, 150), 0);
    EXPECT_EQ(s->lastPreviewZoom(), 150.0f);
    // The editor reads the zoom back through the same adapter when it
    // activates; it must come back as stored, not as "unknown key".
    int zoom = 0;
    EXPECT_EQ(wrapper.intValue(kLastPreviewZoom, zoom), 0);
    EXPECT_EQ(zoom, 150);
}

TEST(SettingsWrapper, ValuesItServes)
{
    loadHostConfig();
    ELSettings *s = ELSettings::sharedInstance();
    ASSERT_NE(s, nullptr);
    ELSettingsWrapper wrapper;
    using namespace ZNPreferenceKeys;

    // Cached values set for the column mode and the export folder wait for
    // the next cached write...
    s->writeCachedGroup();
    const int storedColumnMode = s->value("LastBrowserColumnMode").toInt();
    EXPECT_EQ(wrapper.setIntValue(kLastBrowserColumnMode, uint32_t(storedColumnMode + 5)), 0);
    EXPECT_EQ(s->lastBrowserColumnMode(), storedColumnMode + 5);
    EXPECT_EQ(s->value("LastBrowserColumnMode").toInt(), storedColumnMode);
    EXPECT_EQ(wrapper.setStringValue(kLastPresetExportPath, "/exports"), 0);
    EXPECT_NE(s->value("LastPresetExportPath").toString(), "/exports");

    // ... which the other setters make at once.
    EXPECT_EQ(wrapper.setIntValue(kPresetBrowserViewMode, 3), 0);
    EXPECT_EQ(s->value("PresetBrowserViewMode").toInt(), 3);
    EXPECT_EQ(s->value("LastBrowserColumnMode").toInt(), storedColumnMode + 5);
    EXPECT_EQ(s->value("LastPresetExportPath").toString(), "/exports");

    struct IntCase {
        const char *key;
        uint32_t value;
        const char *storedKey;
    };
    const IntCase ints[] = {
        {kMigration10StartedKey, 1, "ES10MigrateStarted"},
        {kMigration10FinishedKey, 1, "ES10MigrateFinished"},
        {kCloudConnectFirstRun, 0, "CloudConnectFirstRun"},
        {kPresetBrowserViewMode, 2, "PresetBrowserViewMode"},
    };
    for (const IntCase &c : ints) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(wrapper.setIntValue(c.key, c.value), 0);
        int read = -7;
        EXPECT_EQ(wrapper.intValue(c.key, read), 0);
        EXPECT_EQ(read, int(c.value));
        EXPECT_EQ(s->value(c.storedKey).toInt(), int(c.value));
    }

    const char *strings[] = {kLastPresetExportPath, kEffectsModuleTabNameSelected, kCloudConnectUserID};
    for (const char *key : strings) {
        SCOPED_TRACE(key);
        const QString text = QStringLiteral("value of ") + QLatin1String(key);
        EXPECT_EQ(wrapper.setStringValue(key, text), 0);
        QString read;
        EXPECT_EQ(wrapper.stringValue(key, read), 0);
        EXPECT_EQ(read, text);
    }
    EXPECT_EQ(s->value("EffectsModuleTabNameSelected").toString(),
              QStringLiteral("value of ") + QLatin1String(kEffectsModuleTabNameSelected));
    EXPECT_EQ(s->cloudConnectUserID(), QStringLiteral("value of ") + QLatin1String(kCloudConnectUserID));

    ZNExploreKey photo;
    photo.set("photo-presets", true, false, ZNExploreKey::kKeyOriginCloud);
    const ZNExploreKey resize(QByteArray("resize-presets"));
    EXPECT_EQ(wrapper.setExploreKeyValue(kPhotoSettingsSaveCategory, photo), 0);
    EXPECT_EQ(wrapper.setExploreKeyValue(kResizeSettingsSaveCategory, resize), 0);
    ZNExploreKey read;
    EXPECT_EQ(wrapper.exploreKeyValue(kPhotoSettingsSaveCategory, read), 0);
    EXPECT_EQ(read, photo);
    EXPECT_EQ(s->resizeSettingsSaveCategory(), resize);
}

// ---------------------------------------------------------------------------
// A value set and synced is what a later process reads.

const char *const kChildFileVariable = "HUSHDESK_SETTINGS_CHILD_FILE";

// Run only as the child of the test below.
TEST(SettingsAcrossProcesses, DISABLED_ChildPrintsStoredValues)
{
    const QString file = qEnvironmentVariable(kChildFileVariable);
    ASSERT_FALSE(file.isEmpty());
    ELSettings settings(new TYLSettings(file));
    settings.load();
    std::cout << "user=" << settings.cloudConnectUserID().toStdString()
              << " depth=" << settings.lightroomBitDepth() << std::endl;
}

TEST(SettingsAcrossProcesses, SyncedValuesReachANewProcess)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Hushdesk.ini"));
    {
        ELSettings settings(new TYLSettings(file));
        settings.load();
        settings.setCloudConnectUserID("someone");
        settings.setLightroomBitDepth(8);
        EXPECT_EQ(settings.sync(), 0);

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildFileVariable), file);
        child.setProcessEnvironment(environment);
        child.start(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
                    {"--gtest_also_run_disabled_tests",
                     "--gtest_filter=SettingsAcrossProcesses.DISABLED_ChildPrintsStoredValues"});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QLatin1String("user=someone depth=8"))) << output.toStdString();
    }
}

} // namespace

// The main window's own values: defaults, the colour that means "unset",
// and the zoom stop read back from its magnification.
TEST_F(SettingsStore, MainWindowValues)
{
    ELSettings *s = open();
    EXPECT_EQ(s->tileStoreType(), 0);
    EXPECT_TRUE(s->memoryCacheShowPathNotExistWarning());
    EXPECT_TRUE(s->showRightBumper2026());
    EXPECT_EQ(s->lastQVBGridSetting(), 7);
    EXPECT_EQ(s->previewQuality(), 1);
    EXPECT_TRUE(s->showLargeToolTips());
    EXPECT_FALSE(s->autoHideToolOptionsBar2());
    EXPECT_FALSE(s->hasPreviewBackgroundColor());

    s->setPreviewBackgroundColor(QColor(10, 20, 30));
    EXPECT_EQ(s->previewBackgroundColor(), QColor(10, 20, 30));
    s->setPreviewBackgroundColor(QColor());
    EXPECT_FALSE(s->hasPreviewBackgroundColor());
    EXPECT_FALSE(onDisk(QStringLiteral("PreviewBackgroundColor")).isValid()) << "an unset colour leaves no key";

    EXPECT_EQ(s->zoomStopShortcutViewMode(), kZNCoreViewMode100);
    for (ZNCoreViewMode mode : {kZNCoreViewModeFit, kZNCoreViewMode50, kZNCoreViewMode200}) {
        s->setZoomStopShortcutMag(mode);
        EXPECT_EQ(s->zoomStopShortcutViewMode(), mode);
    }
    // Fill has no fixed magnification of its own and reads back as fit.
    s->setZoomStopShortcutMag(kZNCoreViewModeFill);
    EXPECT_EQ(s->zoomStopShortcutViewMode(), kZNCoreViewModeFit);

    ZNExploreKey category;
    category.set("Landscapes/Warm", true, false, ZNExploreKey::kKeyOriginLocal);
    s->setFilterBrowserLastCategoryV2(category);
    EXPECT_EQ(open()->filterBrowserLastCategoryV2(), category);
    EXPECT_FALSE(settings->presetBrowserLastCategoryV2().isValid());
}
