// The widgets of the main window's form: how they draw their states, and
// the behaviour callers rely on (preferences, signals, progress handles).

#include "platform/core/ZNProgress.h"
#include "platform/widgets/IVemoPanePreferences.h"
#include "platform/widgets/VemoGroupButtonsWidget.h"
#include "platform/widgets/VemoHSplitter.h"
#include "platform/widgets/VemoOverlayProgressWidget.h"
#include "platform/widgets/VemoPanes.h"
#include "platform/widgets/VemoStackedWidget.h"
#include "platform/widgets/VemoStyleTheme.h"
#include "platform/widgets/VemoToolButton.h"
#include "platform/widgets/VemoVToolbar.h"
#include "platform/widgets/VemoViewModeWidgetWithPopup.h"
#include "platform/widgets/VemoZoomSliderWidget.h"
#include "platform/widgets/ZNWidgetsLoadIcon.h"

#include <QtCore/QMap>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtGui/QHelpEvent>
#include <QtGui/QIcon>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolTip>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

bool near(const QColor &a, const QColor &b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

QColor pixelAt(QWidget &widget, QPoint point)
{
    return widget.grab().toImage().pixelColor(point);
}

QIcon solidIcon(const QColor &color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// ---- Tool button faces ----

TEST(VemoToolButtonTest, BackgroundStyleDecidesTheHighlightedFace)
{
    const QColor accent = VemoStyleTheme::instance().accentColor();
    struct Case
    {
        int style;
        bool checked;
        bool highlighted;
    } cases[] = {
        {VemoToolButton::BackgroundNormal, true, false},
        {VemoToolButton::BackgroundNormal, false, false},
        {VemoToolButton::BackgroundHighlighted, false, true},
        {VemoToolButton::BackgroundFollowsCheck, true, true},
        {VemoToolButton::BackgroundFollowsCheck, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " checked " << c.checked);
        VemoToolButton button;
        button.setCheckable(true);
        button.setChecked(c.checked);
        button.setBackgroundStyle(c.style);
        button.resize(40, 30);
        EXPECT_EQ(button.isHighlighted(), c.highlighted);
        EXPECT_EQ(near(pixelAt(button, QPoint(4, 15)), accent), c.highlighted);
    }
}

// The icon on a highlighted face: drawn as it is, tinted, or cut out of the
// face so that the background shows through.
TEST(VemoToolButtonTest, IconTintAndPunchOut)
{
    const VemoStyleTheme &theme = VemoStyleTheme::instance();
    const QColor accent = theme.accentColor();
    struct Case
    {
        const char *name;
        int tint;
        bool punchOut;
        QColor centre;
    } cases[] = {
        {"plain", 0, false, QColor(Qt::red)},
        {"tinted", VemoToolButton::TintAll, false, theme.highlightedTextColor()},
        {"tinted only when not checked", VemoToolButton::TintNormal, false, QColor(Qt::red)},
        {"punched out", 0, true, QColor()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VemoToolButton button;
        button.setCheckable(true);
        button.setChecked(true);
        button.setIcon(solidIcon(Qt::red));
        button.setIconSize(QSize(16, 16));
        button.setIconTintingFlags(c.tint);
        button.setIconPunchOut(c.punchOut);
        button.resize(40, 40);
        // Through the hole shows what is behind the button: here, the
        // window background that grabbing a top-level widget paints.
        const QColor centre = c.centre.isValid() ? c.centre : button.palette().color(QPalette::Window);
        EXPECT_TRUE(near(pixelAt(button, QPoint(20, 20)), centre)) << pixelAt(button, QPoint(20, 20)).name().toStdString();
        EXPECT_TRUE(near(pixelAt(button, QPoint(3, 20)), accent));
    }
}

TEST(VemoToolButtonTest, ButtonImageAndMissingIconsAreNeverBlank)
{
    VemoToolButton button;
    button.setButtonImage(71);
    EXPECT_EQ(button.buttonImage(), 71);
    EXPECT_FALSE(button.icon().isNull());

    const QIcon missing = ZNWidgetsLoadIcon(QStringLiteral(":/ZNWidgets/ToolButtons/NoSuchImage.png"));
    ASSERT_FALSE(missing.isNull());
    const QImage drawn = missing.pixmap(24, 24).toImage();
    bool anyInk = false;
    for (int y = 0; y < drawn.height() && !anyInk; ++y)
        for (int x = 0; x < drawn.width() && !anyInk; ++x)
            anyInk = drawn.pixelColor(x, y).alpha() > 0;
    EXPECT_TRUE(anyInk);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("green.png"));
    QImage green(8, 8, QImage::Format_ARGB32);
    green.fill(Qt::green);
    ASSERT_TRUE(green.save(path));
    EXPECT_EQ(ZNWidgetsLoadIcon(path).pixmap(8, 8).toImage().pixelColor(4, 4), QColor(Qt::green));
}

// ---- Large tool tips ----

class LargeToolTipTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        VemoToolButton::setShowLargeToolTipPref(nullptr);
        QToolTip::hideText();
    }
    QString toolTipShownFor(QWidget &widget)
    {
        QToolTip::hideText();
        QHelpEvent event(QEvent::ToolTip, QPoint(5, 5), widget.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&widget, &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
};

TEST_F(LargeToolTipTest, PreferenceIsAskedAtEachTip)
{
    VemoToolButton button;
    button.setToolTip(QStringLiteral("Print"));
    button.setLargeToolTip(QStringLiteral("Print (Shift P) <beta>"), QStringLiteral(":/none.gif"),
                           QStringLiteral("Opens the Print dialog."), QStringLiteral("http://127.0.0.1/help"));
    button.resize(30, 30);
    button.show();

    int asked = 0;
    bool wanted = true;
    VemoToolButton::setShowLargeToolTipPref([&] {
        ++asked;
        return wanted;
    });
    const QString large = toolTipShownFor(button);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(large.contains(QStringLiteral("Print (Shift P) &lt;beta&gt;"))) << large.toStdString();
    EXPECT_TRUE(large.contains(QStringLiteral("Opens the Print dialog.")));
    EXPECT_TRUE(large.contains(QStringLiteral("http://127.0.0.1/help")));
    EXPECT_FALSE(large.contains(QStringLiteral("none.gif"))) << "a missing animation is left out";

    wanted = false;
    EXPECT_EQ(toolTipShownFor(button), QStringLiteral("Print"));
    EXPECT_EQ(asked, 2);

    VemoToolButton::setShowLargeToolTipPref(nullptr);
    EXPECT_FALSE(VemoToolButton::showLargeToolTips());
    EXPECT_EQ(toolTipShownFor(button), QStringLiteral("Print"));
}

// ---- Zoom slider ----

TEST(VemoZoomSliderWidgetTest, ZoomStopShortcutSignalsOnlyRealChanges)
{
    VemoZoomSliderWidget slider;
    QList<ZNCoreViewMode> changes;
    QList<ZNCoreViewMode> clicks;
    QObject::connect(&slider, &VemoZoomSliderWidget::zoomStopShortcutChanged,
                     [&](ZNCoreViewMode mode) { changes.append(mode); });
    QObject::connect(&slider, &VemoZoomSliderWidget::zoomStopShortcutClicked,
                     [&](ZNCoreViewMode mode) { clicks.append(mode); });

    EXPECT_EQ(slider.zoomStopShortcut(), kZNCoreViewMode100);
    slider.setZoomStopShortcut(kZNCoreViewMode100);
    slider.setZoomStopShortcut(ZNCoreViewMode(ZNFourCharCode("nope")));
    EXPECT_TRUE(changes.isEmpty());

    slider.setZoomStopShortcut(kZNCoreViewModeFit);
    EXPECT_EQ(changes, QList<ZNCoreViewMode>{kZNCoreViewModeFit});
    EXPECT_EQ(slider.shortcutButton()->text(), QStringLiteral("Fit"));

    // Choosing a stop from the button's menu is a change too.
    QAction *fill = nullptr;
    for (QAction *action : slider.shortcutButton()->menu()->actions())
        if (action->text() == QStringLiteral("Fill"))
            fill = action;
    ASSERT_NE(fill, nullptr);
    fill->trigger();
    EXPECT_EQ(changes, (QList<ZNCoreViewMode>{kZNCoreViewModeFit, kZNCoreViewModeFill}));
    EXPECT_EQ(slider.zoomStopShortcut(), kZNCoreViewModeFill);

    slider.shortcutButton()->click();
    EXPECT_EQ(clicks, QList<ZNCoreViewMode>{kZNCoreViewModeFill});
}

TEST(VemoZoomSliderWidgetTest, StepsStopAtTheEnds)
{
    VemoZoomSliderWidget slider;
    slider.setRange(3, 12);
    slider.setValue(11);
    QList<int> steps;
    QObject::connect(&slider, &VemoStepSliderWidget::didStep, [&](int step) { steps.append(step); });
    slider.stepUp();
    slider.stepUp();
    slider.stepDown();
    EXPECT_EQ(slider.value(), 11);
    EXPECT_EQ(steps, (QList<int>{1, -1}));
}

// ---- Panes ----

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

QAbstractButton *headerOf(VemoPanes &panes, int index)
{
    return panes.paneBody(index)->parentWidget()->findChild<QAbstractButton *>(QStringLiteral("paneHeader"));
}

TEST(VemoPanesTest, CollapseIsKeptInThePreferences)
{
    auto *prefs = new FakePanePreferences;
    {
        VemoPanes panes;
        panes.setObjectName(QStringLiteral("mNavigatorPanes"));
        panes.setPreferences(prefs);
        EXPECT_EQ(prefs->GetRefCount(), 2);
        panes.addPane(QStringLiteral("Navigator"), new QLabel(QStringLiteral("nav")));
        panes.addPane(QStringLiteral("Info"), new QLabel(QStringLiteral("info")));
        EXPECT_TRUE(panes.isPaneExpanded(0));

        QList<std::pair<int, bool>> signalled;
        QObject::connect(&panes, &VemoPanes::paneExpandedChanged,
                         [&](int index, bool expanded) { signalled.append({index, expanded}); });
        headerOf(panes, 1)->click();
        EXPECT_FALSE(panes.isPaneExpanded(1));
        EXPECT_TRUE(panes.paneBody(1)->isHidden());
        EXPECT_EQ(signalled, (QList<std::pair<int, bool>>{{1, false}}));
        EXPECT_EQ(prefs->expanded.value(QStringLiteral("mNavigatorPanes/Info"), true), false);
        panes.setPaneUserHidden(0, true);
    }
    EXPECT_EQ(prefs->GetRefCount(), 1);

    // A later column of the same group starts as the user left it, whether
    // it gets its preferences before or after its panes.
    for (bool prefsFirst : {true, false}) {
        SCOPED_TRACE(prefsFirst ? "preferences first" : "panes first");
        VemoPanes panes;
        panes.setObjectName(QStringLiteral("mNavigatorPanes"));
        if (prefsFirst)
            panes.setPreferences(prefs);
        panes.addPane(QStringLiteral("Navigator"), new QLabel);
        panes.addPane(QStringLiteral("Info"), new QLabel);
        if (!prefsFirst)
            panes.setPreferences(prefs);
        EXPECT_TRUE(panes.isPaneExpanded(0));
        EXPECT_FALSE(panes.isPaneExpanded(1));
        EXPECT_TRUE(panes.isPaneUserHidden(0));
        EXPECT_TRUE(panes.paneBody(0)->parentWidget()->isHidden());
        EXPECT_FALSE(headerOf(panes, 1)->isChecked());
    }
    prefs->Release();
}

// ---- Progress overlay ----

TEST(VemoOverlayProgressWidgetTest, CoversItsParentWhileJobsRun)
{
    QWidget preview;
    preview.setAutoFillBackground(true);
    QPalette palette = preview.palette();
    palette.setColor(QPalette::Window, QColor(200, 200, 200));
    preview.setPalette(palette);
    preview.resize(400, 300);
    auto *overlay = new VemoOverlayProgressWidget(&preview);
    preview.show();
    EXPECT_TRUE(overlay->isHidden());
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));

    const std::unique_ptr<__ZNProgress, decltype(&ZNProgressRelease)> jobA(ZNProgressCreate(), &ZNProgressRelease);
    const std::unique_ptr<__ZNProgress, decltype(&ZNProgressRelease)> jobB(ZNProgressCreate(), &ZNProgressRelease);
    const ZNProgressRef a = jobA.get();
    const ZNProgressRef b = jobB.get();
    overlay->pushProgress(a, false);
    overlay->pushProgress(b, true);
    overlay->pushProgress(a, false);
    EXPECT_EQ(overlay->progressCount(), 2);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_FALSE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents)) << "a modal job blocks clicks";

    preview.resize(500, 360);
    EXPECT_EQ(overlay->geometry(), QRect(0, 0, 500, 360));
    overlay->setText(QStringLiteral("Exporting"));
    overlay->setProgress(150);
    EXPECT_EQ(overlay->progress(), 100);

    // The veil darkens the preview; the panel sits in the middle.
    const QImage shot = preview.grab().toImage();
    const QColor corner = shot.pixelColor(5, 5);
    EXPECT_LT(corner.red(), 180);
    EXPECT_GT(corner.red(), 60);
    EXPECT_TRUE(overlay->panelRect().contains(QPoint(250, 180)));

    overlay->popProgress(b);
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(overlay->isVisible());
    overlay->popProgress(b);
    overlay->popProgress(a);
    EXPECT_TRUE(overlay->isHidden());
}

