// The open-request record: how arguments and photo locations are sorted, and
// the question asked when a photo is already open.

#include "app/modules/ELPluginMgr.h"
#include "app/shell/ELHostConfig.h"
#include "app/shell/ELImageAlreadyOpenMessageBox.h"
#include "app/shell/ELOpenInfo.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/ZNPhotoLocation.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

namespace {

enum class Kind { None, File, Folder };
enum class Goes { Photos, Folders, ModuleFiles, PresetPackages, Logged, Dropped };

const char *goesName(Goes goes)
{
    switch (goes) {
    case Goes::Photos: return "photos";
    case Goes::Folders: return "folders";
    case Goes::ModuleFiles: return "moduleFiles";
    case Goes::PresetPackages: return "presetPackages";
    case Goes::Logged: return "logged";
    case Goes::Dropped: return "dropped";
    }
    return "?";
}

// Files and folders in a temporary folder, and a loaded module whose
// documents end in "HDX".
class OpenInfo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ELPluginMgr::sharedInstance()->clear();
        ELPluginMgr::sharedInstance()->addPlugin({"com.example.hdr", QStringLiteral("HDR"), {}, QStringLiteral("HDX")});
        ZNLogCapture::clear();
        ZNLogCapture::start();
    }
    void TearDown() override
    {
        ZNLogCapture::stop();
        ELPluginMgr::sharedInstance()->clear();
    }

    QString make(const QString &name, Kind kind)
    {
        const QString path = dir.filePath(name);
        if (kind == Kind::Folder)
            EXPECT_TRUE(QDir().mkpath(path));
        if (kind == Kind::File) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        return path;
    }

    // Where the record put the one entry it was given.
    static Goes whereItWent(const ELOpenInfo &info, const QString &path)
    {
        int found = 0;
        Goes goes = Goes::Dropped;
        auto check = [&](const QList<ZNQtPath> &list, Goes kind) {
            for (const ZNQtPath &entry : list) {
                if (entry.path() == ZNQtPath(path).path()) {
                    ++found;
                    goes = kind;
                }
            }
        };
        check(info.folders, Goes::Folders);
        check(info.moduleFiles, Goes::ModuleFiles);
        check(info.presetPackages, Goes::PresetPackages);
        for (const TYLRunInfoPhoto &photo : info.photos) {
            if (photo.location() && photo.location()->path().path() == ZNQtPath(path).path()) {
                ++found;
                goes = Goes::Photos;
            }
        }
        EXPECT_LE(found, 1) << path.toStdString();
        if (found == 0 && !ZNLogCapture::lines().filter(QStringLiteral("file not found, or wrong type")).isEmpty())
            goes = Goes::Logged;
        return goes;
    }

    QTemporaryDir dir;
};

struct EntryCase {
    const char *name;
    Kind kind;
    Goes asArgument;
    Goes asLocation;
};

// The argument path compares lower-cased suffixes; the location path
// compares the package and preset suffixes as the location reports them.
const EntryCase kEntryCases[] = {
    {"x.jpg", Kind::Folder, Goes::Folders, Goes::Folders},
    {"plain", Kind::Folder, Goes::Folders, Goes::Folders},
    {"photo.jpg", Kind::File, Goes::Photos, Goes::Photos},
    {"PHOTO.JPG", Kind::File, Goes::Photos, Goes::Photos},
    {"raw.Nef", Kind::File, Goes::Photos, Goes::Photos},
    {"doc.hdx", Kind::File, Goes::ModuleFiles, Goes::ModuleFiles},
    {"DOC2.HDX", Kind::File, Goes::ModuleFiles, Goes::ModuleFiles},
    {"pack.znpreset", Kind::File, Goes::PresetPackages, Goes::PresetPackages},
    {"pack2.ZNPRESET", Kind::File, Goes::PresetPackages, Goes::Logged},
    {"look.znp", Kind::File, Goes::ModuleFiles, Goes::ModuleFiles},
    {"look2.ZNP", Kind::File, Goes::ModuleFiles, Goes::Logged},
    {"size.znr", Kind::File, Goes::ModuleFiles, Goes::ModuleFiles},
    {"notes.txt", Kind::File, Goes::Logged, Goes::Logged},
    {"noext", Kind::File, Goes::Logged, Goes::Logged},
    {"missing.jpg", Kind::None, Goes::Logged, Goes::Dropped},
};

