// The filmstrip: its model (photos and thumbnails made off the GUI thread,
// or handed in by an owner), its controller (selection through calls,
// clicks, keys and catalog keys, the selection policy, the user's picks),
// its view (cells drawn with their thumbnails untinted), the cells' rotate
// controls and the browser theme's cell styles.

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
#include <QtCore/QThread>
#include <QtGui/QColorSpace>
#include <QtGui/QImageReader>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsScene>

#include "platform/testing/RecordingEditHandler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace {

bool waitFor(const std::function<bool()> &done, int msecs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < msecs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

QString sourceRoot()
{
    // platform/widgets/tests/ -> the repository root
    return QFileInfo(QStringLiteral(__FILE__)).dir().absoluteFilePath(QStringLiteral("../../.."));
}

QString testPhoto(const QString &name)
{
    const QString shared = QDir(sourceRoot()).absoluteFilePath(QStringLiteral("../shared/testdata/photos/") + name);
    if (QFileInfo::exists(shared))
        return QDir::cleanPath(shared);
    const QString sample = QDir(sourceRoot()).absoluteFilePath(QStringLiteral("samples/") + name);
    return QFileInfo::exists(sample) ? QDir::cleanPath(sample) : QString();
}

// Thumbnails of one flat colour, made at once, so that selection tests do
// not depend on files.
QImage flatThumbnail(const QString &, const QSize &size)
{
    QImage image(size.width(), size.height() * 3 / 4, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 60));
    return image;
}

void pressKey(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &event);
}

void click(VemoGraphicsView *view, VemoFilmstripItem *item, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           Qt::MouseButton button = Qt::LeftButton)
{
    const QPoint pos = view->mapFromScene(item->sceneBoundingRect().center());
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(pos), QPointF(view->viewport()->mapToGlobal(pos)), button,
                      button, modifiers);
    QApplication::sendEvent(view->viewport(), &event);
}

// A strip of five photos a.jpg ... e.jpg with the default controller.
class FilmstripFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        strip.model()->setMakePhotobuilderFunc(&flatThumbnail);
        ASSERT_EQ(strip.initDefaultController(), 0);
        for (const char *name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"})
            strip.addPhoto(QStringLiteral("/photos/") + QLatin1String(name));
        ASSERT_TRUE(waitFor([this] { return strip.model()->pendingThumbnails() == 0; }));
        QObject::connect(controller(), &VemoFilmstripController::browseItemSelectionChanged,
                         [this] { ++selectionSignals; });
        QObject::connect(&strip, &VemoFilmstrip::currentPhotoChanged,
                         [this](const QString &path) { currentSignals.append(path); });
    }

    VemoFilmstripController *controller() const { return strip.controller(); }
    static QString photo(char letter) { return QStringLiteral("/photos/%1.jpg").arg(QLatin1Char(letter)); }
    // The selected photos as letters in strip order, the most-selected one
    // in capitals: "aBc".
    QString selection() const
    {
        QString text;
        for (const QString &path : controller()->selectedPaths()) {
            const QChar letter = QFileInfo(path).baseName().at(0);
            text += path == controller()->currentPath() ? letter.toUpper() : letter;
        }
        return text;
    }

    VemoFilmstrip strip;
    int selectionSignals = 0;
    QStringList currentSignals;
};

} // namespace

TEST(VemoFilmstripModel, AddsEachPhotoOnceAndKeepsRowsInStep)
{
    VemoFilmstripModel model;
    model.setMakePhotobuilderFunc(&flatThumbnail);
    QList<int> inserted;
    QList<int> removed;
    QObject::connect(&model, &VemoFilmstripModel::photoInserted, [&](int row) { inserted.append(row); });
    QObject::connect(&model, &VemoFilmstripModel::photoRemoved, [&](int row) { removed.append(row); });

    EXPECT_EQ(model.addPhoto(QStringLiteral("/p/one.jpg")), 0);
    EXPECT_EQ(model.addPhoto(QStringLiteral("/p/two.jpg")), 1);
    EXPECT_EQ(model.addPhoto(QStringLiteral("/p/one.jpg")), 0);
    EXPECT_EQ(model.addPhoto(QString()), -1);
    EXPECT_EQ(model.photos(), (QStringList{"/p/one.jpg", "/p/two.jpg"}));
    EXPECT_EQ(model.name(1), QStringLiteral("two.jpg"));
    EXPECT_EQ(inserted, (QList<int>{0, 1}));

    EXPECT_TRUE(model.removePhoto(QStringLiteral("/p/one.jpg")));
    EXPECT_FALSE(model.removePhoto(QStringLiteral("/p/one.jpg")));
    EXPECT_EQ(removed, QList<int>{0});
    EXPECT_EQ(model.indexOf(QStringLiteral("/p/two.jpg")), 0);
    EXPECT_TRUE(model.path(5).isEmpty());
}

