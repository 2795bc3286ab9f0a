#include "browse/controller/IBRController.h"
#include "browse/metadata/BRCommvoVuvevidoController.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QAction>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

namespace {

class FakeRatingWidget : public QWidget
{
    Q_OBJECT
public:
    int shown = -1;
public slots:
    void setRating(int rating) { shown = rating; }
signals:
    void ratingChanged(int rating);
};

class FakeLikeWidget : public QWidget
{
    Q_OBJECT
public:
    int shown = -1;
public slots:
    void setLikeDislikeState(int state) { shown = state; }
signals:
    void likeDislikeStateChanged(int state);
};

struct FakeController : IBRController {
    std::vector<ZNExploreKey> selection;
    std::vector<int> ratingEdits;
    std::vector<int> likeEdits;
    std::vector<QString> labelEdits;
    FakeRatingWidget rating;
    FakeLikeWidget like;

    bool gridContainsKey(const ZNExploreKey &) override { return false; }
    bool isInNestedFolderOfView(const ZNExploreKey &) override { return false; }
    void selectItem(const ZNExploreKey &) override {}
    ZNExploreKey mostSelectedKey() override { return ZNExploreKey(); }
    std::vector<ZNExploreKey> targetKeys(int, int) override { return selection; }
    int readCachedPreview(const ZNExploreKey &, int, int, const QString &, QImage *&) override { return 0; }
    void setRating(const std::vector<ZNExploreKey> &, int value) override { ratingEdits.push_back(value); }
    void setLikeDislikeState(const std::vector<ZNExploreKey> &, int state) override { likeEdits.push_back(state); }
    bool setColorLabel(const std::vector<ZNExploreKey> &, const QString &label) override
    {
        labelEdits.push_back(label);
        return true;
    }
    QWidget *ratingWidget() const override { return const_cast<FakeRatingWidget *>(&rating); }
    QWidget *likeDislikeWidget() const override { return const_cast<FakeLikeWidget *>(&like); }
    QWidget *colorLabelButton() const override { return nullptr; }
};

ZNExploreKey key(const char *value)
{
    return ZNExploreKey(QByteArray(value));
}

} // namespace

// The main window connects the controls on every switch to a view that
// uses them; a control connected twice would edit the photos twice.
TEST(BRCommvoVuvevidoController, EachControlActsOnceHoweverOftenConnected)
{
    FakeController browse;
    browse.selection = {key("photo-1"), key("photo-2")};
    BRCommvoVuvevidoController controller(&browse);

    controller.ensureConnected();
    controller.disconnectWidgets();
    controller.ensureConnected();
    controller.ensureConnected();
    emit browse.rating.ratingChanged(4);
    emit browse.like.likeDislikeStateChanged(2);
    EXPECT_EQ(browse.ratingEdits, std::vector<int>{4});
    EXPECT_EQ(browse.likeEdits, std::vector<int>{2});

    controller.disconnectWidgets();
    emit browse.rating.ratingChanged(5);
    EXPECT_EQ(browse.ratingEdits.size(), 1u);
}

TEST(BRCommvoVuvevidoController, NothingSelectedEditsNothing)
{
    FakeController browse;
    BRCommvoVuvevidoController controller(&browse);
    controller.ensureConnected();
    emit browse.rating.ratingChanged(3);
    emit browse.like.likeDislikeStateChanged(1);
    EXPECT_TRUE(browse.ratingEdits.empty());
    EXPECT_TRUE(browse.likeEdits.empty());
}

TEST(BRCommvoVuvevidoController, ColorMenuEntryCarriesItsLabel)
{
    FakeController browse;
    browse.selection = {key("photo-1")};
    BRCommvoVuvevidoController controller(&browse);
    QAction none(QStringLiteral("None"));
    none.setProperty("label", QStringLiteral("None"));
    QObject::connect(&none, &QAction::triggered, &controller, &BRCommvoVuvevidoController::onColorWidgetChanged);
    none.trigger();
    EXPECT_EQ(browse.labelEdits, std::vector<QString>{QStringLiteral("None")});
}

// A photo record's like flag is shown as the control's own state; the
// update may come from a worker thread and lands on the GUI thread.
TEST(BRCommvoVuvevidoController, MetadataUpdateReachesTheControls)
{
    struct Case {
        int flag;
        int shown;
    } cases[] = {{0, 0}, {2, 1}, {4, 2}, {7, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(BRCommvoVuvevidoController::likeStateIndex(c.flag), c.shown) << c.flag;

    FakeController browse;
    BRCommvoVuvevidoController controller(&browse);
    emit controller.updateMetadataGUISignal(3, 4, QString());
    EXPECT_EQ(browse.rating.shown, -1); // queued
    QCoreApplication::processEvents();
    EXPECT_EQ(browse.rating.shown, 3);
    EXPECT_EQ(browse.like.shown, 2);
}

#include "BRCommvoVuvevidoControllerTest.moc"
