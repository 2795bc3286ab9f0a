// The main window's filmstrip wrapper, the standalone-edit strip controller
// that the start module hands out, and the browse view's photo iterator.

#include "app/startmodule/BLCtrlr.h"
#include "app/startmodule/ZNStandaloneEditFilmstripController.h"
#include "app/tests/ELTestArgv.h"
#include "app/widgets/ELFilmstrip.h"
#include "app/widgets/ELFilmstripIterator.h"
#include "platform/qtcore/services/explore/ZNExploreCatalog.h"
#include "platform/qtcore/services/types/ZNExploreItemType.h"
#include "platform/widgets/VemoFilmstrip.h"
#include "platform/widgets/VemoFilmstripController.h"
#include "platform/widgets/VemoFilmstripItem.h"
#include "platform/widgets/VemoFilmstripModel.h"
#include "platform/widgets/VemoFilmstripTheme.h"
#include "platform/widgets/VemoGraphicsView.h"

#include <QtCore/QFileInfo>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <memory>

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
    EXPECT_EQ(filmstrip->cellStyle(), theme);
    EXPECT_EQ(strip->model()->thumbnailSize(), 72);
    EXPECT_EQ(strip->view()->minimumHeight(), theme.rowHeight());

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