TEST(VemoFilmstripModel, ThumbnailsOfRealPhotosAreScaledAndUpright)
{
    struct Case {
        const char *file;
        bool portrait;
    };
    const Case cases[] = {{"olympus_pen_e-p3_iso1600.jpg", false},
                          {"canon_powershot_sx60hs_iso800_night_orient6.jpg", true}};
    VemoFilmstripModel model;
    model.setThumbnailSize(120);
    QStringList paths;
    for (const Case &c : cases) {
        const QString path = testPhoto(QLatin1String(c.file));
        if (path.isEmpty())
            GTEST_SKIP() << "test photo missing: " << c.file;
        paths.append(path);
        model.addPhoto(path);
    }
    EXPECT_EQ(model.thumbnailState(0), VemoFilmstripModel::kThumbnailLoading);
    ASSERT_TRUE(waitFor([&] { return model.pendingThumbnails() == 0; }));
    for (int row = 0; row < model.count(); ++row) {
        SCOPED_TRACE(paths[row].toStdString());
        EXPECT_EQ(model.thumbnailState(row), VemoFilmstripModel::kThumbnailReady);
        const QImage thumb = model.thumbnail(row);
        EXPECT_EQ(std::max(thumb.width(), thumb.height()), 120);
        EXPECT_EQ(thumb.height() > thumb.width(), cases[row].portrait);
        QImageReader reader(paths[row]);
        reader.setAutoTransform(true);
        const QSize full = reader.read().size();
        EXPECT_NEAR(double(thumb.width()) / thumb.height(), double(full.width()) / full.height(), 0.02);
    }
}

TEST(VemoFilmstripModel, UnreadablePhotoFailsWithoutThumbnail)
{
    VemoFilmstripModel model;
    model.addPhoto(QDir::temp().filePath(QStringLiteral("no-such-photo-here.jpg")));
    ASSERT_TRUE(waitFor([&] { return model.pendingThumbnails() == 0; }));
    EXPECT_EQ(model.thumbnailState(0), VemoFilmstripModel::kThumbnailFailed);
    EXPECT_TRUE(model.thumbnail(0).isNull());
}

// Thumbnails are made on worker threads, and a thumbnail requested earlier
// that arrives late does not overwrite a newer one.
TEST(VemoFilmstripModel, BuilderRunsOffTheGuiThreadAndLateResultsAreDropped)
{
    VemoFilmstripModel model;
    std::atomic<bool> ranOnGuiThread{false};
    std::atomic<int> calls{0};
    QThread *gui = QThread::currentThread();
    model.setMakePhotobuilderFunc([&](const QString &, const QSize &size) {
        ++calls;
        if (QThread::currentThread() == gui)
            ranOnGuiThread = true;
        if (size.width() == 64)
            QThread::msleep(300); // the first request finishes last
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::blue);
        return image;
    });
    model.setThumbnailSize(64);
    model.addPhoto(QStringLiteral("/p/x.jpg"));
    model.setThumbnailSize(32);
    QList<QSize> delivered;
    QObject::connect(&model, &VemoFilmstripModel::thumbnailChanged,
                     [&](int row) { delivered.append(model.thumbnail(row).size()); });
    ASSERT_TRUE(waitFor([&] { return calls == 2 && model.pendingThumbnails() == 0; }));
    QThread::msleep(400);
    QCoreApplication::processEvents();
    EXPECT_FALSE(ranOnGuiThread);
    EXPECT_EQ(delivered, QList<QSize>{QSize(32, 32)});
    EXPECT_EQ(model.thumbnail(0).size(), QSize(32, 32));
}

TEST(VemoFilmstrip, ChoosesItsControllerThroughAFactory)
{
    VemoFilmstrip strip;
    EXPECT_EQ(strip.controller(), nullptr);
    EXPECT_EQ(strip.initController({}), 1026);
    EXPECT_EQ(strip.initController([](VemoGraphicsView *, VemoFilmstripModel *, VemoFilmstrip *) { return nullptr; }),
              1016);
    EXPECT_EQ(strip.controller(), nullptr);

    VemoGraphicsView *seenView = nullptr;
    VemoFilmstripModel *seenModel = nullptr;
    ASSERT_EQ(strip.initController([&](VemoGraphicsView *view, VemoFilmstripModel *model, VemoFilmstrip *owner) {
        seenView = view;
        seenModel = model;
        return new VemoFilmstripController(view, model, owner, true);
    }),
              0);
    EXPECT_EQ(seenView, strip.view());
    EXPECT_EQ(seenView, strip.viewWidget());
    EXPECT_EQ(seenModel, strip.model());
    EXPECT_EQ(strip.controller()->parent(), &strip);
    EXPECT_TRUE(strip.controller()->centersOnSelection());
}

