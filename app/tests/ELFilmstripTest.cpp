// The main window's filmstrip wrapper (alone, and driven by a leader), the
// standalone-edit strip controller that the start module hands out with its
// item edit handler, and the browse view's photo iterator.

#include "app/modules/ELPluginMgr.h"
#include "app/startmodule/BLCtrlr.h"
#include "app/startmodule/ZNStandaloneEditFilmstripController.h"
#include "app/startmodule/ZNStandaloneItemEditHandler.h"
#include "app/tests/ELGuiAppFixture.h"
#include "app/tests/ELTestArgv.h"
#include "app/widgets/ELFilmstrip.h"
#include "app/widgets/ELFilmstripIterator.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/qtcore/services/ZNExploreResultView.h"
#include "platform/qtcore/services/explore/ZNExploreCatalog.h"
#include "platform/qtcore/services/types/ZNExploreItemType.h"
#include "platform/tyl/IFilmstripLeader.h"
#include "platform/tyl/TYLPluginInfo.h"
#include "platform/tyl/TYLPluginInterface.h"
#include "platform/widgets/VemoBrowserItemEditHandler.h"
#include "platform/widgets/VemoBrowserTheme.h"
#include "platform/widgets/VemoFilmstrip.h"
#include "platform/widgets/VemoFilmstripController.h"
#include "platform/widgets/VemoFilmstripItem.h"
#include "platform/widgets/VemoFilmstripModel.h"
#include "platform/widgets/VemoFilmstripTheme.h"
#include "platform/widgets/VemoGraphicsView.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QSet>
#include <QtCore/QThread>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QSpinBox>

#include "platform/testing/RecordingEditHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {

QImage greyThumbnail(const QString &, const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::gray);
    return image;
}

void rightClick(VemoGraphicsView *view, VemoFilmstripItem *item, Qt::KeyboardModifiers modifiers)
{
    const QPoint pos = view->mapFromScene(item->sceneBoundingRect().center());
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(pos), QPointF(view->viewport()->mapToGlobal(pos)),
                      Qt::RightButton, Qt::RightButton, modifiers);
    QApplication::sendEvent(view->viewport(), &event);
}

// A strip of three photos a.jpg, b.jpg, c.jpg on the controller that the
// given factory makes.
class StripFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app = std::make_unique<QApplication>(argv.argc, argv.argv());
        strip = std::make_unique<VemoFilmstrip>();
        strip->model()->setMakePhotobuilderFunc(&greyThumbnail);
    }
    void TearDown() override
    {
        strip.reset();
        app.reset();
    }
    void fill(const VemoFilmstripControllerFactory &factory)
    {
        ASSERT_EQ(strip->initController(factory), 0);
        for (const char *name : {"a", "b", "c"})
            strip->addPhoto(path(*name));
    }
    static QString path(char name) { return QStringLiteral("/photos/%1.jpg").arg(QLatin1Char(name)); }
    // Selected photos as letters, the most selected in capitals.
    QString selection() const
    {
        QString text;
        VemoFilmstripController *controller = strip->controller();
        for (const QString &selected : controller->selectedPaths()) {
            const QChar letter = QFileInfo(selected).baseName().at(0);
            text += selected == controller->currentPath() ? letter.toUpper() : letter;
        }
        return text;
    }

    ELTestArgv argv;
    std::unique_ptr<QApplication> app;
    std::unique_ptr<VemoFilmstrip> strip;
};

using StandaloneFilmstrip = StripFixture;
using MainWindowFilmstrip = StripFixture;

} // namespace

TEST_F(StandaloneFilmstrip, FactoryMakesTheStandaloneController)
{
    fill(BLCtrlr::createStandaloneFilmstripController());
    auto *controller = qobject_cast<ZNStandaloneEditFilmstripController *>(strip->controller());
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->parent(), strip.get());
    EXPECT_EQ(controller->view(), strip->view());
    EXPECT_EQ(controller->model(), strip->model());
    EXPECT_TRUE(controller->centersOnSelection());
    EXPECT_EQ(controller->itemForRow(2)->path(), path('c'));
}

// Once a photo is selected the strip never goes back to none; adding to
// the selection stays possible.
TEST_F(StandaloneFilmstrip, SelectionNeverBecomesEmpty)
{
    fill(BLCtrlr::createStandaloneFilmstripController());
    VemoFilmstripController *controller = strip->controller();
    EXPECT_FALSE(controller->selectionChangeAllowed(0));
    EXPECT_TRUE(controller->selectionChangeAllowed(1));

    EXPECT_TRUE(controller->selectPath(path('b')));
    EXPECT_FALSE(controller->deselectMostSelected());
    EXPECT_FALSE(controller->clearSelectedBrowseItems());
    EXPECT_FALSE(controller->togglePath(path('b')));
    EXPECT_EQ(selection(), QStringLiteral("B"));

    EXPECT_TRUE(controller->selectPath(path('c'), true));
    EXPECT_EQ(selection(), QStringLiteral("bC"));
    EXPECT_TRUE(controller->deselectMostSelected());
    EXPECT_EQ(selection(), QStringLiteral("B"));
    EXPECT_TRUE(controller->selectPath(path('a')));
    EXPECT_EQ(selection(), QStringLiteral("A"));
}