TEST_F(OpenInfo, EveryEntryGoesToExactlyOneList)
{
    for (const EntryCase &c : kEntryCases) {
        const QString path = make(QString::fromLatin1(c.name), c.kind);
        {
            ZNLogCapture::clear();
            ELOpenInfo info;
            info.parseArguments({path});
            EXPECT_EQ(goesName(whereItWent(info, path)), goesName(c.asArgument)) << "argument " << c.name;
            EXPECT_FALSE(info.firstRun);
            EXPECT_TRUE(info.targetPluginID.empty());
        }
        {
            ZNLogCapture::clear();
            ELOpenInfo info(QList<ZNQtPath>{ZNQtPath(path)});
            EXPECT_EQ(goesName(whereItWent(info, path)), goesName(c.asLocation)) << "location " << c.name;
        }
    }
}

TEST_F(OpenInfo, MissingFileIsLoggedOnceAndNothingOpens)
{
    const QString path = dir.filePath(QStringLiteral("gone.jpg"));
    ELOpenInfo info;
    info.parseArguments({path, QStringLiteral("--firstRun")});
    EXPECT_TRUE(info.photos.isEmpty());
    EXPECT_TRUE(info.folders.isEmpty());
    EXPECT_TRUE(info.firstRun);
    const QStringList logged = ZNLogCapture::lines().filter(QStringLiteral("file not found, or wrong type"));
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged.first().endsWith(QStringLiteral("ELMainWindow::fileOpen() file not found, or wrong type: ") + path))
        << logged.first().toStdString();
}

TEST_F(OpenInfo, Markers)
{
    struct Case {
        QStringList arguments;
        std::string plugin;
        bool firstRun;
        int wrongType;
        int ignored;
    };
    const Case cases[] = {
        {{"--plugin=a=b"}, "a=b", false, 0, 0},
        {{"--PLUGIN=first", "--plugin=second"}, "second", false, 0, 0},
        {{"--plugin="}, "", false, 0, 0},
        {{"--firstRun"}, "", true, 0, 0},
        {{"--firstRunX"}, "", true, 0, 0},
        {{"--FIRSTRUN"}, "", true, 0, 0},
        {{"--first"}, "", false, 1, 0},
        {{"-lightroom", "-aperture"}, "", false, 0, 2},
        {{"-Lightroom"}, "", false, 1, 0},
        {{}, "", false, 0, 0},
    };
    for (const Case &c : cases) {
        ZNLogCapture::clear();
        ELOpenInfo info;
        info.parseArguments(c.arguments);
        const std::string label = c.arguments.join(' ').toStdString();
        EXPECT_EQ(info.targetPluginID, c.plugin) << label;
        EXPECT_EQ(info.firstRun, c.firstRun) << label;
        EXPECT_EQ(ZNLogCapture::lines().filter(QStringLiteral("file not found, or wrong type")).size(), c.wrongType) << label;
        EXPECT_EQ(ZNLogCapture::lines().filter(QStringLiteral("ELMainWindow::fileOpen() ignoring argument: ")).size(),
                  c.ignored)
            << label;
        EXPECT_FALSE(info.hasOnlyModuleFilesOrPresets()) << label;
    }
}

TEST_F(OpenInfo, OnlyModuleFilesOrPresets)
{
    const ZNQtPath package(make(QStringLiteral("p.znpreset"), Kind::File));
    const ZNQtPath module(make(QStringLiteral("m.znp"), Kind::File));
    const ZNQtPath folder(make(QStringLiteral("f"), Kind::Folder), true);
    auto *photo = new ZNPhotoLocation(ZNQtPath(make(QStringLiteral("a.jpg"), Kind::File)));

    struct Case {
        bool package, module, photo, folder, browseFolder, expected;
    };
    const Case cases[] = {
        {true, false, false, false, false, true},  {false, true, false, false, false, true},
        {true, true, false, false, false, true},   {true, false, true, false, false, false},
        {false, true, false, true, false, false},  {true, false, false, false, true, false},
        {false, false, false, false, false, false}, {false, false, true, false, false, false},
    };
    for (const Case &c : cases) {
        ELOpenInfo info;
        if (c.package)
            info.presetPackages.append(package);
        if (c.module)
            info.moduleFiles.append(module);
        if (c.photo)
            info.addPhoto(photo, false, false);
        if (c.folder)
            info.folders.append(folder);
        if (c.browseFolder)
            info.browseFolders.append(folder);
        EXPECT_EQ(info.hasOnlyModuleFilesOrPresets(), c.expected)
            << c.package << c.module << c.photo << c.folder << c.browseFolder;
    }
    photo->release();
}