// ---- Stacks, splitters, button rows ----

class HintedWidget : public QWidget
{
public:
    explicit HintedWidget(QSize hint)
        : mHint(hint)
    {
    }
    QSize sizeHint() const override { return mHint; }
    QSize minimumSizeHint() const override { return mHint; }

private:
    QSize mHint;
};

TEST(VemoStackedWidgetTest, SizeFollowsTheCurrentPageWhenAsked)
{
    for (bool adjust : {false, true}) {
        SCOPED_TRACE(adjust ? "adjusting" : "fixed");
        VemoStackedWidget stack;
        auto *small = new HintedWidget(QSize(40, 20));
        auto *large = new HintedWidget(QSize(300, 60));
        stack.addWidget(small);
        stack.addWidget(large);
        stack.setAdjustSizeOnCurrentChanged(adjust);
        stack.setCurrentIndex(0);
        EXPECT_EQ(stack.sizeHint(), adjust ? QSize(40, 20) : QSize(300, 60));
        EXPECT_EQ(stack.minimumSizeHint().width() <= 40, adjust);
        stack.setCurrentIndex(1);
        EXPECT_EQ(stack.sizeHint(), QSize(300, 60));
    }
}

TEST(VemoHSplitterTest, CollapsedPanelComesBackAtItsWidth)
{
    VemoHSplitter splitter;
    auto *left = new QWidget;
    auto *middle = new QWidget;
    auto *right = new QWidget;
    left->setMinimumWidth(100);
    splitter.addWidget(left);
    splitter.addWidget(middle);
    splitter.addWidget(right);
    splitter.resize(900, 200);
    splitter.show();
    splitter.setSizes({250, 450, 192});
    QApplication::processEvents();
    const int leftWidth = splitter.sizes().at(0);

    splitter.collapseWidget(left);
    QApplication::processEvents();
    EXPECT_TRUE(splitter.isWidgetCollapsed(left));
    EXPECT_EQ(splitter.sizes().at(0), 0);
    EXPECT_GT(splitter.sizes().at(1), 450);

    splitter.expandWidget(left);
    QApplication::processEvents();
    EXPECT_FALSE(splitter.isWidgetCollapsed(left));
    EXPECT_EQ(splitter.sizes().at(0), leftWidth);
}