TEST_F(StandaloneFilmstrip, ShiftRightClickDoesNothing)
{
    fill(BLCtrlr::createStandaloneFilmstripController());
    VemoFilmstripController *controller = strip->controller();
    VemoGraphicsView *view = strip->view();
    view->resize(800, view->maximumHeight());
    view->show();
    int menus = 0;
    QObject::connect(controller, &VemoFilmstripController::rightClickSignal, [&] { ++menus; });
    controller->selectPath(path('a'));

    rightClick(view, controller->itemForRow(1), Qt::ShiftModifier);
    EXPECT_EQ(selection(), QStringLiteral("A"));
    EXPECT_EQ(menus, 0);

    rightClick(view, controller->itemForRow(1), Qt::NoModifier);
    EXPECT_EQ(selection(), QStringLiteral("B"));
    EXPECT_EQ(menus, 1);
}

// The strip's cells repaint their frames from the controller's selection
// signal.
TEST_F(StandaloneFilmstrip, CellsFollowTheSelection)
{
    fill(BLCtrlr::createStandaloneFilmstripController());
    VemoFilmstripController *controller = strip->controller();
    controller->selectPath(path('a'));
    controller->selectPath(path('c'), true);
    EXPECT_EQ(controller->itemForRow(0)->selectionState(), kZNSelectionStateSelected);
    EXPECT_EQ(controller->itemForRow(1)->selectionState(), kZNSelectionStateNone);
    EXPECT_EQ(controller->itemForRow(2)->selectionState(), kZNSelectionStatePrimary);
}

TEST_F(MainWindowFilmstrip, ForwardsLookAndProfileToTheController)
{
    fill([](VemoGraphicsView *view, VemoFilmstripModel *model, VemoFilmstrip *owner) {
        return new VemoFilmstripController(view, model, owner);
    });
    auto *filmstrip = new ELFilmstrip(strip.get());
    filmstrip->setDisplayProfile(QStringLiteral("Display P3"));
    EXPECT_EQ(strip->controller()->displayProfile(), QStringLiteral("Display P3"));

    VemoFilmstripTheme theme = VemoFilmstripTheme::createDefaultTheme();
    theme.thumbnailSize = 72;
    filmstrip->setBrowserTheme(theme);
    EXPECT_EQ(filmstrip->browserTheme(), theme);
    EXPECT_EQ(strip->model()->thumbnailSize(), 72);
    EXPECT_EQ(strip->view()->minimumHeight(), theme.rowHeight());
    // Asked for its theme object, the wrapper describes the look it has.
    EXPECT_EQ(filmstrip->cellStyle()->filmstripTheme(), theme);

    // A theme object is kept and its cell style applied.
    VemoBrowserTheme *compact = VemoBrowserTheme::createDefaultTheme();
    compact->setCellStyle(VemoBrowserTheme::kCellStyleCompact);
    filmstrip->setCellStyle(compact);
    EXPECT_EQ(filmstrip->cellStyle(), compact);
    EXPECT_EQ(compact->GetRefCount(), 2);
    EXPECT_FALSE(strip->controller()->getCellStyle().showCaption);
    compact->Release();

    EXPECT_EQ(filmstrip->AddRef(), 2);
    EXPECT_EQ(filmstrip->Release(), 1);
    EXPECT_EQ(filmstrip->Release(), 0);
}

