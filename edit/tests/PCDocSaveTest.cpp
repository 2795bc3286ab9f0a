// Layered document saves: where a save writes, what a failed or cancelled
// save leaves behind, that a saved document opens again as it was, the
// settings-only save, reduced proxies, and the editor's save when a photo
// is left.

#include "edit/save/ZNCoreStackDocSave.h"

#include "edit/backup/PCBackupMgr.h"
#include "edit/controller/PCController.h"
#include "edit/module/PCPlugin.h"
#include "edit/tests/PCEditServicesFixture.h"
#include "edit/tests/PCModuleFixture.h"

#include "files/sidecar/ELNDSidecarPathResolver.h"
#include "platform/core/ZNImage.h"
#include "platform/core/ZNProgress.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNImageFormatRead.h"
#include "platform/document/ZNImageFormatWrite.h"
#include "platform/document/ZNMetaData.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNPhotoLocationFactory.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackCtrlr.h"
#include "platform/qtcore/services/ZNCoreStackDocBuilder.h"
#include "platform/qtcore/services/ZNCoreStackLayer.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/ZNNDServiceParams.h"
#include "platform/qtcore/services/ZNNDSidecarFile.h"
#include "platform/qtcore/services/render/ZNCoreStackMips.h"
#include "platform/qtcore/services/stack/ZNCoreStackRefs.h"
#include "platform/tyl/TYLHost.h"
#include "platform/tyl/TYLRunInfo.h"

#include <QtCore/QDir>

#include <memory>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A 16-bit picture whose every pixel differs, so a turned, shifted or
// rounded copy shows.
ZNImageRef gradient(int width, int height, int seed)
{
    ZNImageRef image = nullptr;
    ZNImageCreateWithParams2(ZNRect{0, 0, width, height}, 16, 3, kZNImageModelRGB, &image);
    std::vector<uint16_t> samples(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                samples[(size_t(y) * width + x) * 3 + c] = uint16_t((x * 977 + y * 613 + c * 211 + seed) * 13);
    ZNImageWrite(image, ZNRect{0, 0, width, height}, 0, 2, samples.data(), -1);
    return image;
}

QByteArray bytesOf(ZNImageRef image)
{
    const ZNRect bounds = ZNImageGetBounds(image);
    QByteArray bytes(int(bounds.width) * bounds.height * ZNImageGetNumPlanes(image) * ZNImageGetPlaneBytes(image), 0);
    ZNImageRead(image, ZNRect{0, 0, bounds.width, bounds.height}, 0, -1, bytes.data(), -1);
    return bytes;
}

// A two-layer document named after path: a background and a half-opaque
// layer "Top".
ZNRef<PCStackDocCtrlr> twoLayerDoc(const QString &path)
{
    ZNRef<PCStackDocCtrlr> doc(new PCStackDocCtrlr);
    for (int i = 0; i < 2; ++i) {
        ZNImageRef pixels = gradient(40, 30, i * 5000);
        EXPECT_EQ(doc->setLayerPixels(doc->numLayers(), pixels, 1), 0);
        ZNImageRelease(pixels);
    }
    doc->layerAtIndex(1)->setName(QStringLiteral("Top"));
    doc->layerAtIndex(1)->setOpacity(0.5);
    doc->setDocPath(path);
    return doc;
}

CFDataRef comparisonArchive(ZNCoreStackDocCtrlr *doc)
{
    CFDataRef archive = nullptr;
    EXPECT_EQ(doc->createArchiveForComparison(archive), 0);
    return archive;
}

// A small JPEG photo at path.
void writePhoto(const QString &path)
{
    ZNImageRef pixels = gradient(40, 30, 0);
    ZNDocRef jpeg = ZNDocCreateWithParams(ZNRect{0, 0, 40, 30}, kZNImageModelRGB, 16, 3, 1, 72, 72);
    ZNDocSetCompositeImage(jpeg, pixels);
    ZNImageRelease(pixels);
    const ZNCFRef<CFURLRef> url(ZNQtPath(path).toUrl());
    EXPECT_EQ(ZNImageFormatSaveDoc(url.get(), 2, nullptr, jpeg, nullptr), 0);
    ZNDocRelease(jpeg);
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// A caller's progress: the save runs on the calling thread without a
// modal progress.
struct Progress {
    ZNProgressRef p = ZNProgressCreate();
    ~Progress() { ZNProgressRelease(p); }
};

class SaveTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(mDir.isValid()); }
    void TearDown() override
    {
        ZNCoreStackDocSave::setFileNameChooser(nullptr);
        mServices.reset();
        mSettings = nullptr;
    }

    // The catalog and the settings service, writing sidecars beside the
    // photos as the program does.
    void startServices()
    {
        mServices = std::make_unique<PCEditServices>(PCEditServices::kWithCatalog);
        ASSERT_TRUE(mServices->started());
        mSettings = mServices->settings();
    }

    QString path(const QString &name) const { return mDir.filePath(name); }

    QTemporaryDir mDir;
    std::unique_ptr<PCEditServices> mServices;
    ZNNDService *mSettings = nullptr;
    TYLHost mHost;
};

} // namespace