TEST(VemoViewModeWidgetWithPopupTest, ClicksAndMenuReportTheMode)
{
    VemoViewModeWidgetWithPopup widget;
    QList<ViewMode> clicked;
    QObject::connect(&widget, &VemoViewModeWidgetWithPopup::viewModeButtonClicked,
                     [&](ViewMode mode) { clicked.append(mode); });

    widget.button(kViewModeCompare)->click();
    EXPECT_EQ(clicked, QList<ViewMode>{kViewModeCompare});
    EXPECT_EQ(widget.currentViewMode(), kViewModeCompare);

    widget.setCurrentOrLastButton(kViewModeDetail, false);
    EXPECT_EQ(widget.currentViewMode(), kViewModeDetail);
    EXPECT_EQ(clicked.size(), 1);

    // Hidden and disabled modes cannot be checked; the last usable one is.
    widget.setButtonVisible(kViewModeMap, false);
    widget.setButtonEnabled(kViewModeCompare, false);
    widget.setCurrentOrLastButton(kViewModeMap, true);
    EXPECT_EQ(widget.currentViewMode(), kViewModeFilmstrip);
    EXPECT_EQ(clicked.last(), kViewModeFilmstrip);

    // The pop-up lists the visible modes; picking one is a click.
    emit widget.popupMenu()->aboutToShow();
    const QList<QAction *> entries = widget.popupMenu()->actions();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_FALSE(entries[3]->isEnabled());
    entries[0]->trigger();
    EXPECT_EQ(clicked.last(), kViewModeGrid);
    EXPECT_EQ(widget.currentViewMode(), kViewModeGrid);
}