TEST_F(OpenInfo, RemovePhotoTakesTheFirstOfThatLocationOnly)
{
    auto *a = new ZNPhotoLocation(ZNQtPath(QStringLiteral("/p/a.jpg")));
    auto *b = new ZNPhotoLocation(ZNQtPath(QStringLiteral("/p/b.jpg")));
    auto *other = new ZNPhotoLocation(ZNQtPath(QStringLiteral("/p/a.jpg")));   // same path, other object
    {
        ELOpenInfo info;
        info.addPhoto(a, true, false);
        info.addPhoto(b, false, false);
        info.addPhoto(a, false, true);
        info.removePhoto(other);
        ASSERT_EQ(info.photos.size(), 3);
        info.removePhoto(a);
        ASSERT_EQ(info.photos.size(), 2);
        EXPECT_EQ(info.photos.at(0).location(), b);
        EXPECT_EQ(info.photos.at(1).location(), a);
        EXPECT_TRUE(info.photos.at(1).secondFlag());
        info.clearPhotos();
        EXPECT_TRUE(info.photos.isEmpty());
    }
    EXPECT_EQ(a->refCount(), 1);
    EXPECT_EQ(b->refCount(), 1);
    a->release();
    b->release();
    other->release();
}

TEST_F(OpenInfo, LocationListKeepsItsReferencesUntilDestroyed)
{
    auto *photo = new ZNPhotoLocation(ZNQtPath(make(QStringLiteral("a.jpg"), Kind::File)));
    auto *folder = new ZNPhotoLocation(ZNQtPath(make(QStringLiteral("sub"), Kind::Folder), true));
    {
        ELOpenInfo info(QList<ZNPhotoLocation *>{photo, folder});
        ASSERT_EQ(info.photos.size(), 1);
        EXPECT_EQ(info.photos.first().location(), photo);
        EXPECT_EQ(info.folders, QList<ZNQtPath>{folder->path()});
        EXPECT_GT(photo->refCount(), 1);
        EXPECT_GT(folder->refCount(), 1);
    }
    EXPECT_EQ(photo->refCount(), 1);
    EXPECT_EQ(folder->refCount(), 1);
    photo->release();
    folder->release();
}

TEST(ImageAlreadyOpen, AddCancelNewInThatOrder)
{
    ELHostConfig *config = ELHostConfig::sharedInstance();
    if (!config->loaded)
        ASSERT_EQ(config->load(), 0);
    int argc = 1;
    char name[] = "test";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);

    VemoMessageBoxRequest seen;
    QString answer = QStringLiteral("New");
    VemoMessageBox::setTestResponder([&](VemoMessageBoxRequest &request) {
        seen = request;
        return request.answerFor(answer);
    });
    {
        ELImageAlreadyOpenMessageBox box;
        box.exec();
        EXPECT_TRUE(box.newClicked());
        EXPECT_FALSE(box.addClicked());
        EXPECT_EQ(seen.title, config->title());
        EXPECT_EQ(seen.customButtons, QStringList({"Add", "Cancel", "New"}));
        EXPECT_EQ(seen.defaultButton, VemoMessageBoxRequest::customButtonAnswer(0));
    }
    {
        answer = QStringLiteral("Add");
        ELImageAlreadyOpenMessageBox box;
        box.exec();
        EXPECT_TRUE(box.addClicked());
        EXPECT_FALSE(box.newClicked());
    }
    {
        answer = QStringLiteral("Cancel");
        ELImageAlreadyOpenMessageBox box;
        box.exec();
        EXPECT_FALSE(box.addClicked());
        EXPECT_FALSE(box.newClicked());
    }
    VemoMessageBox::setTestResponder(nullptr);
}

} // namespace