TEST_F(SaveTest, TargetPathFollowsTheFileTypeTheExtensionAndVersions)
{
    writeBytes(path(QStringLiteral("taken.znphoto")), "old");
    writeBytes(path(QStringLiteral("both.znphoto")), "old");
    struct Case {
        const char *what;
        const char *requested;
        int fileType;
        bool version;
        const char *expected;
    } cases[] = {
        {"a version gets a new name beside it", "taken.znphoto", 10, true, "taken (1).znphoto"},
        {"a native document is overwritten", "taken.znphoto", 10, false, "taken.znphoto"},
        {"a photo becomes a native document beside it", "x.jpg", 10, false, "x.znphoto"},
        {"a free name is never numbered", "x.jpg", 10, true, "x.znphoto"},
        {"an existing native document is not overwritten from a photo", "both.jpg", 10, false,
         "both (1).znphoto"},
        {"a raw photo exported takes the type's extension", "IMG_1.CR2", 4, false, "IMG_1.psd"},
        {"a DNG stays", "IMG_2.dng", 9, false, "IMG_2.dng"},
        {"other photos stay", "IMG_3.jpg", 2, false, "IMG_3.jpg"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ZNQtPath target = ZNCoreStackDocSave::targetPathFor(ZNQtPath(path(QString::fromLatin1(c.requested))),
                                                                  c.fileType, c.version);
        EXPECT_EQ(target.path(), path(QString::fromLatin1(c.expected)));
    }
}

TEST_F(SaveTest, SavedDocumentOpensAgainAsItWas)
{
    const ZNRef<PCStackDocCtrlr> doc = twoLayerDoc(path(QStringLiteral("photo.jpg")));
    const ZNCFRef<CFDataRef> before(comparisonArchive(doc.get()));

    ZNCoreStackDocSave saver;
    ZNQtPath requested(path(QStringLiteral("photo.jpg")));
    Progress progress;
    ASSERT_EQ(saver.saveFile(nullptr, requested, doc.get(), progress.p), 0);
    const QString written = path(QStringLiteral("photo.znphoto"));
    EXPECT_EQ(saver.savedPath().path(), written);
    EXPECT_FALSE(saver.docKey().isValid()) << "nothing is registered without a host";
    EXPECT_EQ(filesIn(mDir.path()), QStringList{QStringLiteral("photo.znphoto")}) << "no temporary file is left";
    EXPECT_EQ(doc->docPath(), path(QStringLiteral("photo.jpg"))) << "the caller's document is not changed";

    ZNDocRef read = nullptr;
    ASSERT_EQ(ZNImageFormatCreateDocFromFile(written, nullptr, nullptr, &read), 0);
    ZNCoreStackDocBuilder builder;
    builder.optionA = true;
    builder.optionB = true;
    builder.optionD = true;
    builder.setDoc(read);
    ZNDocRelease(read);
    PCStackDocCtrlr *reopened = nullptr;
    ASSERT_EQ(builder.createDocCtrlr(&reopened), 0);
    const ZNRef<PCStackDocCtrlr> again(reopened);
    EXPECT_FALSE(builder.resetSettings);

    ASSERT_EQ(again->numLayers(), 2);
    EXPECT_EQ(again->layerAtIndex(1)->name(), QStringLiteral("Top"));
    EXPECT_DOUBLE_EQ(again->layerAtIndex(1)->opacity(), 0.5);
    const ZNCFRef<CFDataRef> after(comparisonArchive(again.get()));
    EXPECT_TRUE(CFEqual(before.get(), after.get())) << "the settings come back";
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bytesOf(again->layerAtIndex(i)->stackCtrlr()->mips()->baseImage()),
                  bytesOf(doc->layerAtIndex(i)->stackCtrlr()->mips()->baseImage()))
            << "the pixels come back";
    }
}

