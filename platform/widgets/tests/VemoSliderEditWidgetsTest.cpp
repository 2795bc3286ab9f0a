// The slider-and-number widgets of the panes, their labels and number
// fields: the signals each gesture gives (a pane turns them into undo steps,
// so a stray or missing signal is a wrong undo history), the value tables of
// the stepped sliders, and the label's press-and-hold.

#include "platform/widgets/IZNSliderWidget.h"
#include "platform/widgets/VemoGradientHSliderEditWidget.h"
#include "platform/widgets/VemoGradientSteppedHSliderEditWidget.h"
#include "platform/widgets/VemoHSliderEditWidget.h"
#include "platform/widgets/VemoIntLineEditBase.h"
#include "platform/widgets/VemoLabel.h"
#include "platform/widgets/VemoSliderTrack.h"
#include "platform/widgets/VemoSteppedHSliderDoubleEditWidget.h"
#include "platform/widgets/VemoSteppedHSliderEditWidget.h"
#include "platform/widgets/VemoSteppedValues.h"

#include "platform/testing/WaitFor.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// ---- Driving the widgets like a user ----

void sendMouse(QWidget *w, QEvent::Type type, int x, Qt::MouseButton button = Qt::LeftButton)
{
    const QPointF local(x, w->height() / 2);
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, local, w->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

void sendKey(QWidget *w, int key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Presses the value handle where it stands, moves through the given track
// positions and releases at the last one.
void drag(VemoSliderTrack *track, const std::vector<int> &positions)
{
    sendMouse(track, QEvent::MouseButtonPress, track->xForPosition(track->position(VemoSliderValueHandle)));
    for (int p : positions)
        sendMouse(track, QEvent::MouseMove, track->xForPosition(p));
    sendMouse(track, QEvent::MouseButtonRelease,
              track->xForPosition(positions.empty() ? track->position(VemoSliderValueHandle) : positions.back()));
}

void typeAndCommit(VemoIntLineEditBase *edit, const QString &text)
{
    edit->setText(text);
    edit->setModified(true);
    sendKey(edit, Qt::Key_Return);
}

// One of the three unrelated slider bases, seen through the same handful of
// operations so the gesture tables can run over all of them. Values are
// doubles here; the integer widgets take and give whole numbers.
struct SliderUnderTest
{
    std::string name;
    std::function<std::unique_ptr<QWidget>()> make;
};

void PrintTo(const SliderUnderTest &slider, std::ostream *os)
{
    *os << slider.name;
}

struct Probe
{
    QWidget *widget = nullptr;
    VemoSliderTrack *track = nullptr;
    VemoIntLineEditBase *edit = nullptr;
    std::function<double()> value;
    std::function<void(double)> setValue;
    std::function<void(double)> setSilently;
    std::vector<double> changing;
    std::vector<double> changed;
    std::vector<std::string> order; // "changed" and "released" in emission order
};

// Hooks the probe to whichever base the widget is.
std::unique_ptr<Probe> probe(QWidget *w)
{
    auto p = std::make_unique<Probe>();
    Probe *raw = p.get();
    p->widget = w;
    if (auto *s = qobject_cast<VemoHSliderEditWidgetBase *>(w)) {
        p->track = s->slider();
        p->edit = s->lineEdit();
        p->value = [s] { return double(s->value()); };
        p->setValue = [s](double v) { s->setValue(int(v)); };
        p->setSilently = [s](double v) { s->setValueAndBlockSignals(int(v)); };
        QObject::connect(s, &VemoHSliderEditWidgetBase::valueChanging, [raw](int v) { raw->changing.push_back(v); });
        QObject::connect(s, &VemoHSliderEditWidgetBase::valueChanged, [raw](int v) {
            raw->changed.push_back(v);
            raw->order.push_back("changed");
        });
        QObject::connect(s, &VemoHSliderEditWidgetBase::sliderReleased, [raw] { raw->order.push_back("released"); });
    } else if (auto *s = qobject_cast<VemoSteppedHSliderEditWidgetBase *>(w)) {
        p->track = s->slider();
        p->edit = s->lineEdit();
        p->value = [s] { return double(s->value()); };
        p->setValue = [s](double v) { s->setValue(int(v)); };
        p->setSilently = [s](double v) { s->setValueAndBlockSignals(int(v)); };
        QObject::connect(s, &VemoSteppedHSliderEditWidgetBase::valueChanging,
                         [raw](int v) { raw->changing.push_back(v); });
        QObject::connect(s, &VemoSteppedHSliderEditWidgetBase::valueChanged, [raw](int v) {
            raw->changed.push_back(v);
            raw->order.push_back("changed");
        });
        QObject::connect(s, &VemoSteppedHSliderEditWidgetBase::sliderReleased,
                         [raw] { raw->order.push_back("released"); });
    } else if (auto *s = qobject_cast<VemoSteppedHSliderDoubleEditWidgetBase *>(w)) {
        p->track = s->slider();
        p->edit = s->lineEdit();
        p->value = [s] { return s->value(); };
        p->setValue = [s](double v) { s->setValue(v); };
        p->setSilently = [s](double v) { s->setValueAndBlockSignals(v); };
        QObject::connect(s, &VemoSteppedHSliderDoubleEditWidgetBase::valueChanging,
                         [raw](double v) { raw->changing.push_back(v); });
        QObject::connect(s, &VemoSteppedHSliderDoubleEditWidgetBase::valueChanged, [raw](double v) {
            raw->changed.push_back(v);
            raw->order.push_back("changed");
        });
        QObject::connect(s, &VemoSteppedHSliderDoubleEditWidgetBase::sliderReleased,
                         [raw] { raw->order.push_back("released"); });
    }
    // Wide enough for a pixel per position of the longest table.
    w->resize(900, 24);
    w->show();
    return p;
}

class SliderGestureTest : public ::testing::TestWithParam<SliderUnderTest>
{
};

std::vector<SliderUnderTest> allSliders()
{
    return {
        {"plain", [] { return std::make_unique<VemoHSliderEditWidget>(); }},
        {"gradient", [] { return std::make_unique<VemoGradientHSliderEditWidget>(); }},
        {"stepped",
         [] {
             auto s = std::make_unique<VemoSteppedHSliderEditWidget>();
             s->initMinus100toPlus100SteppedValues();
             return s;
         }},
        {"steppedDouble",
         [] {
             auto s = std::make_unique<VemoSteppedHSliderDoubleEditWidget>();
             s->initPoint1to60SteppedValues();
             return s;
         }},
    };
}

// ---- Gestures, over every kind of slider ----

TEST_P(SliderGestureTest, ADragGivesOneChangingPerMoveAndOneChangedAtTheRelease)
{
    const auto widget = GetParam().make();
    const auto p = probe(widget.get());
    // Forwards with small back steps, every move to a new position.
    std::vector<int> path;
    for (int i = 1; i <= 50; ++i)
        path.push_back(p->track->minimum() + (i % 2 ? i + 3 : i + 1));
    drag(p->track, path);

    EXPECT_EQ(p->changing.size(), path.size());
    ASSERT_EQ(p->changed.size(), 1u);
    EXPECT_EQ(p->changed.front(), p->value());
    EXPECT_EQ(p->changed.front(), p->changing.back());
    // The final value is out before the release, so a listener of the
    // release sees it committed.
    EXPECT_EQ(p->order, (std::vector<std::string>{"changed", "released"}));
    EXPECT_DOUBLE_EQ(p->edit->doubleValue(), p->value());
}

TEST_P(SliderGestureTest, APressThatMovesNothingReportsNoChange)
{
    const auto widget = GetParam().make();
    const auto p = probe(widget.get());
    drag(p->track, {});
    EXPECT_TRUE(p->changing.empty());
    EXPECT_TRUE(p->changed.empty());

    // Away and back again is a change under way: it must still be closed.
    const int start = p->track->position(VemoSliderValueHandle);
    drag(p->track, {start + 4, start});
    EXPECT_EQ(p->changing.size(), 2u);
    EXPECT_EQ(p->changed.size(), 1u);
}

TEST_P(SliderGestureTest, KeyStepsGiveOneChangedEachAndStopAtTheEnds)
{
    const auto widget = GetParam().make();
    const auto p = probe(widget.get());
    const double before = p->value();
    sendKey(p->track, Qt::Key_Right);
    ASSERT_EQ(p->changed.size(), 1u);
    EXPECT_GT(p->changed.back(), before);
    sendKey(p->edit, Qt::Key_Down);
    ASSERT_EQ(p->changed.size(), 2u);
    EXPECT_DOUBLE_EQ(p->changed.back(), before);
    EXPECT_TRUE(p->changing.empty());

    sendKey(p->track, Qt::Key_End);
    const size_t atEnd = p->changed.size();
    sendKey(p->track, Qt::Key_Right);
    sendKey(p->edit, Qt::Key_Up);
    EXPECT_EQ(p->changed.size(), atEnd);
}

TEST_P(SliderGestureTest, SilentSettersEmitNothingAndSetValueEmitsOnlyOnAChange)
{
    const auto widget = GetParam().make();
    const auto p = probe(widget.get());
    p->setSilently(40);
    EXPECT_DOUBLE_EQ(p->value(), 40);
    EXPECT_DOUBLE_EQ(p->edit->doubleValue(), 40);
    EXPECT_TRUE(p->changed.empty());

    p->setValue(40);
    EXPECT_TRUE(p->changed.empty());
    p->setValue(45);
    EXPECT_EQ(p->changed, (std::vector<double>{45}));
    EXPECT_TRUE(p->changing.empty());
}

TEST_P(SliderGestureTest, TypedNumbersCommitOnceClampedOrAreRefused)
{
    const auto widget = GetParam().make();
    const auto p = probe(widget.get());
    p->setSilently(20);

    typeAndCommit(p->edit, QStringLiteral("30"));
    EXPECT_EQ(p->changed, (std::vector<double>{30}));
    EXPECT_DOUBLE_EQ(p->value(), 30);

    // The same number again, and text that is no number, change nothing;
    // the field shows the value again.
    typeAndCommit(p->edit, QStringLiteral("30"));
    typeAndCommit(p->edit, QStringLiteral("abc"));
    EXPECT_EQ(p->changed.size(), 1u);
    EXPECT_EQ(p->edit->text(), p->edit->textForValue(30));

    // Beyond the end: clamped to it, one signal.
    typeAndCommit(p->edit, QStringLiteral("100000"));
    ASSERT_EQ(p->changed.size(), 2u);
    EXPECT_DOUBLE_EQ(p->changed.back(), p->edit->maximum());
    EXPECT_TRUE(p->changing.empty());

    // Leaving the field commits typed text too.
    p->edit->setText(QStringLiteral("25"));
    p->edit->setModified(true);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(p->edit, &out);
    ASSERT_EQ(p->changed.size(), 3u);
    EXPECT_DOUBLE_EQ(p->changed.back(), 25);
}

INSTANTIATE_TEST_SUITE_P(AllKinds, SliderGestureTest, ::testing::ValuesIn(allSliders()),
                         [](const auto &info) { return info.param.name; });

// ---- What the kinds do differently ----

TEST(VemoSliderEditWidgetTest, TheThreeBasesAreUnrelated)
{
    VemoHSliderEditWidget plain;
    VemoSteppedHSliderEditWidget stepped;
    VemoSteppedHSliderDoubleEditWidget steppedDouble;
    QWidget *widgets[] = {&plain, &stepped, &steppedDouble};
    int asPlain = 0, asStepped = 0, asDouble = 0;
    for (QWidget *w : widgets) {
        asPlain += dynamic_cast<VemoHSliderEditWidgetBase *>(w) != nullptr;
        asStepped += dynamic_cast<VemoSteppedHSliderEditWidgetBase *>(w) != nullptr;
        asDouble += dynamic_cast<VemoSteppedHSliderDoubleEditWidgetBase *>(w) != nullptr;
    }
    EXPECT_EQ(asPlain, 1);
    EXPECT_EQ(asStepped, 1);
    EXPECT_EQ(asDouble, 1);
    EXPECT_EQ(qobject_cast<VemoHSliderEditWidgetBase *>(static_cast<QWidget *>(&stepped)), nullptr);
    EXPECT_EQ(qobject_cast<VemoSteppedHSliderEditWidgetBase *>(static_cast<QWidget *>(&steppedDouble)), nullptr);
    EXPECT_EQ(qobject_cast<VemoSteppedHSliderDoubleEditWidgetBase *>(static_cast<QWidget *>(&plain)), nullptr);
}

TEST(VemoSliderEditWidgetTest, OnlyTheGradientFormsTakeDescriptorColours)
{
    VemoHSliderEditWidget plain;
    VemoSteppedHSliderEditWidget stepped;
    VemoSteppedHSliderDoubleEditWidget steppedDouble;
    VemoGradientHSliderEditWidget gradient;
    VemoGradientSteppedHSliderEditWidget gradientStepped;
    EXPECT_EQ(dynamic_cast<IZNSliderWidget *>(static_cast<QWidget *>(&plain)), nullptr);
    EXPECT_EQ(dynamic_cast<IZNSliderWidget *>(static_cast<QWidget *>(&stepped)), nullptr);
    EXPECT_EQ(dynamic_cast<IZNSliderWidget *>(static_cast<QWidget *>(&steppedDouble)), nullptr);

    const QJsonArray colors = QJsonDocument::fromJson("[[62,64,62],[88,19,21],[147,90,91]]").array();
    for (QWidget *w : {static_cast<QWidget *>(&gradient), static_cast<QWidget *>(&gradientStepped)}) {
        auto *slider = dynamic_cast<IZNSliderWidget *>(w);
        ASSERT_NE(slider, nullptr);
        slider->setGradientColors(colors);
        const QGradientStops stops = w->findChild<VemoSliderTrack *>()->gradientStops();
        ASSERT_EQ(stops.size(), 3);
        EXPECT_DOUBLE_EQ(stops[1].first, 0.5);
        EXPECT_EQ(stops[2].second, QColor(147, 90, 91));
    }
}

TEST(VemoSliderEditWidgetTest, DescriptorColourArrays)
{
    struct Case
    {
        const char *json;
        QGradientStops expected;
    };
    const Case cases[] = {
        {"[[0,0,0],[255,255,255]]", {{0.0, QColor(0, 0, 0)}, {1.0, QColor(255, 255, 255)}}},
        // A single colour fills the track.
        {"[[128,128,128]]", {{0.0, QColor(128, 128, 128)}, {1.0, QColor(128, 128, 128)}}},
        // Positioned stops are sorted; components are kept within 0..255.
        {"[[1.0,300,0,0],[0.0,0,0,-5]]", {{0.0, QColor(0, 0, 0)}, {1.0, QColor(255, 0, 0)}}},
        // Entries that are no colour are skipped.
        {"[\"red\",[1,2],[10,20,30]]", {{0.0, QColor(10, 20, 30)}, {1.0, QColor(10, 20, 30)}}},
        {"[]", {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(VemoSliderTrack::stopsFromJson(QJsonDocument::fromJson(c.json).array()), c.expected) << c.json;
    }
}

TEST(VemoSliderEditWidgetTest, TheDoubleSliderFromPoint1To60HasSixHundredPositionsAndOneDecimal)
{
    VemoSteppedHSliderDoubleEditWidget slider;
    slider.setSliderSteps(0.1, 60.0, 0.1);
    EXPECT_EQ(slider.stepCount(), 600);
    EXPECT_EQ(slider.decimals(), 1);
    EXPECT_DOUBLE_EQ(slider.minimum(), 0.1);
    EXPECT_DOUBLE_EQ(slider.maximum(), 60.0);
    EXPECT_EQ(slider.slider()->maximum(), 599);

    slider.setValueAndBlockSignals(12.3);
    EXPECT_EQ(slider.lineEdit()->text(), QStringLiteral("12.3"));
    EXPECT_EQ(slider.position(), 122);
    slider.setValueAndBlockSignals(60.0);
    EXPECT_EQ(slider.lineEdit()->text(), QStringLiteral("60.0"));

    // The named table is the same one.
    VemoSteppedHSliderDoubleEditWidget named;
    named.initPoint1to60SteppedValues();
    EXPECT_EQ(named.steppedValues(), slider.steppedValues());
    EXPECT_EQ(named.decimals(), 1);
}

TEST(VemoSliderEditWidgetTest, EvenStepsAndTheirDecimals)
{
    struct Case
    {
        double a, b, step;
        int count;
        int decimals;
    };
    const Case cases[] = {
        {0.1, 60.0, 0.1, 600, 1},
        {0.0, 1.0, 0.25, 5, 2},
        {0.0, 10.0, 0.1, 101, 1},
        {1.0, 4.0, 1.0, 4, 0},
        {0.1, 0.975, 0.025, 36, 3},
        // A step that arrives in single precision still has one decimal.
        {0.0, 1.0, double(0.1f), 11, 1},
        // A fraction whose decimal shift lands just below a whole number
        // (0.57 * 100 = 56.999...) ends there instead of running on.
        {0.0, 5.7, 0.57, 11, 2},
        // No room for a step: the start alone.
        {5.0, 5.0, 0.1, 1, 0},
        {0.0, 1.0, 0.0, 1, 0},
    };
    for (const Case &c : cases) {
        const VemoSteppedValues::DoubleSteps steps = VemoSteppedValues::evenSteps(c.a, c.b, c.step);
        EXPECT_EQ(steps.values.size(), c.count) << c.a << ".." << c.b << " by " << c.step;
        EXPECT_EQ(steps.decimals, c.decimals) << c.a << ".." << c.b << " by " << c.step;
        EXPECT_DOUBLE_EQ(steps.values.first(), c.a);
        if (c.count > 1)
            EXPECT_NEAR(steps.values.last(), c.b, 1e-12);
    }
}

TEST(VemoSliderEditWidgetTest, ThePredefinedTables)
{
    struct Case
    {
        const char *name;
        void (VemoSteppedHSliderEditWidgetBase::*init)();
        int first;
        int last;
    };
    const Case cases[] = {
        {"minus100ToPlus100", &VemoSteppedHSliderEditWidgetBase::initMinus100toPlus100SteppedValues, -100, 100},
        {"minus400ToPlus400", &VemoSteppedHSliderEditWidgetBase::initMinus400toPlus400SteppedValues, -400, 400},
        {"0To100", &VemoSteppedHSliderEditWidgetBase::init0to100SteppedValues, 0, 100},
        {"0To200", &VemoSteppedHSliderEditWidgetBase::init0to200SteppedValues, 0, 200},
        {"0To64", &VemoSteppedHSliderEditWidgetBase::init0to64SteppedValues, 0, 64},
    };
    for (const Case &c : cases) {
        VemoSteppedHSliderEditWidget slider;
        (slider.*c.init)();
        const QList<int> &v = slider.steppedValues();
        ASSERT_GE(v.size(), 2) << c.name;
        EXPECT_EQ(v.first(), c.first) << c.name;
        EXPECT_EQ(v.last(), c.last) << c.name;
        EXPECT_EQ(slider.minimum(), c.first) << c.name;
        EXPECT_EQ(slider.maximum(), c.last) << c.name;
        // Strictly ascending, with every whole number near zero reachable
        // and steps never shrinking on the way out from zero.
        int previousGap = 1;
        for (qsizetype i = 1; i < v.size(); ++i) {
            ASSERT_LT(v[i - 1], v[i]) << c.name;
            const int gap = v[i] - v[i - 1];
            if (v[i - 1] >= 0) {
                EXPECT_GE(gap, previousGap) << c.name << " at " << v[i];
                previousGap = gap;
            }
        }
        for (int x = 0; x <= 10; ++x)
            EXPECT_TRUE(v.contains(x)) << c.name << " lacks " << x;
        if (c.first < 0) {
            // Symmetric about zero.
            for (int x : v)
                EXPECT_TRUE(v.contains(-x)) << c.name << " lacks " << -x;
        }
    }
    EXPECT_EQ(VemoSteppedValues::minus100ToPlus100().size(), 91);
    EXPECT_EQ(VemoSteppedValues::point1To60().values.size(), 600);
}

TEST(VemoSliderEditWidgetTest, InterpolatedTables)
{
    EXPECT_EQ(VemoSteppedValues::interpolated({0, 10, 100}, 4), (QList<int>{0, 3, 5, 8, 10, 33, 55, 78, 100}));
    EXPECT_EQ(VemoSteppedValues::interpolated({7}, 3), (QList<int>{7}));
    EXPECT_TRUE(VemoSteppedValues::interpolated({}, 3).isEmpty());
    EXPECT_TRUE(VemoSteppedValues::interpolated({0, 10}, 0).isEmpty());
}

TEST(VemoSliderEditWidgetTest, SteppedSliderDragsThroughItsTableButTakesTypedValuesBetween)
{
    VemoSteppedHSliderEditWidget slider;
    slider.initMinus100toPlus100SteppedValues();
    const auto p = probe(&slider);
    slider.setValueAndBlockSignals(0);
    const int zero = slider.position();
    drag(slider.slider(), {zero + 25, zero + 30});
    // 20 single steps, then 2s: 25 entries up is 30, 30 entries up is 40.
    EXPECT_EQ(p->changing, (std::vector<double>{30, 40}));
    EXPECT_EQ(p->changed, (std::vector<double>{40}));

    typeAndCommit(slider.lineEdit(), QStringLiteral("23"));
    EXPECT_EQ(slider.value(), 23);
    EXPECT_EQ(slider.steppedValues()[slider.position()], 22);
    // From between two entries the keys go to the neighbouring entries.
    sendKey(slider.lineEdit(), Qt::Key_Up);
    EXPECT_EQ(slider.value(), 24);
    slider.setValueAndBlockSignals(23);
    sendKey(slider.lineEdit(), Qt::Key_Down);
    EXPECT_EQ(slider.value(), 22);

    // With decimals the field shows and reads the entries scaled down.
    slider.setSteppedValues(QList<int>{0, 25, 50, 100, 125}, 2);
    EXPECT_EQ(slider.value(), 25);
    EXPECT_EQ(slider.lineEdit()->text(), QStringLiteral("0.25"));
    typeAndCommit(slider.lineEdit(), QStringLiteral("1.2"));
    EXPECT_EQ(slider.value(), 120);
    EXPECT_EQ(slider.lineEdit()->text(), QStringLiteral("1.20"));
}

TEST(VemoSliderEditWidgetTest, RangesClampSilently)
{
    VemoHSliderEditWidget plain;
    const auto p = probe(&plain);
    plain.setRange(-100, 100);
    plain.setValueAndBlockSignals(80);
    plain.setMaximum(50);
    EXPECT_EQ(plain.value(), 50);
    EXPECT_EQ(plain.lineEdit()->text(), QStringLiteral("50"));
    plain.setMinimum(60); // the maximum follows
    EXPECT_EQ(plain.minimum(), 60);
    EXPECT_EQ(plain.maximum(), 60);
    EXPECT_EQ(plain.value(), 60);
    EXPECT_TRUE(p->changed.empty());

    VemoSteppedHSliderEditWidget stepped;
    stepped.init0to100SteppedValues();
    stepped.setMaximum(33);
    EXPECT_EQ(stepped.steppedValues().last(), 33);
    EXPECT_EQ(stepped.steppedValues()[stepped.steppedValues().size() - 2], 32);
}

TEST(VemoSliderEditWidgetTest, RangeHandlesKeepTheirOrderAndReportThemselves)
{
    VemoGradientHSliderEditWidget slider;
    slider.setSliderHandles(VemoHSliderEditWidgetBase::LowerHandle | VemoHSliderEditWidgetBase::UpperHandle);
    slider.resize(320, 24);
    slider.show();
    EXPECT_FALSE(slider.lineEdit()->isVisible());
    EXPECT_EQ(slider.lowerValue(), 0);
    EXPECT_EQ(slider.upperValue(), 100);
    slider.setUpperValueAndBlockSignals(60);

    std::vector<int> lowerChanging, lowerChanged, upperChanged;
    QObject::connect(&slider, &VemoHSliderEditWidgetBase::lowerValueChanging,
                     [&](int v) { lowerChanging.push_back(v); });
    QObject::connect(&slider, &VemoHSliderEditWidgetBase::lowerValueChanged, [&](int v) { lowerChanged.push_back(v); });
    QObject::connect(&slider, &VemoHSliderEditWidgetBase::upperValueChanged, [&](int v) { upperChanged.push_back(v); });

    // Drag the lower handle past the upper one: it stops there.
    VemoSliderTrack *track = slider.slider();
    sendMouse(track, QEvent::MouseButtonPress, track->xForPosition(0));
    sendMouse(track, QEvent::MouseMove, track->xForPosition(40));
    sendMouse(track, QEvent::MouseMove, track->xForPosition(90));
    sendMouse(track, QEvent::MouseButtonRelease, track->xForPosition(90));
    EXPECT_EQ(lowerChanging, (std::vector<int>{40, 60}));
    EXPECT_EQ(lowerChanged, (std::vector<int>{60}));
    EXPECT_TRUE(upperChanged.empty());
    EXPECT_EQ(slider.lowerValue(), 60);

    // Both on one spot: a press to the right takes the upper handle.
    sendMouse(track, QEvent::MouseButtonPress, track->xForPosition(60) + 3);
    sendMouse(track, QEvent::MouseMove, track->xForPosition(80));
    sendMouse(track, QEvent::MouseButtonRelease, track->xForPosition(80));
    EXPECT_EQ(upperChanged, (std::vector<int>{80}));
    EXPECT_EQ(slider.lowerValue(), 60);
}

TEST(VemoSliderEditWidgetTest, AHiddenTrackEndsTheDragItWasIn)
{
    VemoHSliderEditWidget slider;
    const auto p = probe(&slider);
    VemoSliderTrack *track = slider.slider();
    sendMouse(track, QEvent::MouseButtonPress, track->xForPosition(0));
    sendMouse(track, QEvent::MouseMove, track->xForPosition(30));
    slider.hide();
    EXPECT_EQ(p->changed, (std::vector<double>{30}));
    EXPECT_FALSE(slider.isSliderDown());
}

TEST(VemoSliderEditWidgetTest, TheLabelDoubleClickReachesTheSlider)
{
    VemoSteppedHSliderDoubleEditWidget slider;
    int clicks = 0;
    QObject::connect(&slider, &VemoSteppedHSliderDoubleEditWidgetBase::labelDoubleClicked, [&] { ++clicks; });
    slider.setLabelText(QStringLiteral("Radius"));
    slider.setLabelObjectName(QStringLiteral("radiusLabel"));
    EXPECT_EQ(slider.findChild<VemoLabel *>(QStringLiteral("radiusLabel")), slider.label());
    sendMouse(slider.label(), QEvent::MouseButtonDblClick, 2);
    EXPECT_EQ(clicks, 1);
}

// ---- The label's press-and-hold ----

struct HoldCounts
{
    int pressed = 0;
    int released = 0;
    int doubleClicked = 0;
};

void countHold(VemoLabel &label, HoldCounts &counts)
{
    QObject::connect(&label, &VemoLabel::holdLabelPressed, [&] { ++counts.pressed; });
    QObject::connect(&label, &VemoLabel::holdLabelReleased, [&] { ++counts.released; });
    QObject::connect(&label, &VemoLabel::doubleClicked, [&] { ++counts.doubleClicked; });
}

TEST(VemoLabelTest, AHoldIsReportedOnlyWhenSwitchedOn)
{
    for (const bool on : {false, true}) {
        VemoLabel label(QStringLiteral("Amount"));
        label.setHoldDelay(20);
        label.setHoldEnabled(on);
        label.show();
        HoldCounts counts;
        countHold(label, counts);

        sendMouse(&label, QEvent::MouseButtonPress, 2);
        if (on)
            ASSERT_TRUE(hdWaitFor([&] { return counts.pressed == 1; }, 2000));
        else
            hdWaitFor([] { return false; }, 80);
        EXPECT_EQ(counts.released, 0);
        sendMouse(&label, QEvent::MouseButtonRelease, 2);
        EXPECT_EQ(counts.pressed, on ? 1 : 0) << on;
        EXPECT_EQ(counts.released, on ? 1 : 0) << on;
    }
}

TEST(VemoLabelTest, ClicksAndDoubleClicksAreNoHold)
{
    VemoLabel label;
    label.setHoldDelay(60);
    label.setHoldEnabled(true);
    label.show();
    HoldCounts counts;
    countHold(label, counts);
    sendMouse(&label, QEvent::MouseButtonPress, 2);
    sendMouse(&label, QEvent::MouseButtonRelease, 2);
    sendMouse(&label, QEvent::MouseButtonDblClick, 2);
    sendMouse(&label, QEvent::MouseButtonRelease, 2);
    hdWaitFor([] { return false; }, 150);
    EXPECT_EQ(counts.doubleClicked, 1);
    EXPECT_EQ(counts.pressed, 0);
    EXPECT_EQ(counts.released, 0);
}

TEST(VemoLabelTest, AHoldCutShortStillEndsOnce)
{
    // Whatever ends the hold (hiding, disabling, switching it off), its
    // release comes exactly once: a pane undoes its preview on it.
    const std::vector<std::pair<std::string, std::function<void(VemoLabel &)>>> endings = {
        {"hide", [](VemoLabel &l) { l.hide(); }},
        {"disable", [](VemoLabel &l) { l.setEnabled(false); }},
        {"switch off", [](VemoLabel &l) { l.setHoldEnabled(false); }},
    };
    for (const auto &[name, end] : endings) {
        VemoLabel label;
        label.setHoldDelay(0);
        label.setHoldEnabled(true);
        label.show();
        HoldCounts counts;
        countHold(label, counts);
        sendMouse(&label, QEvent::MouseButtonPress, 2);
        ASSERT_TRUE(hdWaitFor([&] { return counts.pressed == 1; }, 2000)) << name;
        end(label);
        EXPECT_EQ(counts.released, 1) << name;
        sendMouse(&label, QEvent::MouseButtonRelease, 2);
        EXPECT_EQ(counts.released, 1) << name;
    }
}

} // namespace