// Photos added before the controller get their cells when it comes, and a
// replaced controller hands its selection to the next one.
TEST(VemoFilmstrip, NewControllerTakesOverCellsAndSelection)
{
    VemoFilmstrip strip;
    strip.model()->setMakePhotobuilderFunc(&flatThumbnail);
    EXPECT_EQ(strip.addPhoto(QStringLiteral("/p/1.jpg")), 0);
    EXPECT_EQ(strip.addPhoto(QStringLiteral("/p/2.jpg")), 1);
    strip.selectPhoto(QStringLiteral("/p/2.jpg")); // makes the default controller
    ASSERT_NE(strip.controller(), nullptr);
    EXPECT_EQ(strip.currentPhoto(), QStringLiteral("/p/2.jpg"));
    EXPECT_EQ(strip.view()->scene()->items().size(), 2);

    ASSERT_EQ(strip.initDefaultController(), 0);
    EXPECT_EQ(strip.view()->scene()->items().size(), 2);
    EXPECT_EQ(strip.currentPhoto(), QStringLiteral("/p/2.jpg"));
    EXPECT_EQ(strip.controller()->itemForRow(1)->selectionState(), kZNSelectionStatePrimary);
    EXPECT_EQ(strip.controller()->itemForRow(0)->selectionState(), kZNSelectionStateNone);
}

TEST_F(FilmstripFixture, SelectingAnnouncesTheChangeOnce)
{
    strip.selectPhoto(photo('b'));
    EXPECT_EQ(selection(), QStringLiteral("B"));
    EXPECT_EQ(selectionSignals, 1);
    EXPECT_EQ(currentSignals, QStringList{photo('b')});
    EXPECT_EQ(controller()->itemForRow(1)->selectionState(), kZNSelectionStatePrimary);

    strip.selectPhoto(photo('b'));
    strip.selectPhoto(QStringLiteral("/photos/unknown.jpg"));
    EXPECT_EQ(selectionSignals, 1);

    // A second selected photo changes the selection, not the current photo.
    controller()->selectPath(photo('d'), true);
    controller()->deselectMostSelected();
    EXPECT_EQ(selection(), QStringLiteral("B"));
    EXPECT_EQ(controller()->itemForRow(3)->selectionState(), kZNSelectionStateNone);
    EXPECT_EQ(currentSignals, (QStringList{photo('b'), photo('d'), photo('b')}));

    EXPECT_TRUE(controller()->clearSelectedBrowseItems());
    EXPECT_EQ(currentSignals.last(), QString());
    EXPECT_EQ(controller()->itemForRow(1)->selectionState(), kZNSelectionStateNone);
}

TEST_F(FilmstripFixture, ClicksSelectReplaceToggleAndExtend)
{
    struct Step {
        int row;
        Qt::KeyboardModifiers modifiers;
        const char *expected;
    };
    const Step steps[] = {
        {1, Qt::NoModifier, "B"},        {3, Qt::ControlModifier, "bD"}, {1, Qt::ControlModifier, "D"},
        {1, Qt::ShiftModifier, "bcD"},   {4, Qt::NoModifier, "E"},       {2, Qt::ShiftModifier, "cdE"},
        {4, Qt::ControlModifier, "cD"},  {0, Qt::NoModifier, "A"},
    };
    VemoGraphicsView *view = strip.view();
    view->resize(1200, view->maximumHeight());
    view->show();
    for (const Step &step : steps) {
        click(view, controller()->itemForRow(step.row), step.modifiers);
        EXPECT_EQ(selection(), QLatin1String(step.expected)) << "after clicking row " << step.row;
    }
    // A press on empty space keeps the selection.
    const QPoint empty = view->mapFromScene(controller()->itemForRow(4)->sceneBoundingRect().topRight()) + QPoint(20, 10);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(empty), QPointF(view->viewport()->mapToGlobal(empty)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &press);
    EXPECT_EQ(selection(), QStringLiteral("A"));
}

TEST_F(FilmstripFixture, ArrowKeysMoveTheSelectionWithinTheStrip)
{
    VemoGraphicsView *view = strip.view();
    struct Step {
        int key;
        const char *expected;
    };
    const Step steps[] = {{Qt::Key_Right, "A"}, {Qt::Key_Right, "B"}, {Qt::Key_Left, "A"}, {Qt::Key_Left, "A"},
                          {Qt::Key_End, "E"},   {Qt::Key_Right, "E"}, {Qt::Key_Home, "A"}};
    for (const Step &step : steps) {
        pressKey(view, step.key);
        EXPECT_EQ(selection(), QLatin1String(step.expected)) << "after key " << step.key;
    }
    pressKey(view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selection(), QStringLiteral("Abcde"));

    // A key override sees keys first and takes those it handles.
    QList<int> overridden;
    controller()->setKeyOverride([&](QKeyEvent *event) {
        overridden.append(event->key());
        return event->key() == Qt::Key_Right;
    });
    strip.selectPhoto(photo('c'));
    pressKey(view, Qt::Key_Right);
    pressKey(view, Qt::Key_Left);
    EXPECT_EQ(overridden, (QList<int>{Qt::Key_Right, Qt::Key_Left}));
    EXPECT_EQ(selection(), QStringLiteral("B"));
}