TEST_F(SaveTest, FailedRegistrationKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    // No catalog runs: registering the written file fails.
    ASSERT_EQ(ZNExploreService::sharedInstance(), nullptr);
    const ZNRef<PCStackDocCtrlr> doc = twoLayerDoc(path(QStringLiteral("layers.znphoto")));
    Progress progress;
    struct Case {
        const char *what;
        bool existing;
    } cases[] = {{"an overwritten file comes back", true}, {"a new file goes", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString target = path(QStringLiteral("layers.znphoto"));
        QFile::remove(target);
        if (c.existing)
            writeBytes(target, "the earlier save");
        ZNCoreStackDocSave saver;
        ZNQtPath requested(target);
        EXPECT_EQ(saver.saveFile(&mHost, requested, doc.get(), progress.p), 1063);
        EXPECT_EQ(readBytes(target), c.existing ? QByteArray("the earlier save") : QByteArray());
        EXPECT_EQ(filesIn(mDir.path()), c.existing ? QStringList{QStringLiteral("layers.znphoto")} : QStringList());
        EXPECT_TRUE(saver.savedPath().isEmpty());
    }
}

TEST_F(SaveTest, RegisteredSaveOverwritesAndStoresTheSettings)
{
    startServices();
    const QString target = path(QStringLiteral("layers.znphoto"));
    writeBytes(target, "the earlier save");
    const ZNRef<PCStackDocCtrlr> doc = twoLayerDoc(target);
    ZNCoreStackDocSave saver;
    ZNQtPath requested(target);
    Progress progress;
    ASSERT_EQ(saver.saveFile(&mHost, requested, doc.get(), progress.p), 0);
    EXPECT_EQ(saver.savedPath().path(), target) << "a file that is no version is overwritten";
    ASSERT_TRUE(saver.docKey().isValid());
    EXPECT_NE(readBytes(target), QByteArray("the earlier save"));
    QStringList expected{QStringLiteral("layers.corvel"), QStringLiteral("layers.znphoto")};
    EXPECT_EQ(filesIn(mDir.path()), expected) << "the old file is not kept aside once registered";

    QString guid;
    ASSERT_EQ(ZNExploreService::sharedInstance()->guidForKey(saver.docKey(), guid), 0);
    ZNNDPresetWrapper *stored = nullptr;
    ASSERT_EQ(mSettings->getSettingForPhotoCopy(guid, stored), 0);
    ASSERT_NE(stored, nullptr);
    CFDataRef archive = nullptr;
    ASSERT_EQ(doc->createArchive(archive), 0);
    EXPECT_EQ(stored->dataBytes(), ZNCFDataToByteArray(archive));
    CFRelease(archive);
    stored->Release();
}

TEST_F(SaveTest, CancelledFileDialogWritesNothing)
{
    const ZNRef<PCStackDocCtrlr> doc = twoLayerDoc(path(QStringLiteral("photo.jpg")));
    QString caption;
    ZNCoreStackDocSave::setFileNameChooser(
        [&](QWidget *, const QString &asked, const QString &proposed, const QString &filter) {
            caption = asked;
            EXPECT_TRUE(proposed.endsWith(QLatin1String("/photo")));
            EXPECT_EQ(filter, QStringLiteral("ZNPhoto (*.znphoto)"));
            return QString();
        });
    ZNCoreStackDocSave saver;
    EXPECT_EQ(saver.saveFileProxy(&mHost, doc.get(), nullptr), 1007);
    EXPECT_EQ(caption, QStringLiteral("Save ZNPhoto"));
    EXPECT_TRUE(filesIn(mDir.path()).isEmpty());
    EXPECT_TRUE(saver.savedPath().isEmpty());
}

TEST_F(SaveTest, SettingsSaveMarksTheDocumentOnlyWhenItSucceeds)
{
    const QString photo = path(QStringLiteral("IMG_7.jpg"));
    writePhoto(photo);
    const ZNRef<PCStackDocCtrlr> doc = twoLayerDoc(photo);

    // Without a catalog the settings have nowhere to go.
    ZNCoreStackDocSave failing;
    EXPECT_EQ(failing.saveNDE(&mHost, doc.get(), false), 1063);
    EXPECT_FALSE(doc->hasArchive());
    EXPECT_EQ(ZNCoreStackDocSave().saveNDE(nullptr, doc.get(), false), 1026);

    startServices();
    ZNCoreStackDocSave saver;
    ASSERT_EQ(saver.saveNDE(&mHost, doc.get(), true), 0);
    EXPECT_TRUE(doc->hasArchive());
    ASSERT_TRUE(saver.docKey().isValid());
    QString guid;
    ASSERT_EQ(ZNExploreService::sharedInstance()->guidForKey(saver.docKey(), guid), 0);
    ZNNDPresetWrapper *stored = nullptr;
    ASSERT_EQ(mSettings->getSettingForPhotoCopy(guid, stored), 0);
    ASSERT_NE(stored, nullptr);
    stored->Release();
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("IMG_7.corvel")))) << "the photo's sidecar is written";
    EXPECT_EQ(readBytes(photo).isEmpty(), false);
}