TEST_F(MainWindowFilmstrip, SelectionOperationsAndContextRule)
{
    fill([](VemoGraphicsView *view, VemoFilmstripModel *model, VemoFilmstrip *owner) {
        return new VemoFilmstripController(view, model, owner);
    });
    auto *filmstrip = new ELFilmstrip(strip.get());
    EXPECT_TRUE(filmstrip->hasItems());

    strip->selectPhoto(path('b'));
    filmstrip->deselectMostSelected(); // the only selected photo stays
    EXPECT_EQ(selection(), QStringLiteral("B"));
    filmstrip->selectNextItem();
    EXPECT_EQ(selection(), QStringLiteral("C"));
    strip->view()->setEnabled(false);
    filmstrip->selectPreviousItem();
    EXPECT_EQ(selection(), QStringLiteral("C"));
    strip->view()->setEnabled(true);
    filmstrip->selectPreviousItem();
    EXPECT_EQ(selection(), QStringLiteral("B"));

    filmstrip->setContext(QStringLiteral("develop"));
    EXPECT_EQ(strip->controller()->context(), QStringLiteral("develop"));
    EXPECT_FALSE(filmstrip->clearSelection());
    EXPECT_EQ(selection(), QStringLiteral("B"));
    EXPECT_TRUE(filmstrip->selectAll());
    filmstrip->deselectMostSelected();
    EXPECT_EQ(strip->controller()->selectedCount(), 2);
    filmstrip->setContext(QString());
    EXPECT_TRUE(filmstrip->clearSelection());
    EXPECT_EQ(selection(), QString());

    strip->selectPhoto(path('a'));
    filmstrip->selectItem(ZNExploreKey());
    EXPECT_EQ(selection(), QString()) << "an invalid key clears the selection";

    strip->model()->clear();
    EXPECT_FALSE(filmstrip->hasItems());
    filmstrip->Release();
}

TEST_F(MainWindowFilmstrip, RightClickAsksForTheMenuAndVisibilityIsReported)
{
    fill([](VemoGraphicsView *view, VemoFilmstripModel *model, VemoFilmstrip *owner) {
        return new VemoFilmstripController(view, model, owner);
    });
    auto *filmstrip = new ELFilmstrip(strip.get());
    QList<QPoint> menus;
    QObject::connect(filmstrip, &ELFilmstrip::contextMenuRequested, [&](const QPoint &pos) { menus.append(pos); });
    VemoGraphicsView *view = strip->view();
    view->resize(800, view->maximumHeight());
    view->show();
    rightClick(view, strip->controller()->itemForRow(0), Qt::NoModifier);
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(view->viewport()->mapFromGlobal(menus[0]),
              view->mapFromScene(strip->controller()->itemForRow(0)->sceneBoundingRect().center()));

    QList<bool> shown;
    filmstrip->notifyVisibilityChanged(true); // no callback yet
    filmstrip->setVisibilityCallback([&](bool visible) { shown.append(visible); });
    filmstrip->notifyVisibilityChanged(false);
    filmstrip->notifyVisibilityChanged(true);
    EXPECT_EQ(shown, (QList<bool>{false, true}));
    filmstrip->Release();
}

// The wrapper outlives the strip it was made on without harm.
TEST_F(MainWindowFilmstrip, StripGoneFirst)
{
    fill([](VemoGraphicsView *view, VemoFilmstripModel *model, VemoFilmstrip *owner) {
        return new VemoFilmstripController(view, model, owner);
    });
    auto *filmstrip = new ELFilmstrip(strip.get());
    strip.reset();
    EXPECT_EQ(filmstrip->strip(), nullptr);
    EXPECT_FALSE(filmstrip->selectAll());
    filmstrip->selectNextItem();
    filmstrip->setContext(QStringLiteral("develop"));
    filmstrip->setDisplayProfile(QStringLiteral("sRGB"));
    EXPECT_TRUE(filmstrip->hasItems());
    filmstrip->Release();
}

namespace {

ZNExploreKey key(int type, qint64 id)
{
    return ZNExploreCatalog::makeKey(type, id);
}

} // namespace

