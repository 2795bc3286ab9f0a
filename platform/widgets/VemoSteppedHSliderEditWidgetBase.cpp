#include "platform/widgets/VemoSteppedHSliderEditWidgetBase.h"

#include "platform/widgets/VemoIntLineEditBase.h"
#include "platform/widgets/VemoLabel.h"
#include "platform/widgets/VemoSliderTrack.h"
#include "platform/widgets/VemoSteppedValues.h"

#include <QtCore/QJsonArray>
#include <QtWidgets/QBoxLayout>

#include <algorithm>
#include <cmath>

VemoSteppedHSliderEditWidgetBase::VemoSteppedHSliderEditWidgetBase(QWidget *parent)
    : QWidget(parent)
    , mLabel(new VemoLabel(this))
    , mTrack(new VemoSliderTrack(this))
    , mLineEdit(new VemoIntLineEditBase(this))
    , mLayout(VemoSliderTrack::buildRow(this, mLabel, mTrack, mLineEdit))
{
    mLabel->setObjectName(QStringLiteral("label"));
    mTrack->setObjectName(QStringLiteral("slider"));
    mLineEdit->setObjectName(QStringLiteral("lineEdit"));
    // Until a table is given, every whole number from 0 to 100.
    QList<int> values;
    for (int v = 0; v <= 100; ++v)
        values.append(v);
    applyTable(values);

    connect(mLabel, &VemoLabel::doubleClicked, this, &VemoSteppedHSliderEditWidgetBase::labelDoubleClicked);
    connect(mTrack, &VemoSliderTrack::pressed, this, &VemoSteppedHSliderEditWidgetBase::sliderPressed);
    connect(mTrack, &VemoSliderTrack::moved, this, &VemoSteppedHSliderEditWidgetBase::onMoved);
    connect(mTrack, &VemoSliderTrack::released, this, &VemoSteppedHSliderEditWidgetBase::onReleased);
    connect(mTrack, &VemoSliderTrack::stepped, this, &VemoSteppedHSliderEditWidgetBase::onStepped);
    connect(mLineEdit, &VemoIntLineEditBase::valueEntered, this, &VemoSteppedHSliderEditWidgetBase::onValueEntered);
    connect(mLineEdit, &VemoIntLineEditBase::stepRequested, this, &VemoSteppedHSliderEditWidgetBase::onEditStep);
}

VemoSteppedHSliderEditWidgetBase::~VemoSteppedHSliderEditWidgetBase() = default;

void VemoSteppedHSliderEditWidgetBase::setSteppedValues(const QList<int> &values, int decimals)
{
    if (values.isEmpty())
        return;
    mDecimals = std::clamp(decimals, 0, 9);
    applyTable(values);
}

void VemoSteppedHSliderEditWidgetBase::setSteppedValues(const std::vector<int> &values, int decimals)
{
    setSteppedValues(QList<int>(values.begin(), values.end()), decimals);
}

void VemoSteppedHSliderEditWidgetBase::applyTable(QList<int> values)
{
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    mValues = std::move(values);
    mTrack->setRange(0, int(mValues.size()) - 1);
    const double scale = std::pow(10.0, mDecimals);
    mLineEdit->setDecimals(mDecimals);
    mLineEdit->setRange(mValues.first() / scale, mValues.last() / scale);
    // The value moves to the nearest entry of the new table.
    mValue = mValues[VemoSteppedValues::nearestIndex(mValues, mValue)];
    mTrack->setPosition(VemoSliderValueHandle, VemoSteppedValues::nearestIndex(mValues, mValue));
    syncLineEdit();
}

void VemoSteppedHSliderEditWidgetBase::initMinus100toPlus100SteppedValues()
{
    setSteppedValues(VemoSteppedValues::minus100ToPlus100());
}

void VemoSteppedHSliderEditWidgetBase::initMinus400toPlus400SteppedValues()
{
    setSteppedValues(VemoSteppedValues::minus400ToPlus400());
}

void VemoSteppedHSliderEditWidgetBase::init0to100SteppedValues()
{
    setSteppedValues(VemoSteppedValues::zeroTo100());
}

void VemoSteppedHSliderEditWidgetBase::init0to200SteppedValues()
{
    setSteppedValues(VemoSteppedValues::zeroTo200());
}

