// The filmstrip: its model (photos and thumbnails made off the GUI thread),
// its controller (selection through calls, clicks and keys, the selection
// policy) and its view (cells drawn with their thumbnails untinted).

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