TEST(ELFilmstripIterator, WalksPhotosPastFoldersAlbumsAndVideos)
{
    const ZNExploreKey folder = key(kZNExploreItemFolder, 1);
    const ZNExploreKey p1 = key(kZNExploreItemPhoto, 10);
    const ZNExploreKey video = key(kZNExploreItemVideo, 11);
    const ZNExploreKey p2 = key(kZNExploreItemPhoto, 12);
    const ZNExploreKey album = key(kZNExploreItemAlbum, 2);
    const ZNExploreKey version = key(kZNExploreItemVersion, 13);
    const ZNExploreKey elsewhere = key(kZNExploreItemPhoto, 99);
    const std::vector<ZNExploreKey> result{folder, p1, video, p2, album, version};

    struct Case {
        const char *name;
        std::vector<ZNExploreKey> keys;
        ZNExploreKey mostSelected;
        std::vector<ZNExploreKey> selected;
        bool forward;
        ZNExploreKey expected; // invalid: no neighbour
    };
    const Case cases[] = {
        {"next passes a video", result, p1, {p1}, true, p2},
        {"previous passes a video", result, p2, {p2}, false, p1},
        {"a version is a photo", result, p2, {p2}, true, version},
        {"forward wraps past the folder", result, version, {version}, true, p1},
        {"backward wraps past the folder", result, p1, {p1}, false, version},
        {"not in the list: forward from the start", result, elsewhere, {}, true, p1},
        {"not in the list: backward from the end", result, elsewhere, {}, false, version},
        {"several selected: only among them", result, p1, {p1, p2, elsewhere}, true, p2},
        {"several selected: wraps among them", result, elsewhere, {p1, p2, elsewhere}, true, p1},
        {"only folders, albums and videos", {folder, album, video}, folder, {}, true, ZNExploreKey()},
        {"an unknown kind ends the walk", {p1, ZNExploreKey(QByteArray("other:1")), p2}, p1, {p1}, true,
         ZNExploreKey()},
        {"empty result", {}, p1, {p1}, true, ZNExploreKey()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *iterator = new ELFilmstripIterator;
        std::vector<ZNExploreKey> picked;
        iterator->setSelectCallback([&](const ZNExploreKey &k) { picked.push_back(k); });
        iterator->setSelectionGetter([&](ZNExploreKey &most, std::vector<ZNExploreKey> &selected) {
            most = c.mostSelected;
            selected = c.selected;
        });
        iterator->setResultKeys(c.keys);
        const bool found = c.forward ? iterator->selectNext() : iterator->selectPrevious();
        EXPECT_EQ(found, c.expected.isValid());
        if (c.expected.isValid()) {
            ASSERT_EQ(picked.size(), 1u);
            EXPECT_EQ(picked[0], c.expected);
        } else {
            EXPECT_TRUE(picked.empty());
        }
        iterator->Release();
    }
}

// ---------------------------------------------------------------------------
// The strip driven by a leader

namespace {

QString testPhoto(const char *name)
{
    const QString path = QDir(QStringLiteral(HD_TESTDATA_PHOTOS)).absoluteFilePath(QLatin1String(name));
    return QFileInfo::exists(path) ? QDir::cleanPath(path) : QString();
}

// A leader of the test's photos. Its thumbnails are whatever the test gave
// it (none yet: queued); a photo marked unreadable answers not valid. It
// records what the strip asks and tells it, and on which thread.
class FakeLeader : public IFilmstripLeader
{
public:
    explicit FakeLeader(VemoBrowserItemEditHandler *handler = nullptr)
    {
        ZNReplaceReference(mHandler, handler);
    }

    // Lists the photos in order and tells the strip.
    void show(const std::vector<std::pair<ZNExploreKey, QString>> &photos)
    {
        std::vector<ZNExploreKey> keys;
        {
            QMutexLocker lock(&mutex);
            for (const auto &[key, path] : photos) {
                paths[key] = path;
                keys.push_back(key);
            }
        }
        auto *view = new ZNExploreResultView(nullptr);
        view->setSortedResultList(keys);
        ZNReplaceReference(mView, view);
        view->Release();
        if (Listener *strip = listener.load())
            strip->itemsChanged();
    }
    void setImage(const ZNExploreKey &key, const QImage &image)
    {
        QMutexLocker lock(&mutex);
        images[key] = image;
        unreadable.remove(key);
    }
    void setUnreadable(const ZNExploreKey &key)
    {
        QMutexLocker lock(&mutex);
        unreadable.insert(key);
    }
    QList<ZNExploreKey> askedKeys()
    {
        QMutexLocker lock(&mutex);
        return asked;
    }
    bool askedOnlyOn(QThread *thread)
    {
        QMutexLocker lock(&mutex);
        return std::all_of(askedOn.begin(), askedOn.end(), [thread](QThread *t) { return t == thread; });
    }

    ZNExploreKey containerKey() override { return container; }
    ZNExploreResultView *resultView() override { return mView; }
    QImage imageForItem(const ZNExploreKey &key, const QSize &, ZNRenderContext *, bool, bool *outValid,
                        int *outSerial, int *outExtra) override
    {
        QMutexLocker lock(&mutex);
        asked.append(key);
        askedOn.append(QThread::currentThread());
        *outValid = !unreadable.contains(key);
        *outSerial = 0;
        *outExtra = 0;
        return unreadable.contains(key) ? QImage() : images.value(key);
    }
    QString labelForItem(const ZNExploreKey &, int) override { return QString(); }
    ZNExploreKey parent(const ZNExploreKey &) override { return ZNExploreKey(); }
    bool isContainer(const ZNExploreKey &) override { return false; }
    bool isVideo(const ZNExploreKey &) override { return false; }
    ZNQtPath getObjectPathByID(const ZNExploreKey &key) override
    {
        QMutexLocker lock(&mutex);
        return paths.contains(key) ? ZNQtPath(paths.value(key)) : ZNQtPath();
    }
    ZNExploreKey getObjectIDByPath(const ZNQtPath &) override { return ZNExploreKey(); }
    int serialForKey(const ZNExploreKey &) override { return 0; }
    void setListener(Listener *value) override { listener = value; }
    void itemClicked(const ZNExploreKey &key) override { clicked.push_back(key); }
    void itemDoubleClicked(const ZNExploreKey &key) override { doubleClicked.push_back(key); }
    VemoBrowserItemEditHandler *editHandler() override { return mHandler; }
    QAbstractItemDelegate *createMetadataDelegate() override { return nullptr; }
    void setPurgeable(const std::vector<ZNExploreKey> &, bool) override {}
    bool isActive() override { return true; }

    std::atomic<Listener *> listener{nullptr};
    ZNExploreKey container;
    std::vector<ZNExploreKey> clicked;
    std::vector<ZNExploreKey> doubleClicked;

protected:
    ~FakeLeader() override
    {
        if (mView)
            mView->Release();
        if (mHandler)
            mHandler->Release();
    }

private:
    QMutex mutex;
    QHash<ZNExploreKey, QString> paths;
    QHash<ZNExploreKey, QImage> images;
    QSet<ZNExploreKey> unreadable;
    QList<ZNExploreKey> asked;
    QList<QThread *> askedOn;
    ZNExploreResultView *mView = nullptr;
    VemoBrowserItemEditHandler *mHandler = nullptr;
};

bool waitUntil(const std::function<bool()> &done, int msecs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < msecs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

void mouseAt(VemoGraphicsView *view, VemoFilmstripItem *item, QEvent::Type type,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPoint pos = view->mapFromScene(item->sceneBoundingRect().center());
    QMouseEvent event(type, QPointF(pos), QPointF(view->viewport()->mapToGlobal(pos)), Qt::LeftButton,
                      Qt::LeftButton, modifiers);
    QApplication::sendEvent(view->viewport(), &event);
}

// The standalone strip with its wrapper and a leader of three real photos,
// not yet set on the strip.
class LeaderFilmstrip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app = std::make_unique<QApplication>(argv.argc, argv.argv());
        for (const char *name : {"olympus_pen_e-p3_iso1600.jpg", "canon_powershot_sx60hs_iso800_night_orient6.jpg",
                                 "jolla_phone_iso320.jpg"}) {
            paths.append(testPhoto(name));
            if (paths.last().isEmpty())
                GTEST_SKIP() << "test photo missing: " << name;
        }
        strip = std::make_unique<VemoFilmstrip>();
        ASSERT_EQ(strip->initController([](VemoGraphicsView *view, VemoFilmstripModel *model, VemoFilmstrip *owner) {
            return new ZNStandaloneEditFilmstripController(view, model, owner);
        }),
                  0);
        filmstrip = new ELFilmstrip(strip.get());
        handler = new RecordingEditHandler;
        leader = new FakeLeader(handler);
        for (int i = 0; i < 3; ++i)
            keys.push_back(ZNExploreKey(QByteArray("photo:") + QByteArray::number(i + 1)));
        // Real thumbnails for the first two; the third is still being made.
        for (int i = 0; i < 2; ++i)
            leader->setImage(keys[size_t(i)], VemoFilmstripModel::readThumbnail(paths[i], QSize(320, 320)));
        leader->show({{keys[0], paths[0]}, {keys[1], paths[1]}, {keys[2], paths[2]}});
    }
    void TearDown() override
    {
        if (filmstrip)
            filmstrip->Release();
        if (leader)
            leader->Release();
        if (handler)
            handler->Release();
        strip.reset();
        app.reset();
    }

    VemoFilmstripController *controller() const { return strip->controller(); }
    VemoFilmstripModel *model() const { return strip->model(); }
    void showView()
    {
        strip->view()->resize(1200, strip->view()->maximumHeight());
        strip->view()->show();
    }

    ELTestArgv argv;
    std::unique_ptr<QApplication> app;
    std::unique_ptr<VemoFilmstrip> strip;
    ELFilmstrip *filmstrip = nullptr;
    RecordingEditHandler *handler = nullptr;
    FakeLeader *leader = nullptr;
    QStringList paths;
    std::vector<ZNExploreKey> keys;
};

using Keys = std::vector<ZNExploreKey>;

} // namespace

