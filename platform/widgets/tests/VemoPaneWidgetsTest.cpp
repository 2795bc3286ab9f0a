// The pane containers, combo boxes and small widgets that filter panes are
// built from: the signals callers turn into undo steps, the states kept in
// the preferences, and the container operations pane controllers use.

#include "platform/testing/WaitFor.h"
#include "platform/widgets/IVemoPanePreferences.h"
#include "platform/widgets/IVemoTabbedWidgetPreferences.h"
#include "platform/widgets/VemoCheckBox.h"
#include "platform/widgets/VemoComboBoxBase.h"
#include "platform/widgets/VemoFramePane.h"
#include "platform/widgets/VemoLabeledComboWidget.h"
#include "platform/widgets/VemoMaskToolButton.h"
#include "platform/widgets/VemoMenu.h"
#include "platform/widgets/VemoPane.h"
#include "platform/widgets/VemoPaneControlsWidget.h"
#include "platform/widgets/VemoPaneHeader.h"
#include "platform/widgets/VemoPanes.h"
#include "platform/widgets/VemoSubPane.h"
#include "platform/widgets/VemoSubPanes.h"
#include "platform/widgets/VemoTabbedWidget.h"

#include <QtCore/QMap>
#include <QtCore/QPointer>
#include <QtGui/QEnterEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

