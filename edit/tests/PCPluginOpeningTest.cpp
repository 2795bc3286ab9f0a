// The edit module bringing photos in: the preview at once and the full
// document when its background load ends, switching to another photo
// (the first one's settings are stored), a photo that cannot be read, a
// ready message for a photo the user has left, and the close after a
// selection that is not a photo.

#include "browse/views/BRDetailViewCache.h"
#include "browse/views/ELImageDataProvider.h"
#include "edit/controller/PCController.h"
#include "edit/documents/PCDocItem.h"
#include "edit/documents/PCDocMgr.h"
#include "edit/module/PCPlugin.h"
#include "edit/tests/PCEditServicesFixture.h"
#include "edit/tests/PCModuleFixture.h"

#include "platform/core/ZNImage.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNPhotoLocationFactory.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/PCStackDocCtrlr.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/tyl/ELPluginDeactivateInfo.h"
#include "platform/tyl/TYLRunInfo.h"
#include "platform/tyl/TYLRunInfoPhoto.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kSample = QStringLiteral(HD_SAMPLES_DIR "/olympus_pen_e-p3_iso1600.jpg");

class EditModuleOpening : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mServices.started());
        ASSERT_TRUE(mPhotos.isValid());
        ASSERT_EQ(mModule.startup(&mHost, nullptr), 0);
        // The budget the main window gives the cache at start.
        BRDetailViewCache::sharedInstance()->setMemoryLimit(int64_t(2048) << 20);
        BRDetailViewCache::sharedInstance()->clear();
    }
    void TearDown() override
    {
        ELPluginDeactivateInfo info;
        if (mActive)
            mModule.deactivate(mRun, info);
        mModule.shutdown();
        // The cache is the process's; the next test's catalog reuses keys.
        for (ZNPhotoLocation *location : std::as_const(mLocations)) {
            BRDetailViewCache::sharedInstance()->remove(location->exploreKey());
            location->release();
        }
    }

    // A copy of the sample (the editor writes sidecars beside photos).
    QString copyOfSample(const QString &name)
    {
        const QString path = mPhotos.filePath(name);
        EXPECT_TRUE(QFile::copy(kSample, path));
        return path;
    }
    ZNPhotoLocation *location(const QString &path)
    {
        ZNPhotoLocation *made = PCEditServices::catalogLocation(path);
        EXPECT_NE(made, nullptr) << path.toStdString();
        if (made)
            mLocations.append(made);
        return made;
    }
    void activateWith(const QString &path)
    {
        TYLRunInfoPhoto photo;
        photo.setLocation(location(path));
        mRun.addPhoto(photo);
        ASSERT_EQ(mModule.activate(mRun), 0);
        mActive = true;
    }
    // The loads the module queued have ended and their messages arrived.
    bool loadsEnded() { return hdWaitFor([&] { return mModule.pendingLoadCount() == 0; }, 30000); }
    bool shownLoaded(const QString &path)
    {
        return loadsEnded() && mModule.shownPhoto() == path && mModule.docCtrlr() &&
               mModule.docCtrlr()->imageLoaded() &&
               mHost.controller->dataProvider() == static_cast<ZNCoreViewDataProvider *>(mModule.docCtrlr());
    }
    ELImageDataProvider *shownPreview() const
    {
        return dynamic_cast<ELImageDataProvider *>(mHost.controller->dataProvider());
    }

    PCEditServices mServices{PCEditServices::kWithCatalog};
    QTemporaryDir mPhotos;
    PCTestHostConfig mConfig;
    PCTestHost mHost;
    PCPlugin mModule{&mConfig};
    TYLRunInfo mRun;
    QList<ZNPhotoLocation *> mLocations;
    bool mActive = false;
};