TEST_F(LeaderFilmstrip, ShowsTheLeadersPhotosInOrderWithItsThumbnails)
{
    QSpinBox counts;
    ASSERT_TRUE(filmstrip->connectItemsInitialized(&counts, SLOT(setValue(int))));
    leader->container = ZNExploreKey(QByteArray("folder:1"));
    // A key listed twice gets one cell.
    leader->show({{keys[0], paths[0]}, {keys[1], paths[1]}, {keys[2], paths[2]}, {keys[1], paths[1]}});
    filmstrip->setLeader(leader);
    EXPECT_EQ(leader->GetRefCount(), 2);
    EXPECT_NE(leader->listener.load(), nullptr);
    EXPECT_EQ(filmstrip->containerKey(), leader->container);

    EXPECT_EQ(strip->photos(), paths);
    EXPECT_EQ(controller()->sortedKeys(), keys);
    EXPECT_EQ(counts.value(), 3);
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(model()->thumbnailState(row), VemoFilmstripModel::kThumbnailReady);
        const QImage shown = controller()->itemForRow(row)->thumbnail();
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(std::max(shown.width(), shown.height()), model()->thumbnailSize());
    }
    // The portrait photo stays upright.
    EXPECT_GT(controller()->itemForRow(1)->thumbnail().height(), controller()->itemForRow(1)->thumbnail().width());
    EXPECT_EQ(model()->thumbnailState(2), VemoFilmstripModel::kThumbnailLoading);
    EXPECT_TRUE(controller()->itemForRow(2)->thumbnail().isNull());
    EXPECT_FALSE(controller()->itemForRow(2)->thumbnailFailed());

    // A file added beside the leader's photos is read from the file, and
    // goes when the leader's list is loaded again.
    EXPECT_EQ(strip->addPhoto(paths[1]), 1);
    const QString extra = testPhoto("kodak_kodim23_parrots.png");
    if (!extra.isEmpty()) {
        EXPECT_EQ(strip->addPhoto(extra), 3);
        ASSERT_TRUE(waitUntil([&] { return model()->thumbnailState(3) == VemoFilmstripModel::kThumbnailReady; }));
        EXPECT_FALSE(leader->askedKeys().contains(ZNExploreKey()));
    }

    // The leader's list changes: the strip follows, the photo in hand stays.
    filmstrip->selectItem(keys[1]);
    const ZNExploreKey added(QByteArray("photo:4"));
    leader->show({{keys[1], paths[1]}, {added, paths[1]}, {keys[2], paths[2]}});
    EXPECT_EQ(controller()->sortedKeys(), (Keys{keys[1], keys[2]})) << "a second key for a path shown is left out";
    EXPECT_EQ(strip->photos(), (QStringList{paths[1], paths[2]}));
    EXPECT_EQ(filmstrip->mostSelectedKey(), keys[1]);
    EXPECT_EQ(counts.value(), 2);
}