void VemoSteppedHSliderEditWidgetBase::init0to64SteppedValues()
{
    setSteppedValues(VemoSteppedValues::zeroTo64());
}

int VemoSteppedHSliderEditWidgetBase::minimum() const
{
    return mValues.first();
}

int VemoSteppedHSliderEditWidgetBase::maximum() const
{
    return mValues.last();
}

void VemoSteppedHSliderEditWidgetBase::setMinimum(int minimum)
{
    QList<int> values{minimum};
    for (int v : mValues) {
        if (v > minimum)
            values.append(v);
    }
    applyTable(values);
}

void VemoSteppedHSliderEditWidgetBase::setMaximum(int maximum)
{
    QList<int> values;
    for (int v : mValues) {
        if (v < maximum)
            values.append(v);
    }
    values.append(maximum);
    applyTable(values);
}

void VemoSteppedHSliderEditWidgetBase::setValue(int value)
{
    if (assign(value))
        emit valueChanged(mValue);
}

void VemoSteppedHSliderEditWidgetBase::setValueAndBlockSignals(int value)
{
    assign(value);
}

int VemoSteppedHSliderEditWidgetBase::position() const
{
    return mTrack->position(VemoSliderValueHandle);
}

bool VemoSteppedHSliderEditWidgetBase::assign(int value)
{
    const int clamped = std::clamp(value, minimum(), maximum());
    const int before = mValue;
    mValue = clamped;
    mTrack->setPosition(VemoSliderValueHandle, VemoSteppedValues::nearestIndex(mValues, clamped));
    syncLineEdit();
    return mValue != before;
}

QString VemoSteppedHSliderEditWidgetBase::labelText() const
{
    return mLabel->text();
}

void VemoSteppedHSliderEditWidgetBase::setLabelText(const QString &text)
{
    mLabel->setText(text);
}

void VemoSteppedHSliderEditWidgetBase::setLabelObjectName(const QString &name)
{
    mLabel->setObjectName(name);
}

void VemoSteppedHSliderEditWidgetBase::setGradientColors(const QJsonArray &colors)
{
    mTrack->setGradientStops(VemoSliderTrack::stopsFromJson(colors));
}

void VemoSteppedHSliderEditWidgetBase::setGradientColors(const QGradientStops &stops)
{
    mTrack->setGradientStops(stops);
}

QGradientStops VemoSteppedHSliderEditWidgetBase::gradientColors() const
{
    return mTrack->gradientStops();
}

void VemoSteppedHSliderEditWidgetBase::initHueColors()
{
    mTrack->setGradientStops(VemoSliderTrack::hueStops(0));
}

bool VemoSteppedHSliderEditWidgetBase::isSliderDown() const
{
    return mTrack->isDragging();
}

void VemoSteppedHSliderEditWidgetBase::onMoved(int, int position)
{
    mValue = mValues[position];
    syncLineEdit();
    emit valueChanging(mValue);
}

void VemoSteppedHSliderEditWidgetBase::onReleased(int, bool moved)
{
    if (moved)
        emit valueChanged(mValue);
    emit sliderReleased();
}

void VemoSteppedHSliderEditWidgetBase::onStepped(int, int position)
{
    mValue = mValues[position];
    syncLineEdit();
    emit valueChanged(mValue);
}

void VemoSteppedHSliderEditWidgetBase::onValueEntered(double shown)
{
    const auto typed = int(std::lround(shown * std::pow(10.0, mDecimals)));
    if (assign(typed))
        emit valueChanged(mValue);
    else
        syncLineEdit();
}

void VemoSteppedHSliderEditWidgetBase::onEditStep(int steps)
{
    // From a typed value between entries, one step down lands on the entry
    // below it, one step up on the entry above.
    const int at = position();
    int target = at + steps;
    if (steps < 0 && mValues[at] < mValue)
        target = at + steps + 1;
    else if (steps > 0 && mValues[at] > mValue)
        target = at + steps - 1;
    target = std::clamp(target, 0, int(mValues.size()) - 1);
    if (assign(mValues[target]))
        emit valueChanged(mValue);
}

void VemoSteppedHSliderEditWidgetBase::syncLineEdit()
{
    mLineEdit->setValueAndBlockSignals(mValue / std::pow(10.0, mDecimals));
}