TEST_F(FilmstripFixture, PolicyGetsTheSignedChangeAndCanRefuse)
{
    QList<int> asked;
    // Never end with nothing selected.
    controller()->setSelectionChangePolicy([&](int change) {
        asked.append(change);
        return controller()->selectedCount() + change != 0;
    });
    EXPECT_TRUE(controller()->selectPath(photo('a')));
    EXPECT_TRUE(controller()->selectAllBrowseItems());
    EXPECT_TRUE(controller()->selectPath(photo('c')));
    EXPECT_FALSE(controller()->deselectMostSelected());
    EXPECT_FALSE(controller()->clearSelectedBrowseItems());
    EXPECT_EQ(asked, (QList<int>{1, 4, -4, -1, -1}));
    EXPECT_EQ(selection(), QStringLiteral("C"));
    EXPECT_FALSE(controller()->selectionChangeAllowed(-1));
    EXPECT_TRUE(controller()->selectionChangeAllowed(0));

    controller()->setSelectionChangePolicy({});
    EXPECT_TRUE(controller()->clearSelectedBrowseItems());
    EXPECT_EQ(selection(), QString());
}

TEST_F(FilmstripFixture, RemovedCurrentPhotoHandsOverToItsNeighbour)
{
    strip.selectPhoto(photo('e'));
    strip.model()->removePhoto(photo('e'));
    EXPECT_EQ(selection(), QStringLiteral("D"));
    EXPECT_EQ(currentSignals.last(), photo('d'));
    EXPECT_EQ(strip.view()->scene()->items().size(), 4);

    controller()->selectPath(photo('a'), true);
    strip.model()->removePhoto(photo('a'));
    EXPECT_EQ(selection(), QStringLiteral("D"));

    strip.model()->clear();
    EXPECT_EQ(selection(), QString());
    EXPECT_TRUE(controller()->sceneEmpty());
    EXPECT_EQ(currentSignals.last(), QString());
}