// Selections made by code are not picks; what the user picks and double
// clicks reaches the leader with the photo's key.
TEST_F(LeaderFilmstrip, UserPicksReachTheLeaderSelectionsByCodeDoNot)
{
    filmstrip->setLeader(leader);
    filmstrip->setSelection(keys[1], {keys[2], ZNExploreKey(QByteArray("photo:unknown"))});
    ZNExploreKey primary;
    Keys selected;
    filmstrip->selectionKeys(primary, selected);
    EXPECT_EQ(primary, keys[1]);
    EXPECT_EQ(selected, (Keys{keys[1], keys[2]}));
    EXPECT_EQ(filmstrip->sortedSelectionKeys(), (Keys{keys[1], keys[2]}));
    filmstrip->selectItem(keys[0]);
    filmstrip->selectNextItem();
    EXPECT_EQ(filmstrip->mostSelectedKey(), keys[1]);
    EXPECT_TRUE(leader->clicked.empty());

    showView();
    mouseAt(strip->view(), controller()->itemForRow(2), QEvent::MouseButtonPress);
    EXPECT_EQ(leader->clicked, Keys{keys[2]});
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(strip->view(), &left);
    EXPECT_EQ(leader->clicked, (Keys{keys[2], keys[1]}));
    mouseAt(strip->view(), controller()->itemForRow(0), QEvent::MouseButtonDblClick);
    EXPECT_EQ(leader->doubleClicked, Keys{keys[0]});
}

// The leader reports a finished thumbnail from its worker thread; the strip
// asks for it on the GUI thread and shows it.
TEST_F(LeaderFilmstrip, ThumbnailFinishedOnAWorkerThreadIsShown)
{
    filmstrip->setLeader(leader);
    ASSERT_EQ(model()->thumbnailState(2), VemoFilmstripModel::kThumbnailLoading);
    const QImage made = VemoFilmstripModel::readThumbnail(paths[2], QSize(320, 320));
    std::thread worker([&] {
        leader->setImage(keys[2], made);
        leader->listener.load()->itemChanged(keys[2]);
        leader->listener.load()->itemChanged(ZNExploreKey(QByteArray("photo:unknown")));
    });
    worker.join();
    EXPECT_EQ(model()->thumbnailState(2), VemoFilmstripModel::kThumbnailLoading) << "not before the GUI thread runs";
    ASSERT_TRUE(waitUntil(
        [&] { return model()->thumbnailState(2) == VemoFilmstripModel::kThumbnailReady; }));
    EXPECT_FALSE(controller()->itemForRow(2)->thumbnail().isNull());
    EXPECT_TRUE(leader->askedOnlyOn(QThread::currentThread()));
    EXPECT_FALSE(leader->askedKeys().contains(ZNExploreKey(QByteArray("photo:unknown"))));
}