TEST_F(SaveTest, ProxyDataScalesWithinRangeAndTurnsByOrientation)
{
    // A stored 40 x 30 picture; its metadata says how to show it.
    const auto writeTurnedPhoto = [&](const QString &name, int orientation) {
        ZNImageRef pixels = gradient(40, 30, 0);
        ZNDocRef jpeg = ZNDocCreateWithParams(ZNRect{0, 0, 40, 30}, kZNImageModelRGB, 8, 3, 1, 72, 72);
        ZNDocSetCompositeImage(jpeg, pixels);
        ZNImageRelease(pixels);
        ZNMetaDataRef meta = ZNMetaDataCreate();
        ZNMetaDataSetOrientation(meta, ZNMetaDataOrientation(orientation));
        ZNDocSetMetaData(jpeg, meta);
        ZNMetaDataRelease(meta);
        const QString file = path(name);
        const ZNCFRef<CFURLRef> url(ZNQtPath(file).toUrl());
        EXPECT_EQ(ZNImageFormatSaveDoc(url.get(), 2, nullptr, jpeg, nullptr), 0);
        ZNDocRelease(jpeg);
        ZNPhotoLocation *location = nullptr;
        EXPECT_EQ(ZNPhotoLocationFactory::initialize(ZNQtPath(file), location), 0);
        return location;
    };
    // The proxy's pixel size, read back from its bytes.
    const auto proxySize = [&](CFDataRef data) {
        const QString file = path(QStringLiteral("proxy.znphoto"));
        writeBytes(file, ZNCFDataToByteArray(data));
        ZNDocRef doc = nullptr;
        EXPECT_EQ(ZNImageFormatCreateDocFromFile(file, nullptr, nullptr, &doc), 0);
        const ZNRect bounds = doc ? ZNDocGetBounds(doc) : ZNRect{};
        ZNDocRelease(doc);
        return QSize(bounds.width, bounds.height);
    };

    ZNPhotoLocation *upright = writeTurnedPhoto(QStringLiteral("upright.jpg"), 1);
    struct ScaleCase {
        float scale;
        int code;
        QSize size;
    } scales[] = {{0.0f, 1005, {}}, {0.5f, 0, {20, 15}}, {1.0f, 0, {40, 30}}, {1.5f, 1005, {}}};
    for (const ScaleCase &c : scales) {
        SCOPED_TRACE(c.scale);
        CFDataRef data = nullptr;
        EXPECT_EQ(ZNCoreStackDocSave().createProxyData(upright, c.scale, 1, true, nullptr, &data), c.code);
        if (c.code == 0) {
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(proxySize(data), c.size);
            CFRelease(data);
        } else {
            EXPECT_EQ(data, nullptr);
        }
    }
    upright->release();

    struct TurnCase {
        int orientation;
        QSize size;
    } turns[] = {{6, {30, 40}}, {8, {30, 40}}, {3, {40, 30}}};
    for (const TurnCase &c : turns) {
        SCOPED_TRACE(c.orientation);
        ZNPhotoLocation *location = writeTurnedPhoto(QStringLiteral("turned%1.jpg").arg(c.orientation), c.orientation);
        CFDataRef data = nullptr;
        ASSERT_EQ(ZNCoreStackDocSave().createProxyData(location, 1.0f, 1, true, nullptr, &data), 0);
        EXPECT_EQ(proxySize(data), c.size);
        CFRelease(data);
        location->release();
    }
    EXPECT_EQ(ZNCoreStackDocSave().createProxyData(nullptr, 0.5f, 1, true, nullptr, nullptr), 1026);
}