TEST_F(EditModuleOpening, ThePreviewShowsAtOnceAndTheDocumentWhenItsLoadEnds)
{
    const QString photo = copyOfSample(QStringLiteral("first.jpg"));
    activateWith(photo);

    // Before the load has ended: the quick preview, sized as the photo, and
    // the editor active on the controller built from the stored settings.
    ELImageDataProvider *preview = shownPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->imageLoaded());
    const ZNRect previewRect = preview->imageRect();
    EXPECT_NE(mModule.interimCtrlr(), nullptr);
    EXPECT_TRUE(mModule.controller()->isActive());
    EXPECT_EQ(mModule.pendingLoadCount(), 1);
    EXPECT_TRUE(mModule.controller()->isDocumentLoading());

    ASSERT_TRUE(shownLoaded(photo));
    EXPECT_EQ(mModule.interimCtrlr(), nullptr);
    EXPECT_FALSE(mModule.controller()->isDocumentLoading());
    EXPECT_TRUE(mModule.controller()->docFullyLoaded());
    EXPECT_EQ(mModule.docCtrlr()->docName(), QStringLiteral("first.jpg"));
    const ZNRect canvas = static_cast<PCStackDocCtrlr *>(mModule.docCtrlr())->canvasRect100();
    EXPECT_EQ(previewRect.width, canvas.width) << "the preview stood in at the photo's size";
    EXPECT_EQ(previewRect.height, canvas.height);

    // Asking for the photo on show again does nothing.
    EXPECT_EQ(mModule.loadDoc(location(photo), mRun, false, false), 0);
    EXPECT_EQ(mModule.pendingLoadCount(), 0);
}

TEST_F(EditModuleOpening, AnotherPhotoStoresTheFirstOnesSettingsAndReplacesIt)
{
    const QString first = copyOfSample(QStringLiteral("first.jpg"));
    const QString second = copyOfSample(QStringLiteral("second.jpg"));
    activateWith(first);
    ASSERT_TRUE(shownLoaded(first));
    ZNCoreStackDocCtrlr *firstDoc = mModule.docCtrlr();

    ASSERT_EQ(mModule.openDoc2(location(second), mRun), 0);
    ASSERT_NE(shownPreview(), nullptr) << "the second photo's preview shows while it loads";
    EXPECT_EQ(mModule.docCtrlr(), firstDoc) << "the first document stays until the second is ready";
    ASSERT_TRUE(shownLoaded(second));
    EXPECT_NE(mModule.docCtrlr(), firstDoc);
    EXPECT_TRUE(QFileInfo::exists(mPhotos.filePath(QStringLiteral("first.corvel"))))
        << "leaving the first photo stored its settings beside it";
}