// A photo the leader cannot read shows the failed state; reprocessing asks
// the leader again.
TEST_F(LeaderFilmstrip, UnreadablePhotoShowsTheFailedState)
{
    leader->setUnreadable(keys[1]);
    filmstrip->setLeader(leader);
    EXPECT_EQ(model()->thumbnailState(1), VemoFilmstripModel::kThumbnailFailed);
    EXPECT_TRUE(controller()->itemForRow(1)->thumbnailFailed());
    EXPECT_TRUE(controller()->itemForRow(1)->thumbnail().isNull());

    leader->setImage(keys[1], VemoFilmstripModel::readThumbnail(paths[1], QSize(200, 200)));
    const int before = int(leader->askedKeys().count(keys[1]));
    filmstrip->reprocessPreview(keys[1]);
    EXPECT_EQ(leader->askedKeys().count(keys[1]), before + 1);
    EXPECT_EQ(model()->thumbnailState(1), VemoFilmstripModel::kThumbnailReady);
    EXPECT_FALSE(controller()->itemForRow(1)->thumbnailFailed());
}

// Every cell carries the leader's edit handler while the leader is set;
// turning the selection goes through it. A leader without a handler, or no
// leader, leaves the cells without edits.
TEST_F(LeaderFilmstrip, CellsCarryTheLeadersEditHandler)
{
    EXPECT_EQ(controller()->itemForRow(0), nullptr);
    filmstrip->setLeader(leader);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(controller()->itemForRow(row)->editHandler(), handler) << row;
    filmstrip->setSelection(keys[2], {keys[0]});
    filmstrip->rotate90CW();
    filmstrip->rotate90CCW();
    ASSERT_EQ(handler->rotations.size(), 2u);
    EXPECT_EQ(handler->rotations[0].first, (Keys{keys[0], keys[2]}));
    EXPECT_TRUE(handler->rotations[0].second);
    EXPECT_FALSE(handler->rotations[1].second);

    auto *bare = new FakeLeader(nullptr);
    bare->show({{keys[0], paths[0]}});
    filmstrip->setLeader(bare);
    EXPECT_EQ(controller()->itemForRow(0)->editHandler(), nullptr);
    filmstrip->rotate90CW();
    EXPECT_EQ(handler->rotations.size(), 2u);
    filmstrip->setLeader(nullptr);
    bare->Release();

    // A plain strip of files: no leader, no edits.
    EXPECT_EQ(strip->addPhoto(paths[0]), 0);
    EXPECT_EQ(controller()->itemForRow(0)->editHandler(), nullptr);
}

// A replaced leader is no longer listened to and is given back; without a
// leader the strip takes files again; the wrapper gives its leader back when
// it goes.
TEST_F(LeaderFilmstrip, LeadersAreGivenBackWhenReplacedOrWhenTheWrapperGoes)
{
    filmstrip->setLeader(leader);
    auto *second = new FakeLeader;
    second->show({{keys[2], paths[2]}});
    filmstrip->setLeader(second);
    EXPECT_EQ(leader->listener.load(), nullptr);
    EXPECT_EQ(leader->GetRefCount(), 1);
    EXPECT_EQ(strip->photos(), QStringList{paths[2]});

    filmstrip->setLeader(nullptr);
    EXPECT_EQ(second->listener.load(), nullptr);
    EXPECT_EQ(second->GetRefCount(), 1);
    EXPECT_FALSE(filmstrip->hasItems());
    EXPECT_EQ(strip->addPhoto(paths[0]), 0);
    ASSERT_TRUE(waitUntil([&] { return model()->pendingThumbnails() == 0; }));
    EXPECT_EQ(model()->thumbnailState(0), VemoFilmstripModel::kThumbnailReady) << "read from the file again";

    filmstrip->setLeader(second);
    filmstrip->Release();
    filmstrip = nullptr;
    EXPECT_EQ(second->listener.load(), nullptr);
    EXPECT_EQ(second->GetRefCount(), 1);
    EXPECT_EQ(controller()->leader(), nullptr);
    EXPECT_EQ(model()->count(), 0);
    second->Release();
}

TEST_F(LeaderFilmstrip, EditsThisEditionDoesNotOfferAreRefused)
{
    filmstrip->setLeader(leader);
    filmstrip->selectItem(keys[0]);
    EXPECT_EQ(filmstrip->setSelectionRating(nullptr, 3), 1025);
    EXPECT_EQ(filmstrip->setSelectionColor(nullptr, 1), 1025);
    EXPECT_EQ(filmstrip->deleteSelection(nullptr, false), 1025);
    Keys versions{keys[0]};
    filmstrip->createPhotoVersion(versions, {});
    filmstrip->setUserFlag(nullptr, 4);
    filmstrip->setClient(nullptr, nullptr, nullptr);
    filmstrip->setPhotoThumbnail(keys[0], static_cast<ZNNDPresetWrapper *>(nullptr));
    EXPECT_EQ(model()->count(), 3);
    EXPECT_EQ(filmstrip->mostSelectedKey(), keys[0]);
}