TEST_F(SaveTest, LeavingAPhotoStoresItsSettingsOnceAndWritesItsSidecar)
{
    startServices();
    PCBackupMgr::setBackupFolder(ZNQtPath(path(QStringLiteral("ProcessBackup")), true));
    PCTestHostConfig config;
    PCTestHost host;
    PCPlugin module(&config);
    ASSERT_EQ(module.startup(&host, nullptr), 0);
    PCController *controller = module.controller();
    TYLRunInfo run;
    const auto storedFor = [&](const QString &photo) {
        QString guid;
        ZNExploreService::sharedInstance()->guidFromPath(ZNQtPath(photo), guid);
        ZNNDPresetWrapper *stored = nullptr;
        if (!guid.isEmpty())
            mSettings->getSettingForPhotoCopy(guid, stored);
        const QByteArray bytes = stored ? stored->dataBytes() : QByteArray();
        if (stored)
            stored->Release();
        return bytes;
    };

    struct Case {
        const char *what;
        const char *photo;
        bool hushline;
        bool stored;
    } cases[] = {
        {"the noise-reduction product always stores", "IMG_8.jpg", true, true},
        {"unchanged settings elsewhere are not stored", "IMG_9.jpg", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        config.hushline = c.hushline;
        const QString photo = path(QString::fromLatin1(c.photo));
        writePhoto(photo);
        const ZNRef<PCStackDocCtrlr> doc = twoLayerDoc(photo);
        ASSERT_EQ(controller->activate(&host, &run, true, doc.get(), false), 0);
        EXPECT_EQ(controller->saveForClose(false), 0);
        EXPECT_EQ(!storedFor(photo).isEmpty(), c.stored);
        EXPECT_EQ(doc->hasArchive(), c.stored);
        const QString sidecar = QFileInfo(photo).path() + QLatin1Char('/') + QFileInfo(photo).completeBaseName() +
                                QLatin1String(ZNNDService::kSidecarExtension);
        EXPECT_EQ(QFile::exists(sidecar), c.stored);
        if (c.stored) {
            ZNNDSidecarContents contents;
            ASSERT_EQ(ZNNDSidecarFile::read(ZNQtPath(sidecar), contents), 0);
            EXPECT_TRUE(contents.photos.contains(QString::fromLatin1(c.photo)));

            // Once saved, leaving again writes nothing more.
            QFile::remove(sidecar);
            EXPECT_EQ(controller->saveForClose(false), 0);
            EXPECT_FALSE(QFile::exists(sidecar));

            // A backup is written while the option is on, and goes when the
            // photo is left.
            EXPECT_EQ(controller->saveBackup(), 0);
            EXPECT_EQ(QDir(path(QStringLiteral("ProcessBackup"))).entryList(QDir::Files).size(), 1);
        }
        EXPECT_EQ(controller->deactivate(false), 0);
        EXPECT_TRUE(QDir(path(QStringLiteral("ProcessBackup"))).entryList(QDir::Files).isEmpty());
    }
    PCBackupMgr::setBackupFolder(ZNQtPath());
}
