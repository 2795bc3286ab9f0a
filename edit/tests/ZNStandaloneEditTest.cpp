// The photos opened directly and the filmstrip leader that shows them: what
// the list keeps, how thumbnails are queued and delivered, and what a pick
// opens.

#include "browse/model/BRModelAdaptor.h"
#include "edit/standalone/ZNStandaloneEditFilmstripLeader.h"
#include "edit/standalone/ZNStandaloneEditItemController.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/ZNExploreParams.h"
#include "platform/qtcore/services/ZNExploreResultView.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/ZNPreviewSvc.h"
#include "platform/qtcore/services/types/ZNExploreBaseItem.h"
#include "platform/testing/WaitFor.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kSample = QStringLiteral(HD_SAMPLES_DIR "/olympus_pen_e-p3_iso1600.jpg");

bool waitFor(const std::function<bool()> &cond) { return hdWaitFor(cond, 10000); }

// Records what the leader tells the strip; calls may come from any thread.
class RecordingListener : public IFilmstripLeader::Listener
{
public:
    void itemsChanged() override
    {
        QMutexLocker lock(&mutex);
        ++contentChanges;
    }
    void itemChanged(const ZNExploreKey &key) override
    {
        QMutexLocker lock(&mutex);
        changed.append(key);
    }
    int changedCount()
    {
        QMutexLocker lock(&mutex);
        return int(changed.size());
    }
    QMutex mutex;
    int contentChanges = 0;
    QList<ZNExploreKey> changed;
};

class StandaloneEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mScratch.isValid());
        QDir().mkpath(photos());
        ZNExploreParams params;
        params.setValue(ZNExploreParams::kDatastoreLocation, mScratch.filePath(QStringLiteral("store")));
        ASSERT_EQ(ZNExploreService::initialize(params, 0, nullptr), 0);
    }
    void TearDown() override { ZNExploreService::shutdown(); }

    QString photos() const { return mScratch.filePath(QStringLiteral("photos")); }
    // Copies a file in (or writes the bytes) and discovers it.
    ZNExploreKey discover(const QString &name, const QString &source = kSample, const QByteArray &bytes = {})
    {
        const QString target = QDir(photos()).filePath(name);
        if (bytes.isEmpty()) {
            EXPECT_TRUE(QFile::copy(source, target));
        } else {
            QFile file(target);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        ZNExploreBaseItem *item = nullptr;
        ZNExploreService::sharedInstance()->discoverPhoto(ZNQtPath(target), item);
        EXPECT_NE(item, nullptr) << name.toStdString();
        const ZNExploreKey key = item ? item->key() : ZNExploreKey();
        if (item)
            item->Release();
        return key;
    }
    static std::vector<ZNExploreKey> viewKeys(const ZNStandaloneEditItemController &list)
    {
        return list.resultView() ? list.resultView()->sortedResultList() : std::vector<ZNExploreKey>{};
    }

    QTemporaryDir mScratch;
};

TEST_F(StandaloneEditTest, ListKeepsUsablePhotosInOrderAndStopsAtAFailure)
{
    const ZNExploreKey a = discover(QStringLiteral("a.jpg"));
    const ZNExploreKey b = discover(QStringLiteral("b.jpg"));
    const ZNExploreKey gone = discover(QStringLiteral("gone.jpg"));
    ASSERT_TRUE(QFile::remove(QDir(photos()).filePath(QStringLiteral("gone.jpg"))));

    ZNStandaloneEditItemController list;
    EXPECT_EQ(list.addItems({}), 0);
    ASSERT_NE(list.resultView(), nullptr);
    EXPECT_EQ(list.resultView()->count(), 0);

    // A key given twice is listed twice; a photo whose file is gone is left
    // out without failing.
    EXPECT_EQ(list.addItems({b, gone, a, b}), 0);
    EXPECT_EQ(viewKeys(list), (std::vector<ZNExploreKey>{b, a, b}));

    // A key the catalog does not know stops the list there: the photos
    // before it are kept, the view is not rebuilt.
    const ZNExploreKey unknown(QByteArray("no-such-photo"));
    list.clearItems();
    EXPECT_NE(list.addItems({a, unknown, b}), 0);
    EXPECT_EQ(list.keys(), (std::vector<ZNExploreKey>{a}));
    EXPECT_EQ(viewKeys(list), (std::vector<ZNExploreKey>{b, a, b}));
}