TEST_F(FilmstripFixture, RightClickSelectsUnlessShiftIsHeld)
{
    VemoGraphicsView *view = strip.view();
    view->resize(1200, view->maximumHeight());
    view->show();
    int menus = 0;
    QObject::connect(controller(), &VemoFilmstripController::rightClickSignal, [&] { ++menus; });
    strip.selectPhoto(photo('a'));
    click(view, controller()->itemForRow(2), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(selection(), QStringLiteral("C"));
    // The base treats a Shift right click like a plain one.
    click(view, controller()->itemForRow(3), Qt::ShiftModifier, Qt::RightButton);
    EXPECT_EQ(selection(), QStringLiteral("D"));
    EXPECT_EQ(menus, 2);
}

// The selected cell shows its frame, but its thumbnail is drawn with the
// photo's own colours, not tinted with the highlight.
TEST_F(FilmstripFixture, SelectedPhotoKeepsItsTrueColours)
{
    VemoGraphicsView *view = strip.view();
    view->resize(1200, view->maximumHeight());
    strip.selectPhoto(photo('b'));
    const QImage shot = view->grab().toImage();
    auto pixelAt = [&](int row, auto where) {
        VemoFilmstripItem *item = controller()->itemForRow(row);
        return shot.pixelColor(view->mapFromScene(item->mapToScene(where(item))));
    };
    auto thumbCentre = [](VemoFilmstripItem *item) { return item->thumbnailRect().center(); };
    auto frameEdge = [](VemoFilmstripItem *item) { return QPointF(1, item->boundingRect().height() / 2); };
    EXPECT_EQ(pixelAt(1, thumbCentre), QColor(200, 40, 60));
    EXPECT_EQ(pixelAt(0, thumbCentre), QColor(200, 40, 60));
    EXPECT_EQ(pixelAt(1, frameEdge), controller()->getCellStyle().primarySelectionColor);
    EXPECT_NE(pixelAt(0, frameEdge), controller()->getCellStyle().primarySelectionColor);
}

TEST_F(FilmstripFixture, CellStyleSizesViewCellsAndThumbnails)
{
    VemoFilmstripTheme theme = controller()->getCellStyle();
    theme.thumbnailSize = 60;
    theme.showCaption = false;
    controller()->setCellStyle(theme);
    EXPECT_EQ(strip.model()->thumbnailSize(), 60);
    EXPECT_EQ(strip.view()->minimumHeight(), theme.rowHeight());
    EXPECT_EQ(controller()->itemForRow(0)->boundingRect().size(), QSizeF(theme.cellSize()));
    EXPECT_EQ(controller()->itemForRow(1)->pos().x() - controller()->itemForRow(0)->pos().x(),
              theme.cellSize().width() + theme.spacing);
    ASSERT_TRUE(waitFor([this] { return strip.model()->pendingThumbnails() == 0; }));
    EXPECT_EQ(controller()->itemForRow(0)->thumbnail().width(), 60);
}

// Thumbnails are shown in the display's colour space when the profile
// name tells which one it is.
TEST(VemoFilmstripController, ConvertsThumbnailsForTheDisplayProfile)
{
    VemoFilmstrip strip;
    const QColor stored(0, 200, 0);
    strip.model()->setMakePhotobuilderFunc([stored](const QString &, const QSize &) {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(stored);
        image.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
        return image;
    });
    ASSERT_EQ(strip.initDefaultController(), 0);
    strip.addPhoto(QStringLiteral("/p/wide.tif"));
    ASSERT_TRUE(waitFor([&] { return strip.model()->pendingThumbnails() == 0; }));

    struct Case {
        const char *profile;
        bool converted;
    };
    const Case cases[] = {{"sRGB IEC61966-2.1", true}, {"Adobe RGB (1998)", false}, {"Built-in Display", false},
                          {"", false}};
    for (const Case &c : cases) {
        strip.controller()->setDisplayProfile(QLatin1String(c.profile));
        const QColor shown = strip.controller()->itemForRow(0)->thumbnail().pixelColor(4, 4);
        EXPECT_EQ(shown != stored, c.converted) << c.profile;
    }
}

namespace {

ZNExploreKey photoKey(const char *text)
{
    return ZNExploreKey(QByteArray(text));
}

QImage solid(const QSize &size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

// With external thumbnails the model reads no file: it asks its owner
// wherever it would have made a thumbnail, and shows what the owner hands
// in.
TEST(VemoFilmstripModel, ExternalThumbnailsAreAskedForNotRead)
{
    VemoFilmstripModel model;
    std::atomic<int> reads{0};
    model.setMakePhotobuilderFunc([&](const QString &, const QSize &size) {
        ++reads;
        return solid(size, Qt::blue);
    });
    model.setExternalThumbnails(true);
    QList<int> requested;
    QObject::connect(&model, &VemoFilmstripModel::thumbnailRequested, [&](int row) { requested.append(row); });

    EXPECT_EQ(model.addPhoto(QStringLiteral("/p/a.jpg"), photoKey("k:a")), 0);
    EXPECT_EQ(model.addPhoto(QStringLiteral("/p/other.jpg"), photoKey("k:a")), 0) << "a key is listed once";
    EXPECT_EQ(requested, QList<int>{0});
    EXPECT_EQ(model.thumbnailState(0), VemoFilmstripModel::kThumbnailLoading);
    EXPECT_EQ(model.indexOfKey(photoKey("k:a")), 0);
    EXPECT_EQ(model.indexOfKey(ZNExploreKey()), -1);

    const QImage large = solid(QSize(400, 300), Qt::red);
    struct Step {
        const char *name;
        QImage image;
        VemoFilmstripModel::ThumbnailState state;
        VemoFilmstripModel::ThumbnailState expectedState;
        QSize expectedSize; // empty: no thumbnail
    };
    const Step steps[] = {
        {"a final image is scaled into the cell", large, VemoFilmstripModel::kThumbnailReady,
         VemoFilmstripModel::kThumbnailReady, QSize(96, 72)},
        {"waiting keeps the picture on show", QImage(), VemoFilmstripModel::kThumbnailLoading,
         VemoFilmstripModel::kThumbnailLoading, QSize(96, 72)},
        {"a failure shows none", QImage(), VemoFilmstripModel::kThumbnailFailed, VemoFilmstripModel::kThumbnailFailed,
         QSize(0, 0)},
        {"a provisional image is shown while waiting", solid(QSize(40, 30), Qt::green),
         VemoFilmstripModel::kThumbnailLoading, VemoFilmstripModel::kThumbnailLoading, QSize(40, 30)},
        {"ready without an image is a failure", QImage(), VemoFilmstripModel::kThumbnailReady,
         VemoFilmstripModel::kThumbnailFailed, QSize(0, 0)},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        model.setThumbnail(0, step.image, step.state);
        EXPECT_EQ(model.thumbnailState(0), step.expectedState);
        EXPECT_EQ(model.thumbnail(0).size(), step.expectedSize);
    }

    model.setThumbnailSize(64);
    model.reloadThumbnail(QStringLiteral("/p/a.jpg"));
    EXPECT_EQ(requested, (QList<int>{0, 0, 0}));
    EXPECT_EQ(reads, 0);

    // A photo known by its path alone has nobody else to make its
    // thumbnail: it is read from the file.
    EXPECT_EQ(model.addPhoto(QStringLiteral("/p/plain.jpg")), 1);
    ASSERT_TRUE(waitFor([&] { return model.thumbnailState(1) == VemoFilmstripModel::kThumbnailReady; }));
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(requested, (QList<int>{0, 0, 0}));
}

// A file read that was running when the owner took over the thumbnails
// does not overwrite what the owner handed in.
TEST(VemoFilmstripModel, ReadStillRunningWhenThumbnailsGoExternalIsDropped)
{
    VemoFilmstripModel model;
    std::atomic<bool> release{false};
    std::atomic<bool> read{false};
    model.setMakePhotobuilderFunc([&](const QString &, const QSize &size) {
        while (!release)
            QThread::msleep(5);
        read = true;
        return solid(size, Qt::blue);
    });
    model.addPhoto(QStringLiteral("/p/a.jpg"), photoKey("k:a"));
    model.setExternalThumbnails(true);
    model.setThumbnail(0, solid(QSize(20, 20), Qt::red), VemoFilmstripModel::kThumbnailReady);
    release = true;
    ASSERT_TRUE(waitFor([&] { return read.load(); }));
    // The read's result arrives through the event loop.
    waitFor([] { return false; }, 200);
    EXPECT_EQ(model.thumbnail(0).pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(model.thumbnailState(0), VemoFilmstripModel::kThumbnailReady);
}

TEST(VemoFilmstripModel, ReplacePhotosKeepsThumbnailsOfPhotosThatStay)
{
    VemoFilmstripModel model;
    model.setMakePhotobuilderFunc(&flatThumbnail);
    model.addPhoto(QStringLiteral("/p/a.jpg"), photoKey("k:a"));
    model.addPhoto(QStringLiteral("/p/b.jpg"), photoKey("k:b"));
    ASSERT_TRUE(waitFor([&] { return model.pendingThumbnails() == 0; }));
    int resets = 0;
    int inserted = 0;
    QObject::connect(&model, &VemoFilmstripModel::modelReset, [&] { ++resets; });
    QObject::connect(&model, &VemoFilmstripModel::photoInserted, [&] { ++inserted; });

    model.replacePhotos({{QStringLiteral("/p/c.jpg"), photoKey("k:c")},
                         {QStringLiteral("/p/a.jpg"), photoKey("k:a")},
                         {QStringLiteral("/p/a.jpg"), photoKey("k:a2")}, // the same file again
                         {QString(), photoKey("k:nofile")},
                         {QStringLiteral("/p/d.jpg"), photoKey("k:c")}}); // the same key again
    EXPECT_EQ(model.photos(), (QStringList{"/p/c.jpg", "/p/a.jpg"}));
    EXPECT_EQ(model.key(0), photoKey("k:c"));
    EXPECT_EQ(model.key(1), photoKey("k:a"));
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(inserted, 0);
    EXPECT_EQ(model.thumbnailState(1), VemoFilmstripModel::kThumbnailReady);
    EXPECT_FALSE(model.thumbnail(1).isNull());
    EXPECT_EQ(model.thumbnailState(0), VemoFilmstripModel::kThumbnailLoading);
    ASSERT_TRUE(waitFor([&] { return model.pendingThumbnails() == 0; }));
    EXPECT_FALSE(model.thumbnail(0).isNull());
}

// A reset that keeps the selected photos keeps them selected, and the
// photo in hand does not flicker through "none".
TEST_F(FilmstripFixture, ModelResetKeepsTheSelectionOfPhotosThatStay)
{
    QList<int> initialized;
    QObject::connect(controller(), &VemoFilmstripController::itemsInitialized,
                     [&](int count) { initialized.append(count); });
    strip.selectPhoto(photo('b'));
    controller()->selectPath(photo('d'), true);
    currentSignals.clear();

    strip.model()->replacePhotos({{photo('d'), {}}, {photo('a'), {}}, {photo('e'), {}}});
    EXPECT_EQ(selection(), QStringLiteral("D"));
    EXPECT_TRUE(currentSignals.isEmpty());
    EXPECT_EQ(controller()->itemForRow(0)->selectionState(), kZNSelectionStatePrimary);
    EXPECT_EQ(initialized, QList<int>{3});

    // The photo in hand leaves: the most recently selected of the rest
    // takes over.
    controller()->selectPath(photo('a'), true);
    controller()->selectPath(photo('e'), true);
    strip.model()->replacePhotos({{photo('a'), {}}, {photo('d'), {}}});
    EXPECT_EQ(selection(), QStringLiteral("Ad"));
    EXPECT_EQ(currentSignals.last(), photo('a'));
}

// Only what the user does with the pointer and the arrow keys is a pick;
// selections made by code, and gestures that leave another photo in hand,
// are not.
TEST_F(FilmstripFixture, OnlyTheUsersPicksAreReported)
{
    VemoGraphicsView *view = strip.view();
    view->resize(1200, view->maximumHeight());
    view->show();
    QStringList picks;
    QObject::connect(controller(), &VemoFilmstripController::itemPicked,
                     [&](const QString &path) { picks.append(QFileInfo(path).baseName()); });

    struct Step {
        const char *name;
        std::function<void()> act;
        const char *picked; // empty: no pick
    };
    const Step steps[] = {
        {"selection by code", [&] { strip.selectPhoto(photo('a')); }, ""},
        {"next item by code", [&] { controller()->handleRightArrowKeyDown(); }, ""},
        {"press on a cell", [&] { click(view, controller()->itemForRow(2)); }, "c"},
        {"press on the photo in hand", [&] { click(view, controller()->itemForRow(2)); }, ""},
        {"Ctrl adds a photo", [&] { click(view, controller()->itemForRow(4), Qt::ControlModifier); }, "e"},
        {"Ctrl takes it out again", [&] { click(view, controller()->itemForRow(4), Qt::ControlModifier); }, ""},
        {"Shift extends from the photo in hand", [&] { click(view, controller()->itemForRow(0), Qt::ShiftModifier); },
         ""},
        {"right arrow", [&] { pressKey(view, Qt::Key_Right); }, "d"},
        {"End", [&] { pressKey(view, Qt::Key_End); }, "e"},
        {"right arrow at the end", [&] { pressKey(view, Qt::Key_Right); }, ""},
        {"select all", [&] { pressKey(view, Qt::Key_A, Qt::ControlModifier); }, ""},
        {"right click on a cell", [&] { click(view, controller()->itemForRow(1), Qt::NoModifier, Qt::RightButton); },
         ""},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        picks.clear();
        step.act();
        EXPECT_EQ(picks, *step.picked ? QStringList{QLatin1String(step.picked)} : QStringList());
    }
    // A right click on a photo outside the selection makes it the photo in
    // hand.
    strip.selectPhoto(photo('a'));
    picks.clear();
    click(view, controller()->itemForRow(3), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(picks, QStringList{QStringLiteral("d")});
}

TEST(VemoFilmstripController, SelectsAndReportsByKey)
{
    VemoFilmstrip strip;
    strip.model()->setMakePhotobuilderFunc(&flatThumbnail);
    ASSERT_EQ(strip.initDefaultController(), 0);
    VemoFilmstripModel *model = strip.model();
    model->addPhoto(QStringLiteral("/p/a.jpg"), photoKey("k:a"));
    model->addPhoto(QStringLiteral("/p/b.jpg"), photoKey("k:b"));
    model->addPhoto(QStringLiteral("/p/c.jpg"), photoKey("k:c"));
    model->addPhoto(QStringLiteral("/p/plain.jpg"));
    VemoFilmstripController *controller = strip.controller();
    using Keys = std::vector<ZNExploreKey>;

    EXPECT_TRUE(controller->clearAndSetBrowserSelection({{photoKey("k:c"), kZNSelectionStateSelected},
                                                         {photoKey("k:a"), kZNSelectionStatePrimary},
                                                         {photoKey("k:unknown"), kZNSelectionStateSelected}}));
    EXPECT_EQ(controller->currentPath(), QStringLiteral("/p/a.jpg"));
    EXPECT_EQ(controller->selectionKeys(), (Keys{photoKey("k:c"), photoKey("k:a")}));
    EXPECT_EQ(controller->sortedSelectionKeys(), (Keys{photoKey("k:a"), photoKey("k:c")}));
    EXPECT_EQ(controller->mostSelectedKey(), photoKey("k:a"));
    EXPECT_EQ(controller->itemForKey(photoKey("k:b"))->key(), photoKey("k:b"));

    // A photo without a key is selected like any other but has no key to
    // report.
    controller->selectPath(QStringLiteral("/p/plain.jpg"), true);
    EXPECT_EQ(controller->selectedCount(), 3);
    ZNExploreKey most;
    Keys keys;
    controller->selectionKeys(most, keys);
    EXPECT_FALSE(most.isValid());
    EXPECT_EQ(keys, (Keys{photoKey("k:c"), photoKey("k:a")}));

    EXPECT_TRUE(controller->selectBrowseItem(photoKey("k:b")));
    EXPECT_EQ(controller->selectedPaths(), QStringList{QStringLiteral("/p/b.jpg")});
    EXPECT_FALSE(controller->selectBrowseItem(photoKey("k:unknown")));
    EXPECT_EQ(controller->sortedKeys(), (Keys{photoKey("k:a"), photoKey("k:b"), photoKey("k:c")}));
}

namespace {

} // namespace

// The rotate arrows of a cell turn its photo through the cell's edit
// handler; the press is no selection. A cell without a handler, or without
// a key, has no arrows to press.
TEST(VemoFilmstripItem, RotateArrowsTurnThePhotoThroughTheHandler)
{
    VemoFilmstrip strip;
    strip.model()->setMakePhotobuilderFunc(&flatThumbnail);
    ASSERT_EQ(strip.initDefaultController(), 0);
    strip.model()->addPhoto(QStringLiteral("/p/a.jpg"), photoKey("k:a"));
    strip.model()->addPhoto(QStringLiteral("/p/b.jpg"));
    VemoFilmstripController *controller = strip.controller();
    VemoGraphicsView *view = strip.view();
    view->resize(800, view->maximumHeight());
    view->show();

    auto *handler = new RecordingEditHandler;
    VemoFilmstripItem *keyed = controller->itemForRow(0);
    VemoFilmstripItem *plain = controller->itemForRow(1);
    EXPECT_TRUE(keyed->rotateControlRect(true).isEmpty());
    keyed->setEditHandler(handler);
    plain->setEditHandler(handler);
    EXPECT_EQ(handler->GetRefCount(), 3);

    auto pressAt = [&](VemoFilmstripItem *item, const QPointF &itemPos) {
        const QPoint pos = view->mapFromScene(item->mapToScene(itemPos));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(pos), QPointF(view->viewport()->mapToGlobal(pos)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &press);
    };
    // The arrows show while the pointer is over the cell.
    const QPoint over = view->mapFromScene(keyed->sceneBoundingRect().center());
    QMouseEvent move(QEvent::MouseMove, QPointF(over), QPointF(view->viewport()->mapToGlobal(over)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    EXPECT_TRUE(keyed->isHovered());
    EXPECT_FALSE(plain->isHovered());

    pressAt(keyed, keyed->rotateControlRect(true).center());
    pressAt(keyed, keyed->rotateControlRect(false).center());
    ASSERT_EQ(handler->rotations.size(), 2u);
    EXPECT_EQ(handler->rotations[0].first, std::vector<ZNExploreKey>{photoKey("k:a")});
    EXPECT_TRUE(handler->rotations[0].second);
    EXPECT_FALSE(handler->rotations[1].second);
    EXPECT_TRUE(controller->selectedPaths().isEmpty());

    pressAt(keyed, keyed->thumbnailRect().center());
    EXPECT_EQ(controller->currentPath(), QStringLiteral("/p/a.jpg"));
    pressAt(plain, plain->rotateControlRect(true).center());
    EXPECT_EQ(controller->currentPath(), QStringLiteral("/p/b.jpg"));
    EXPECT_EQ(handler->rotations.size(), 2u);

    // The cells give their references back when they go.
    strip.model()->clear();
    EXPECT_EQ(handler->GetRefCount(), 1);
    handler->Release();
}

// A photo whose thumbnail failed shows the unavailable picture, not the
// empty frame of a photo still loading.
TEST(VemoFilmstripItem, FailedThumbnailShowsTheUnavailablePicture)
{
    VemoFilmstrip strip;
    strip.model()->setExternalThumbnails(true);
    ASSERT_EQ(strip.initDefaultController(), 0);
    strip.model()->addPhoto(QStringLiteral("/p/loading.jpg"), photoKey("k:1"));
    strip.model()->addPhoto(QStringLiteral("/p/broken.jpg"), photoKey("k:2"));
    strip.model()->setThumbnail(1, QImage(), VemoFilmstripModel::kThumbnailFailed);
    VemoGraphicsView *view = strip.view();
    view->resize(800, view->maximumHeight());
    VemoFilmstripController *controller = strip.controller();
    EXPECT_FALSE(controller->itemForRow(0)->thumbnailFailed());
    EXPECT_TRUE(controller->itemForRow(1)->thumbnailFailed());

    const QImage shot = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    auto shownAt = [&](int row) {
        VemoFilmstripItem *item = controller->itemForRow(row);
        const QRect thumb = item->mapRectToScene(item->thumbnailRect()).toRect();
        return shot.copy(QRect(view->mapFromScene(thumb.topLeft()), thumb.size()));
    };
    const QImage unavailable =
        VemoFilmstripItem::unavailableImage(QSize(96, 96)).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shownAt(1), unavailable);
    EXPECT_NE(shownAt(0), unavailable);
}

TEST(VemoBrowserTheme, CellStyleChoosesTheStripsLook)
{
    struct Case {
        int style;
        bool baseCaption;
        bool caption;
    };
    const Case cases[] = {
        {VemoBrowserTheme::kCellStyleCaptioned, false, true},
        {VemoBrowserTheme::kCellStyleCompact, true, false},
        {3, true, true},   // other styles keep the base look's setting
        {3, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        VemoBrowserTheme *theme = VemoBrowserTheme::createDefaultTheme();
        EXPECT_EQ(theme->cellStyle(), VemoBrowserTheme::kCellStyleCaptioned);
        VemoFilmstripTheme base = theme->baseTheme();
        base.showCaption = c.baseCaption;
        base.thumbnailSize = 70;
        theme->setBaseTheme(base);
        theme->setCellStyle(c.style);
        const VemoFilmstripTheme look = theme->filmstripTheme();
        EXPECT_EQ(look.showCaption, c.caption);
        EXPECT_EQ(look.thumbnailSize, 70);
        EXPECT_EQ(look.background, VemoFilmstripTheme::createDefaultTheme().background);
        theme->Release();
    }
}