namespace {

void sendMouse(QWidget *widget, QEvent::Type type, const QPoint &pos, Qt::MouseButtons buttons = Qt::LeftButton)
{
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void sendKey(QWidget *widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

class FakePanePreferences : public IVemoPanePreferences
{
public:
    bool isPaneUserHidden(const QString &paneName) const override { return hidden.value(paneName); }
    void setPaneUserHidden(const QString &paneName, bool isHidden) override { hidden[paneName] = isHidden; }
    void setPaneExpanded(const QString &group, const QString &paneName, bool isExpanded) override
    {
        expanded[group + '/' + paneName] = isExpanded;
    }
    bool paneExpanded(const QString &group, const QString &paneName, bool &out) const override
    {
        const auto it = expanded.constFind(group + '/' + paneName);
        if (it == expanded.constEnd())
            return false;
        out = *it;
        return true;
    }
    QMap<QString, bool> hidden;
    QMap<QString, bool> expanded;
};

class FakeTabPreferences : public IVemoTabbedWidgetPreferences
{
public:
    void setSortOrder(const QString &key, const QStringList &order) override { lists[key + "/SortOrder"] = order; }
    bool sortOrder(const QString &key, QStringList &order) const override { return read(key + "/SortOrder", order); }
    void setSelectionOrder(const QString &key, const QStringList &order) override
    {
        lists[key + "/SelectionOrder"] = order;
    }
    bool selectionOrder(const QString &key, QStringList &order) const override
    {
        return read(key + "/SelectionOrder", order);
    }
    void setUserHidden(const QString &key, const QStringList &tabs) override { lists[key + "/UserHidden"] = tabs; }
    bool userHidden(const QString &key, QStringList &tabs) const override { return read(key + "/UserHidden", tabs); }

    QMap<QString, QStringList> lists;

private:
    bool read(const QString &key, QStringList &out) const
    {
        if (!lists.contains(key))
            return false;
        out = lists[key];
        return true;
    }
};

// ---- Combo boxes ----

// Records the combo signals a pane listens to, in order.
struct ComboLog
{
    QStringList events;
    template<typename Combo>
    void watch(Combo *combo)
    {
        QObject::connect(combo, &Combo::highlighted, [this](int i) { events << QStringLiteral("highlighted %1").arg(i); });
        QObject::connect(combo, &Combo::activated, [this](int i) { events << QStringLiteral("activated %1").arg(i); });
        QObject::connect(combo, &Combo::hidingPopup, [this] { events << QStringLiteral("hidingPopup"); });
    }
    bool closed() const { return events.contains(QStringLiteral("hidingPopup")); }
};

// Hovers item 2 of the open list, then closes it with a pick (Return) or
// without one (Escape).
void hoverThenClose(VemoComboBoxBase *combo, bool pick)
{
    combo->showPopup();
    ASSERT_TRUE(combo->isPopupVisible());
    QAbstractItemView *view = combo->view();
    ASSERT_TRUE(hdWaitFor([view] { return view->isVisible(); }, 2000));
    const QPoint over = view->visualRect(combo->model()->index(2, 0)).center();
    sendMouse(view->viewport(), QEvent::MouseMove, over, Qt::NoButton);
    sendKey(view, pick ? Qt::Key_Return : Qt::Key_Escape);
}

class ComboPopupTest : public ::testing::TestWithParam<bool>
{
};

// Both the bare combo and the labelled frame report a hover, a pick and the
// close; the close follows the pick, and a close without a pick reports no
// activation, so a pane can tell a hover preview from a choice.
TEST_P(ComboPopupTest, HoverPickAndCloseReachTheListenerInOrder)
{
    const bool labeled = GetParam();
    struct Case
    {
        bool pick;
        QStringList expected;
    };
    // Opening the list highlights the current entry first.
    const Case cases[] = {
        {false, {"highlighted 0", "highlighted 2", "hidingPopup"}},
        {true, {"highlighted 0", "highlighted 2", "activated 2", "hidingPopup"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pick ? "pick" : "no pick");
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        VemoLabeledComboWidget *frame = labeled ? new VemoLabeledComboWidget(QStringLiteral("Mode"), &window) : nullptr;
        VemoComboBoxBase *combo = labeled ? frame->comboBox() : new VemoComboBoxBase(&window);
        layout->addWidget(labeled ? static_cast<QWidget *>(frame) : combo);
        for (const char *item : {"Low", "Medium", "High", "Extreme"})
            combo->addItem(QString::fromLatin1(item));
        ComboLog log;
        if (labeled)
            log.watch(frame);
        else
            log.watch(combo);
        window.show();

        hoverThenClose(combo, c.pick);
        ASSERT_TRUE(hdWaitFor([&log] { return log.closed(); }, 2000)) << log.events.join(", ").toStdString();
        EXPECT_EQ(log.events, c.expected);
        EXPECT_EQ(combo->currentIndex(), c.pick ? 2 : 0);
        EXPECT_FALSE(combo->isPopupVisible());
    }
}

INSTANTIATE_TEST_SUITE_P(PlainAndLabeled, ComboPopupTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Labeled" : "Plain"; });

TEST(VemoLabeledComboWidgetTest, IsAFrameHoldingOneComboBox)
{
    VemoLabeledComboWidget widget(QStringLiteral("Theme"));
    widget.addItem(QStringLiteral("Dark"), QStringLiteral("dark"));
    widget.addItem(QStringLiteral("Light"), QStringLiteral("light"));

    // Code that binds controls looks for the combo below the widget; the
    // widget itself must not pass for one.
    QObject *asObject = &widget;
    EXPECT_EQ(qobject_cast<QComboBox *>(asObject), nullptr);
    EXPECT_NE(qobject_cast<QFrame *>(asObject), nullptr);
    const QList<VemoComboBoxBase *> combos = widget.findChildren<VemoComboBoxBase *>();
    ASSERT_EQ(combos.size(), 1);
    EXPECT_EQ(combos.first(), widget.comboBox());
    EXPECT_EQ(widget.labelText(), QStringLiteral("Theme"));
    EXPECT_EQ(widget.property("maxVisibleItems").toInt(), widget.comboBox()->maxVisibleItems());

    int changes = 0;
    QObject::connect(&widget, &VemoLabeledComboWidget::currentIndexChanged, [&changes] { ++changes; });
    widget.setCurrentIndexAndBlockSignals(1);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(widget.currentData().toString(), QStringLiteral("light"));
    widget.setCurrentIndex(0);
    EXPECT_EQ(changes, 1);
}

// ---- Sub-panes ----

TEST(VemoSubPaneTest, HeaderFoldsTheBodyAndReportsEachChangeOnce)
{
    VemoSubPane pane(QStringLiteral("Detail"));
    pane.setControls(new QLabel(QStringLiteral("controls")));
    pane.show();
    QList<bool> expanded;
    QObject::connect(&pane, &VemoSubPane::paneExpandedChanged, [&expanded](bool e) { expanded << e; });

    pane.headerButton()->click();
    EXPECT_FALSE(pane.isPaneExpanded());
    EXPECT_TRUE(pane.body()->isHidden());
    pane.setPaneExpanded(false); // no change, no report
    pane.headerButton()->click();
    EXPECT_TRUE(pane.body()->isVisible());
    EXPECT_EQ(expanded, (QList<bool>{false, true}));

    // Without a title there is no header to unfold it again, so the body
    // stays.
    VemoSubPane untitled;
    untitled.setControls(new QLabel);
    untitled.setPaneExpanded(false);
    untitled.show();
    EXPECT_TRUE(untitled.body()->isVisible());
}

TEST(VemoSubPaneTest, HeaderSwitchReportsTheUserButNotTheSilentSetter)
{
    VemoSubPane pane(QStringLiteral("Opacity"));
    pane.setHeaderOnOffVisible(true);
    pane.show();
    QList<bool> reported;
    QObject::connect(&pane, &VemoSubPane::headerOnOffCheckedChanged, [&reported](bool on) { reported << on; });
    pane.headerOnOffCheckBox()->click();
    pane.setHeaderOnOffCheckedAndBlockSignals(true);
    EXPECT_TRUE(pane.headerOnOffChecked());
    EXPECT_EQ(reported, QList<bool>{false});
    // The switch takes its own click: the group stays open.
    EXPECT_TRUE(pane.isPaneExpanded());
}

TEST(VemoSubPanesTest, ExpandedStatesAreKeptUnderThePaneNameAndComeBack)
{
    auto *prefs = new FakePanePreferences;
    const auto build = [](VemoSubPanes &panes) {
        auto *layout = new QVBoxLayout(&panes);
        for (const char *name : {"tonePane", "colorPane"}) {
            auto *sub = new VemoSubPane(QString::fromLatin1(name), &panes);
            sub->setObjectName(QString::fromLatin1(name));
            layout->addWidget(sub);
        }
    };
    {
        VemoSubPanes panes;
        panes.setObjectName(QStringLiteral("ZNCoreStackPaneDetail"));
        build(panes);
        panes.setPreferences(prefs);
        panes.show();
        auto *color = panes.findChild<VemoSubPane *>(QStringLiteral("colorPane"));
        ASSERT_EQ(panes.subPanes().size(), 2);
        color->headerButton()->click();
        EXPECT_EQ(prefs->expanded.value(QStringLiteral("ZNCoreStackPaneDetail/colorPane"), true), false);
        EXPECT_FALSE(prefs->expanded.contains(QStringLiteral("ZNCoreStackPaneDetail/tonePane")));
    }
    for (bool prefsFirst : {true, false}) {
        SCOPED_TRACE(prefsFirst ? "preferences first" : "groups first");
        VemoSubPanes panes;
        panes.setObjectName(QStringLiteral("ZNCoreStackPaneDetail"));
        if (prefsFirst)
            panes.setPreferences(prefs);
        build(panes);
        if (!prefsFirst)
            panes.setPreferences(prefs);
        panes.show();
        EXPECT_TRUE(panes.findChild<VemoSubPane *>(QStringLiteral("tonePane"))->isPaneExpanded());
        EXPECT_FALSE(panes.findChild<VemoSubPane *>(QStringLiteral("colorPane"))->isPaneExpanded());
    }
    // Another preference-pane name keeps its own states.
    VemoSubPanes other;
    other.setPreferencePaneName(QStringLiteral("ZNCoreStackPane/Masking"));
    build(other);
    other.setPreferences(prefs);
    other.show();
    EXPECT_TRUE(other.findChild<VemoSubPane *>(QStringLiteral("colorPane"))->isPaneExpanded());
    prefs->Release();
}

// ---- Frame pane ----

TEST(VemoFramePaneTest, TargetAndContainsTargetLookDifferentFromEachOtherAndFromNone)
{
    VemoFramePane pane;
    pane.resize(80, 40);
    QList<QColor> edges;
    for (int state : {VemoFramePane::SelectionNone, VemoFramePane::SelectionContainsTarget,
                      VemoFramePane::SelectionTarget}) {
        pane.setPaneSelectionState(state);
        edges << pane.grab().toImage().pixelColor(40, 0);
    }
    EXPECT_NE(edges[0], edges[1]);
    EXPECT_NE(edges[0], edges[2]);
    EXPECT_NE(edges[1], edges[2]);
    // Hidden marks keep the state but draw none.
    pane.setPaneSelectionVisible(false);
    EXPECT_EQ(pane.grab().toImage().pixelColor(40, 0), edges[0]);
    EXPECT_EQ(pane.paneSelectionState(), int(VemoFramePane::SelectionTarget));
}

// ---- Pane controls and container panes ----

class TestControls : public VemoPaneControlsWidget
{
public:
    explicit TestControls(const QString &name)
    {
        setObjectName(name);
        setHeaderName(name);
        new QVBoxLayout(this);
        layout()->addWidget(new QLabel(name));
    }
    QList<bool> onOffCalls;
    QStringList renames;
    int removals = 0;
    QList<VemoPanes *> additions;

protected:
    void onOnOffChanged(bool on) override { onOffCalls << on; }
    void onHeaderNameChanged(const QString &name) override
    {
        renames << name;
        VemoPaneControlsWidget::onHeaderNameChanged(name);
    }
    void didAddToContainer(VemoPanes *container) override { additions << container; }
    void willRemoveFromContainer() override { ++removals; }
};

TEST(VemoPaneControlsWidgetTest, OnOffSwitchReportsUserChangesOnly)
{
    VemoPanes panes;
    auto *controls = new TestControls(QStringLiteral("Glow"));
    controls->setOnOffVisible(true);
    VemoPane *pane = panes.addControlsWidget(controls);
    panes.show();
    ASSERT_EQ(pane->header(), controls->header());
    QList<bool> signalled;
    QObject::connect(controls, &VemoPaneControlsWidget::onOffChanged, [&signalled](bool on) { signalled << on; });

    pane->header()->onOffCheckbox()->click();
    EXPECT_FALSE(controls->isOnOffChecked());
    controls->setOnOffCheckedAndBlockSignals(true);
    EXPECT_TRUE(controls->isOnOffChecked());
    {
        // A pane refreshed with its signals blocked hears nothing from its
        // switch either.
        const QSignalBlocker blocker(controls);
        controls->setOnOffChecked(false);
    }
    controls->setOnOffChecked(true);
    EXPECT_EQ(signalled, (QList<bool>{false, true}));
    EXPECT_EQ(controls->onOffCalls, (QList<bool>{false, true}));
    // The header stays in place.
    EXPECT_TRUE(pane->isExpanded());
}

TEST(VemoPaneControlsWidgetTest, RenameCommitsOnReturnOnlyWhenEditableAndChanged)
{
    struct Case
    {
        const char *name;
        bool editable;
        const char *typed;
        int key;
        QStringList renames;
        const char *shown;
    };
    const Case cases[] = {
        {"commit", true, "My Glow", Qt::Key_Return, {"My Glow"}, "My Glow"},
        {"escape", true, "My Glow", Qt::Key_Escape, {}, "Glow"},
        {"unchanged", true, "Glow", Qt::Key_Return, {}, "Glow"},
        {"blank", true, "   ", Qt::Key_Return, {}, "Glow"},
        {"not editable", false, "My Glow", Qt::Key_Return, {}, "Glow"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VemoPanes panes;
        auto *controls = new TestControls(QStringLiteral("Glow"));
        controls->setHeaderNameEditable(c.editable);
        VemoPane *pane = panes.addControlsWidget(controls);
        panes.resize(300, 200);
        panes.show();
        QStringList signalled;
        QObject::connect(controls, &VemoPaneControlsWidget::headerNameChanged,
                         [&signalled](const QString &n) { signalled << n; });

        VemoPaneHeader *header = pane->header();
        QMouseEvent doubleClick(QEvent::MouseButtonDblClick, header->rect().center(),
                                header->mapToGlobal(header->rect().center()), Qt::LeftButton, Qt::LeftButton,
                                Qt::NoModifier);
        QApplication::sendEvent(header, &doubleClick);
        auto *editor = header->findChild<QLineEdit *>(QStringLiteral("headerNameEditor"));
        ASSERT_EQ(editor != nullptr, c.editable);
        if (editor) {
            editor->setText(QString::fromLatin1(c.typed));
            sendKey(editor, c.key);
        }
        EXPECT_EQ(controls->renames, c.renames);
        EXPECT_EQ(signalled, c.renames);
        EXPECT_EQ(controls->headerName(), QString::fromLatin1(c.shown));
        EXPECT_FALSE(header->isEditingName());
    }
}

TEST(VemoPaneControlsWidgetTest, ExpandedStateAndHeightFollowTheContainerPane)
{
    VemoPanes panes;
    auto *controls = new TestControls(QStringLiteral("Detail"));
    VemoPane *pane = panes.addControlsWidget(controls);
    panes.show();
    QList<bool> expanded;
    QObject::connect(controls, &VemoPaneControlsWidget::expandedChanged, [&expanded](bool e) { expanded << e; });

    pane->header()->click();
    EXPECT_TRUE(controls->isHidden());
    controls->setExpanded(true);
    EXPECT_TRUE(pane->isExpanded());
    EXPECT_TRUE(controls->isVisible());
    EXPECT_EQ(expanded, (QList<bool>{false, true}));

    EXPECT_EQ(controls->baseHeight(), -1);
    controls->setFixedHeight(100);
    controls->setBaseHeight(100);
    controls->autoResizeHeightIncrement(24);
    EXPECT_EQ(controls->baseHeight(), 124);
    EXPECT_EQ(controls->height(), 124);
}

TEST(VemoPaneControlsWidgetTest, DeletingTheBodyLeavesThePaneItsOwnHeader)
{
    // The editor rebuilds its sub-views on a photo switch and deletes the
    // old controls widgets while their panes may still be asked for a name.
    VemoPane pane;
    auto *controls = new TestControls(QStringLiteral("Detail"));
    pane.setBody(controls);
    ASSERT_NE(pane.header(), nullptr);
    delete controls;
    ASSERT_NE(pane.header(), nullptr);
    EXPECT_EQ(pane.body(), nullptr);
    pane.setHeaderName(QStringLiteral("Empty"));
    EXPECT_EQ(pane.headerName(), QStringLiteral("Empty"));
    pane.setExpanded(false);
    EXPECT_FALSE(pane.isExpanded());
    // A later body still lends its header.
    auto *next = new TestControls(QStringLiteral("Next"));
    pane.setBody(next);
    EXPECT_EQ(pane.headerName(), QStringLiteral("Next"));
}

TEST(VemoPanesTest, AControlsWidgetDeletedByItsOwnerTakesItsPaneAlong)
{
    // No empty pane may stay in the column, and the other panes keep their
    // order.
    VemoPanes panes;
    auto *first = new TestControls(QStringLiteral("a"));
    auto *second = new TestControls(QStringLiteral("b"));
    panes.addControlsWidget(first);
    QPointer<VemoPane> gone = panes.addControlsWidget(second);
    panes.addControlsWidget(new TestControls(QStringLiteral("c")));
    panes.show();
    delete second;
    ASSERT_EQ(panes.paneCount(), 2);
    EXPECT_EQ(panes.paneAt(0)->headerName() + panes.paneAt(1)->headerName(), QStringLiteral("ac"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    panes.removeControlsWidget(first);   // the ordinary removal still works
    EXPECT_EQ(panes.paneCount(), 1);
}

// Three panes a, b, c in one column.
struct Column
{
    VemoPanes panes;
    QList<TestControls *> controls;
    QList<VemoPane *> frames;
    Column()
    {
        panes.resize(300, 600);
        for (const char *name : {"a", "b", "c"}) {
            controls << new TestControls(QString::fromLatin1(name));
            frames << panes.addControlsWidget(controls.last());
        }
        panes.show();
    }
    QString order() const
    {
        QString result;
        for (int i = 0; i < panes.paneCount(); ++i)
            result += panes.paneAt(i)->headerName();
        return result;
    }
};

TEST(VemoPanesTest, InsertMoveAndRemoveKeepTheColumnOrder)
{
    // movePane counts the index as the gap before the move.
    struct Case
    {
        int from;
        int gap;
        const char *expected;
    };
    const Case moves[] = {
        {0, 2, "bac"}, {0, 3, "bca"}, {2, 0, "cab"}, {1, 1, "abc"}, {1, 2, "abc"}, {0, -1, "bca"}, {1, 9, "acb"},
    };
    for (const Case &m : moves) {
        SCOPED_TRACE(testing::Message() << m.from << " to gap " << m.gap);
        Column column;
        column.panes.movePane(column.frames[m.from], m.gap);
        EXPECT_EQ(column.order(), QString::fromLatin1(m.expected));
    }

    Column column;
    auto *inserted = new VemoPane;
    inserted->setHeaderName(QStringLiteral("x"));
    inserted->setBody(new QLabel);
    EXPECT_EQ(column.panes.insertPane(inserted, 1), 1);
    EXPECT_EQ(column.order(), QStringLiteral("axbc"));
    EXPECT_EQ(column.panes.paneWithID(column.controls[2]->paneID()), column.frames[2]);
    EXPECT_EQ(column.panes.controlsWidgetAtIndex(3), column.controls[2]);
    EXPECT_EQ(column.controls[0]->additions, QList<VemoPanes *>{&column.panes});

    // The controls widget outlives its frame; its owner gets it back.
    TestControls *b = column.controls[1];
    column.panes.setSelectedPane(column.frames[1]);
    column.panes.removeControlsWidget(b);
    EXPECT_EQ(column.order(), QStringLiteral("axc"));
    EXPECT_EQ(b->removals, 1);
    EXPECT_EQ(b->parentWidget(), nullptr);
    EXPECT_EQ(column.panes.selectedPane(), nullptr);
    EXPECT_EQ(b->headerName(), QStringLiteral("b"));
    // It can go into a column again, header and all.
    VemoPane *again = column.panes.addControlsWidget(b);
    EXPECT_EQ(again->header(), b->header());
    EXPECT_EQ(column.order(), QStringLiteral("axcb"));
}

TEST(VemoPanesTest, SelectionAndSoloMode)
{
    Column column;
    QList<VemoPane *> selected;
    QObject::connect(&column.panes, &VemoPanes::selectedPaneChanged, [&selected](VemoPane *p) { selected << p; });

    column.frames[2]->setSelectable(false);
    column.panes.setSelectedPane(column.frames[2]);
    EXPECT_EQ(column.panes.selectedPane(), nullptr);
    // A press on a header asks for selection.
    VemoPaneHeader *header = column.frames[1]->header();
    sendMouse(header, QEvent::MouseButtonPress, QPoint(60, 5));
    sendMouse(header, QEvent::MouseButtonRelease, QPoint(60, 5), Qt::NoButton);
    EXPECT_EQ(column.panes.selectedPane(), column.frames[1]);
    EXPECT_EQ(column.frames[1]->paneSelectionState(), int(VemoFramePane::SelectionTarget));
    column.panes.setSelectedPane(column.frames[0]);
    EXPECT_EQ(column.frames[1]->paneSelectionState(), int(VemoFramePane::SelectionNone));
    EXPECT_EQ(selected, (QList<VemoPane *>{column.frames[1], column.frames[0]}));

    column.panes.setSoloPaneEnabled(true);
    column.frames[0]->setExpanded(false);
    column.frames[1]->setExpanded(false);
    column.frames[2]->setExpanded(true);
    column.frames[0]->setExpanded(true);
    EXPECT_EQ(column.controls[0]->isExpanded(), true);
    EXPECT_EQ(column.controls[1]->isExpanded(), false);
    EXPECT_EQ(column.controls[2]->isExpanded(), false);
}

TEST(VemoPanesTest, DraggingAHeaderReportsTheMoveWithoutMaking)
{
    struct Case
    {
        int from;
        int ontoPane; // the drag ends over the top (gap before) of this pane
        bool moveable;
        QList<std::pair<int, int>> expected;
    };
    const Case cases[] = {
        {0, 2, true, {{0, 2}}},
        {2, 0, true, {{2, 0}}},
        {1, 1, true, {}}, // dropped on itself
        {0, 1, true, {}}, // the gap right after it: no change
        {0, 2, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " onto " << c.ontoPane << (c.moveable ? "" : " fixed"));
        Column column;
        for (VemoPane *frame : column.frames)
            frame->setMoveable(c.moveable);
        QApplication::processEvents();
        QList<std::pair<int, int>> moved;
        QObject::connect(column.frames[c.from], &VemoPane::paneMoved,
                         [&moved](int from, int to) { moved.append({from, to}); });
        VemoPaneHeader *header = column.frames[c.from]->header();
        const QPoint start(60, 5);
        sendMouse(header, QEvent::MouseButtonPress, start);
        const QPoint target = header->mapFrom(&column.panes, column.frames[c.ontoPane]->geometry().topLeft() + QPoint(60, 2));
        sendMouse(header, QEvent::MouseMove, start + QPoint(0, 20));
        sendMouse(header, QEvent::MouseMove, target);
        sendMouse(header, QEvent::MouseButtonRelease, target, Qt::NoButton);
        EXPECT_EQ(moved, c.expected);
        EXPECT_EQ(column.order(), QStringLiteral("abc"));
        // A drag does not fold the pane.
        EXPECT_TRUE(column.frames[c.from]->isExpanded() || !c.moveable);
    }
}

TEST(VemoPanesTest, CollapseIsKeptUnderTheControlsObjectName)
{
    auto *prefs = new FakePanePreferences;
    {
        Column column;
        column.panes.setObjectName(QStringLiteral("mFilterPanes"));
        column.panes.setPreferences(prefs);
        column.frames[1]->header()->click();
        EXPECT_EQ(prefs->expanded.value(QStringLiteral("mFilterPanes/b"), true), false);
        column.controls[2]->toggleUserHidden();
        EXPECT_TRUE(prefs->hidden.value(QStringLiteral("c")));
        EXPECT_TRUE(column.frames[2]->isHidden());
    }
    VemoPanes panes;
    panes.setObjectName(QStringLiteral("mFilterPanes"));
    panes.setPreferences(prefs);
    auto *b = new TestControls(QStringLiteral("b"));
    auto *c = new TestControls(QStringLiteral("c"));
    panes.addControlsWidget(b);
    panes.addControlsWidget(c);
    EXPECT_FALSE(b->isExpanded());
    EXPECT_TRUE(c->userHidden());
    prefs->Release();
}

// ---- Tabbed widget ----

void clickTab(VemoTabbedWidget &tabs, int index)
{
    QTabBar *bar = tabs.tabBar();
    const QPoint at = bar->tabRect(index).center();
    sendMouse(bar, QEvent::MouseButtonPress, at);
    sendMouse(bar, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

TEST(VemoTabbedWidgetTest, SelectingAndFoldingReportOnce)
{
    struct Case
    {
        int mode;
        QList<int> clicks;
        QList<bool> collapses;
        QStringList selections;
    };
    const Case cases[] = {
        // Clicking the selected tab again folds, again unfolds.
        {VemoTabbedWidget::CollapseAlways, {0, 0}, {true, false}, {}},
        // Another tab unfolds and selects.
        {VemoTabbedWidget::CollapseAlways, {0, 1}, {true, false}, {"maskingTab"}},
        {VemoTabbedWidget::CollapseNever, {0, 0, 1}, {}, {"maskingTab"}},
        // By tab: only the collapsible one folds.
        {VemoTabbedWidget::CollapseByTab, {0, 1, 1}, {true, false}, {"maskingTab"}},
        {VemoTabbedWidget::CollapseByTab, {1, 1}, {}, {"maskingTab"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        VemoTabbedWidget tabs;
        tabs.setCollapseMode(c.mode);
        tabs.addTab(QStringLiteral("adjustmentsTab"), QStringLiteral("Adjustments"), new QLabel, true, {}, true);
        tabs.addTab(QStringLiteral("maskingTab"), QStringLiteral("Masking"), new QLabel, false, {}, false);
        tabs.show();
        QList<bool> collapses;
        QStringList selections;
        QObject::connect(&tabs, &VemoTabbedWidget::tabCollapseDidChange, [&collapses](bool c) { collapses << c; });
        QObject::connect(&tabs, &VemoTabbedWidget::tabSelected, [&selections](const QString &k) { selections << k; });
        for (int index : c.clicks)
            clickTab(tabs, index);
        EXPECT_EQ(collapses, c.collapses);
        EXPECT_EQ(selections, c.selections);
        EXPECT_EQ(tabs.isCollapsed(), !c.collapses.isEmpty() && c.collapses.last());
    }
}

TEST(VemoTabbedWidgetTest, FirstTabAndKeptStates)
{
    auto prefs = std::make_unique<FakeTabPreferences>();
    {
        VemoTabbedWidget tabs;
        tabs.setObjectName(QStringLiteral("blendingAndMaskingOptionsTabWidget"));
        tabs.setPreferences(prefs.get());
        tabs.addTab(QStringLiteral("adjustmentsTab"), QStringLiteral("Adjustments"), new QLabel, false, {}, true);
        tabs.addTab(QStringLiteral("maskingTab"), QStringLiteral("Masking"), new QLabel, true, {}, true);
        tabs.addTab(QStringLiteral("blendingTab"), QStringLiteral("Blending"), new QLabel, false, {}, true);
        // The primary tab comes first, without a report.
        EXPECT_EQ(tabs.getSelectedTabName(), QStringLiteral("maskingTab"));
        QStringList selections;
        QObject::connect(&tabs, &VemoTabbedWidget::tabSelected, [&selections](const QString &k) { selections << k; });
        tabs.selectTab(QStringLiteral("blendingTab"));
        tabs.selectTab(QStringLiteral("blendingTab"));
        EXPECT_EQ(selections, QStringList{"blendingTab"});
        tabs.setTabUserHidden(QStringLiteral("adjustmentsTab"), true);
    }
    const QString key = QStringLiteral("blendingAndMaskingOptionsTabWidget");
    EXPECT_EQ(prefs->lists.value(key + "/SelectionOrder").value(0), QStringLiteral("blendingTab"));
    EXPECT_EQ(prefs->lists.value(key + "/UserHidden"), QStringList{"adjustmentsTab"});

    VemoTabbedWidget again;
    again.setObjectName(key);
    again.setPreferences(prefs.get());
    again.addTab(QStringLiteral("adjustmentsTab"), QStringLiteral("Adjustments"), new QLabel, false, {}, true);
    again.addTab(QStringLiteral("maskingTab"), QStringLiteral("Masking"), new QLabel, true, {}, true);
    again.addTab(QStringLiteral("blendingTab"), QStringLiteral("Blending"), new QLabel, false, {}, true);
    EXPECT_EQ(again.getSelectedTabName(), QStringLiteral("blendingTab"));
    EXPECT_FALSE(again.isTabVisible(QStringLiteral("adjustmentsTab")));
    EXPECT_TRUE(again.isTabUserHidden(QStringLiteral("adjustmentsTab")));
}

// ---- Mask button ----

TEST(VemoMaskToolButtonTest, EnterDelayedEnterAndLeave)
{
    struct Case
    {
        const char *name;
        int restMs; // time on the button before leaving
        QStringList expected;
    };
    const Case cases[] = {
        {"rests", 200, {"enter", "delayed", "leave"}},
        {"passes over", 0, {"enter", "leave"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VemoMaskToolButton button;
        // Not shown, so that only the events sent here reach it.
        button.setEnterDelay(60);
        QStringList events;
        QObject::connect(&button, &VemoMaskToolButton::mouseEnter, [&events] { events << "enter"; });
        QObject::connect(&button, &VemoMaskToolButton::mouseEnterDelayed, [&events] { events << "delayed"; });
        QObject::connect(&button, &VemoMaskToolButton::mouseLeave, [&events] { events << "leave"; });

        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), button.mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(&button, &enter);
        EXPECT_EQ(events, QStringList{"enter"});
        if (c.restMs > 0)
            EXPECT_TRUE(hdWaitFor([&events] { return events.size() == 2; }, c.restMs * 10));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&button, &leave);
        // A delayed report must not come after the leave.
        hdWaitFor([] { return false; }, 120);
        EXPECT_EQ(events, c.expected);
    }
}

TEST(VemoMaskToolButtonTest, ResetIconDropsTheThumbnail)
{
    VemoMaskToolButton button;
    EXPECT_TRUE(button.showsPlainIcon());
    QPixmap thumbnail(26, 18);
    thumbnail.fill(Qt::red);
    button.setThumbnailIcon(QIcon(thumbnail));
    EXPECT_FALSE(button.showsPlainIcon());
    button.resetIcon();
    EXPECT_TRUE(button.showsPlainIcon());
    EXPECT_FALSE(button.icon().isNull());
}

// ---- Menu ----

TEST(VemoMenuTest, SubMenuEntryIsACommandOnlyWhenSwitchedOn)
{
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "on" : "off");
        VemoMenu menu;
        menu.setSubMenuTriggerEnabled(enabled);
        auto *sub = new VemoMenu(QStringLiteral("Brush"), &menu);
        sub->addAction(QStringLiteral("Add"));
        menu.addMenu(sub);
        int triggered = 0;
        QObject::connect(sub->menuAction(), &QAction::triggered, [&triggered] { ++triggered; });
        menu.popup(QPoint(100, 100));
        ASSERT_TRUE(hdWaitFor([&menu] { return menu.isVisible(); }, 2000));
        const QPoint at = menu.actionGeometry(sub->menuAction()).center();
        sendMouse(&menu, QEvent::MouseButtonRelease, at, Qt::NoButton);
        EXPECT_EQ(triggered, enabled ? 1 : 0);
        EXPECT_EQ(menu.isVisible(), !enabled);
        menu.close();
    }
}

} // namespace