TEST_F(StandaloneEditTest, LeaderQueuesOneThumbnailJobAndDeliversIt)
{
    const ZNExploreKey photo = discover(QStringLiteral("photo.jpg"));
    ZNStandaloneEditItemController list;
    ASSERT_EQ(list.addItems({photo}), 0);
    auto *leader = new ZNStandaloneEditFilmstripLeader;
    leader->setModel(list.model());
    RecordingListener listener;
    leader->setListener(&listener);
    leader->setFilmstrip(list.resultView());
    EXPECT_EQ(listener.contentChanges, 1);
    EXPECT_EQ(leader->getObjectPathByID(photo).fileName(), QStringLiteral("photo.jpg"));

    bool valid = false;
    const QSize size(96, 96);
    EXPECT_TRUE(leader->imageForItem(photo, size, nullptr, false, &valid, nullptr, nullptr).isNull());
    EXPECT_TRUE(valid) << "queued, not failed";
    // Asked again before the job ends: still one job.
    leader->imageForItem(photo, size, nullptr, false, &valid, nullptr, nullptr);
    ASSERT_TRUE(waitFor([&] { return listener.changedCount() > 0; }));
    QThread::msleep(50);
    EXPECT_EQ(listener.changedCount(), 1);

    const QImage image = leader->imageForItem(photo, size, nullptr, false, &valid, nullptr, nullptr);
    EXPECT_FALSE(image.isNull());
    EXPECT_LE(image.width(), ZNStandaloneEditFilmstripLeader::kPreviewWidth);
    EXPECT_LE(image.height(), ZNStandaloneEditFilmstripLeader::kPreviewHeight);
    leader->Release();
}

TEST_F(StandaloneEditTest, UnreadablePhotoIsMarkedOnceAndNotQueuedAgain)
{
    QByteArray truncated;
    {
        QFile sample(kSample);
        ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
        truncated = sample.read(sample.size() / 3);
    }
    const ZNExploreKey broken = discover(QStringLiteral("broken.jpg"), QString(), truncated);
    ZNStandaloneEditItemController list;
    ASSERT_EQ(list.addItems({broken}), 0);
    auto *leader = new ZNStandaloneEditFilmstripLeader;
    leader->setModel(list.model());
    RecordingListener listener;
    leader->setListener(&listener);
    leader->setFilmstrip(list.resultView());

    bool valid = true;
    leader->imageForItem(broken, QSize(96, 96), nullptr, false, &valid, nullptr, nullptr);
    ASSERT_TRUE(waitFor([&] { return listener.changedCount() > 0; }));
    const QImage image = leader->imageForItem(broken, QSize(96, 96), nullptr, false, &valid, nullptr, nullptr);
    EXPECT_TRUE(image.isNull());
    EXPECT_FALSE(valid);
    // Asking again does not start another job that would fail the same way.
    QThread::msleep(100);
    QCoreApplication::processEvents();
    EXPECT_EQ(listener.changedCount(), 1);
    leader->Release();
}

TEST_F(StandaloneEditTest, PickOpensValidKeysOnly)
{
    const ZNExploreKey photo = discover(QStringLiteral("photo.jpg"));
    auto *leader = new ZNStandaloneEditFilmstripLeader;
    QList<ZNExploreKey> opened;
    leader->setOpenHandler([&](const ZNExploreKey &key) {
        opened.append(key);
        return 0;
    });
    leader->itemClicked(ZNExploreKey());
    EXPECT_TRUE(opened.isEmpty());
    leader->itemClicked(photo);
    EXPECT_EQ(opened, QList<ZNExploreKey>{photo});
    // Nothing is set for a double click in this strip.
    leader->itemDoubleClicked(photo);
    leader->Release();
}

} // namespace