TEST_F(EditModuleOpening, APhotoThatCannotBeReadShowsTheUnavailableImage)
{
    const QString first = copyOfSample(QStringLiteral("first.jpg"));
    activateWith(first);
    ASSERT_TRUE(shownLoaded(first));
    ZNCoreStackDocCtrlr *firstDoc = mModule.docCtrlr();
    ZNImageRef unavailable = PCDocItem::unavailableImage();
    ASSERT_NE(unavailable, nullptr);

    QFile sample(kSample);
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QByteArray bytes = sample.readAll();
    struct Case {
        const char *what;
        const char *name;
        qsizetype keep;
        bool opens;   // the catalog still reads its metadata
    } cases[] = {
        {"the pixels break off", "cut.jpg", bytes.size() / 4, true},
        {"nothing but a few header bytes", "stub.jpg", 64, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = mPhotos.filePath(QString::fromLatin1(c.name));
        {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(bytes.left(c.keep));
        }
        const int opened = mModule.openDoc2(location(path), mRun);
        EXPECT_EQ(opened == 0, c.opens);
        ASSERT_TRUE(loadsEnded());
        ELImageDataProvider *shown = shownPreview();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(ZNImageGetBounds(shown->pixels()).width, ZNImageGetBounds(unavailable).width);
        EXPECT_EQ(mModule.docCtrlr(), firstDoc) << "nothing replaced the document on show";
    }
    ZNImageRelease(unavailable);

    // The photo on show can be selected again.
    ASSERT_EQ(mModule.openDoc2(location(first), mRun), 0);
    ASSERT_TRUE(shownLoaded(first));
}

TEST_F(EditModuleOpening, AReadyMessageForAPhotoLeftBehindChangesNothingOnScreen)
{
    const QString first = copyOfSample(QStringLiteral("first.jpg"));
    activateWith(first);
    ASSERT_TRUE(shownLoaded(first));
    ZNCoreStackDocCtrlr *shown = mModule.docCtrlr();

    // A late or cancelled load of another photo: result 0 (a cancel is
    // reported as success), its key no longer current.
    PCDocMsg late;
    late.key = ZNExploreKey(QByteArray("photo-not-current"));
    mModule.onDocReady(late);
    EXPECT_EQ(mModule.docCtrlr(), shown);
    EXPECT_EQ(mModule.pendingLoadCount(), 0) << "never below zero";
    EXPECT_EQ(mHost.controller->dataProvider(), static_cast<ZNCoreViewDataProvider *>(shown));
}

TEST_F(EditModuleOpening, ASelectionThatIsNotAPhotoClosesThePhotoAfterTwentySeconds)
{
    const QString first = copyOfSample(QStringLiteral("first.jpg"));
    activateWith(first);
    ASSERT_TRUE(shownLoaded(first));

    QDateTime clock = QDateTime::currentDateTime();
    mModule.setClock([&] { return clock; });
    ZNExploreKey folder(QByteArray("folder-1"));
    folder.kind = 1;
    auto *folderLocation = new ZNPhotoLocation(ZNQtPath(mPhotos.path(), true), folder);
    mLocations.append(folderLocation);
    mHost.strip.current = folder;
    ASSERT_EQ(mModule.openDoc2(folderLocation, mRun), 0);
    // One wake-up at the end of the delay, not a timer spinning meanwhile.
    EXPECT_TRUE(mModule.openDocTimer().isActive());
    EXPECT_TRUE(mModule.openDocTimer().isSingleShot());
    EXPECT_EQ(mModule.openDocTimer().interval(), PCPlugin::kOpenDocCloseDelay);

    clock = clock.addMSecs(PCPlugin::kOpenDocCloseDelay - 1000);
    mModule.onOpenDocTimeout();
    EXPECT_NE(mModule.docCtrlr(), nullptr) << "too early";
    EXPECT_TRUE(mModule.openDocTimer().isActive());

    clock = clock.addMSecs(2000);
    mModule.onOpenDocTimeout();
    EXPECT_EQ(mModule.docCtrlr(), nullptr);
    EXPECT_EQ(mModule.loadState(), -1);
    EXPECT_TRUE(mModule.controller()->isNoPhotoLabelShown());
    EXPECT_TRUE(QFileInfo::exists(mPhotos.filePath(QStringLiteral("first.corvel"))))
        << "the photo's settings were stored before it closed";
}

TEST_F(EditModuleOpening, SwitchingBackTakesTheDocumentFromTheDetailViewCache)
{
    const QString first = copyOfSample(QStringLiteral("first.jpg"));
    const QString second = copyOfSample(QStringLiteral("second.jpg"));
    activateWith(first);
    ASSERT_TRUE(shownLoaded(first));
    ZNCoreStackDocCtrlr *firstDoc = mModule.docCtrlr();
    const ZNExploreKey firstKey = firstDoc->docKey();
    int32_t type = 0;
    ASSERT_TRUE(BRDetailViewCache::sharedInstance()->entryType(firstKey, type));
    EXPECT_EQ(type, 5);

    ASSERT_EQ(mModule.openDoc2(location(second), mRun), 0);
    ASSERT_TRUE(shownLoaded(second));
    ASSERT_EQ(mModule.openDoc2(location(first), mRun), 0);
    // The cached controller is on show at once, before any load ended.
    EXPECT_EQ(mHost.controller->dataProvider(), static_cast<ZNCoreViewDataProvider *>(firstDoc));
    ASSERT_TRUE(shownLoaded(first));
    EXPECT_EQ(mModule.docCtrlr(), firstDoc);
}

} // namespace