TEST(VemoGroupButtonsWidgetTest, ClickSelectsTheSegmentUnderTheMouse)
{
    VemoGroupButtonsWidget group;
    EXPECT_EQ(group.sizeHint(), QSize(0, 0));
    group.setGroupButtons({QStringLiteral("Layers"), QStringLiteral("Resize"), QStringLiteral("Crop")});
    group.resize(300, group.sizeHint().height());
    QList<int> clicked;
    QObject::connect(&group, &VemoGroupButtonsWidget::buttonClicked, [&](int index) { clicked.append(index); });
    EXPECT_EQ(group.currentIndex(), 0);

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(250, group.height() / 2), QPointF(), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&group, &press);
    EXPECT_EQ(group.currentIndex(), 2);
    EXPECT_EQ(clicked, QList<int>{2});
}

TEST(VemoToolbarTest, ButtonGroupMakesCheckableButtonsExclusive)
{
    for (bool grouped : {true, false}) {
        SCOPED_TRACE(grouped ? "grouped" : "independent");
        VemoVToolbar well;
        well.setButtonGroupEnabled(grouped);
        auto *a = new VemoToolButton;
        auto *b = new VemoToolButton;
        a->setCheckable(true);
        b->setCheckable(true);
        well.addButton(a);
        well.insertButton(0, b);
        EXPECT_EQ(well.buttons(), (QList<QAbstractButton *>{b, a}));
        a->click();
        b->click();
        EXPECT_EQ(a->isChecked(), !grouped);
        EXPECT_TRUE(b->isChecked());
    }
}

} // namespace