TEST_F(LeaderFilmstrip, ExpandingGoesThroughTheWindowWhenItIsThere)
{
    QList<bool> shown;
    filmstrip->setVisibilityCallback([&](bool visible) { shown.append(visible); });
    filmstrip->setExpanded(true);
    EXPECT_TRUE(filmstrip->isExpanded());
    EXPECT_EQ(shown, QList<bool>{true});

    bool windowState = false;
    filmstrip->setExpandHandlers([&](bool expanded) { windowState = expanded; }, [&] { return windowState; });
    EXPECT_FALSE(filmstrip->isExpanded());
    filmstrip->setExpanded(true);
    EXPECT_TRUE(windowState);
    EXPECT_TRUE(filmstrip->isExpanded());
    EXPECT_EQ(shown, QList<bool>{true}) << "the window reports visibility itself";
}

// ---------------------------------------------------------------------------
// The standalone strip's item edit handler

namespace {

// A module that records the turns it is asked for.
class RotatingModule : public TYLPluginInterface
{
public:
    int describe(TYLPluginInfo &info) override
    {
        info.setPluginID("test.rotating");
        info.displayName = QStringLiteral("Rotating");
        return 0;
    }
    int startup(TYLHost *, TYLSettings *) override { return 0; }
    int activate(TYLRunInfo &) override { return 0; }
    int deactivate(TYLRunInfo &, ELPluginDeactivateInfo &) override { return 0; }
    int rotate(const std::vector<ZNExploreKey> &keys, bool clockwise) override
    {
        turns.push_back({keys, clockwise});
        return 0;
    }

    std::vector<std::pair<std::vector<ZNExploreKey>, bool>> turns;
};

class StandaloneEditHandler : public ELGuiAppFixture
{
protected:
    void SetUp() override
    {
        ELGuiAppFixture::SetUp();
        ELPluginMgr::sharedInstance()->clear();
        handler = new ZNStandaloneItemEditHandler;
    }
    void TearDown() override
    {
        handler->Release();
        ELPluginMgr::sharedInstance()->clear();
        ELGuiAppFixture::TearDown();
    }

    ZNStandaloneItemEditHandler *handler = nullptr;
};

} // namespace

TEST_F(StandaloneEditHandler, OnlyRotationDoesAnything)
{
    const Keys keys{ZNExploreKey(QByteArray("photo:1"))};
    struct Case {
        const char *operation;
        std::function<int()> call;
        int expected;
    };
    const Case cases[] = {
        {"setRating", [&] { return handler->setRating(keys, 4); }, 0},
        {"setColorLabel", [&] { return handler->setColorLabel(keys, 2); }, 0},
        {"setLikeFlag", [&] { return handler->setLikeFlag(keys, 4); }, 0},
        {"rename", [&] { return handler->rename(keys[0], QStringLiteral("new.jpg")); }, 0},
        {"flip", [&] { return handler->flip(keys, true); }, 1025},
        {"setCaption", [&] { return handler->setCaption(keys, QStringLiteral("c")); }, 1025},
        {"setTitle", [&] { return handler->setTitle(keys, QStringLiteral("t")); }, 1025},
        {"addKeywords", [&] { return handler->addKeywords(keys, {QStringLiteral("k")}); }, 1025},
        {"removeKeywords", [&] { return handler->removeKeywords(keys, {QStringLiteral("k")}); }, 1025},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.operation;
}

// Turning goes to the active module with the keys and direction unchanged;
// with no module active nothing turns.
TEST_F(StandaloneEditHandler, RotationGoesToTheActiveModule)
{
    const Keys keys{ZNExploreKey(QByteArray("photo:2")), ZNExploreKey(QByteArray("photo:1"))};
    RotatingModule module;
    ELPluginMgr *modules = ELPluginMgr::sharedInstance();
    modules->addBuiltInPlugin(&module, false);
    EXPECT_EQ(handler->rotate(keys, true), 1003);
    EXPECT_TRUE(module.turns.empty());

    ASSERT_EQ(modules->activatePlugin("test.rotating"), 0);
    EXPECT_EQ(handler->rotate(keys, false), 0);
    ASSERT_EQ(module.turns.size(), 1u);
    EXPECT_EQ(module.turns[0].first, keys);
    EXPECT_FALSE(module.turns[0].second);
    modules->clear();
}
