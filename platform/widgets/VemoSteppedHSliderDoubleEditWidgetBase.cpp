#include "platform/widgets/VemoSteppedHSliderDoubleEditWidgetBase.h"

#include "platform/widgets/VemoIntLineEditBase.h"
#include "platform/widgets/VemoLabel.h"
#include "platform/widgets/VemoSliderTrack.h"
#include "platform/widgets/VemoSteppedValues.h"

#include <QtCore/QJsonArray>
#include <QtWidgets/QBoxLayout>

#include <algorithm>
#include <cmath>

VemoSteppedHSliderDoubleEditWidgetBase::VemoSteppedHSliderDoubleEditWidgetBase(QWidget *parent)
    : QWidget(parent)
    , mLabel(new VemoLabel(this))
    , mTrack(new VemoSliderTrack(this))
    , mLineEdit(new VemoIntLineEditBase(this))
    , mLayout(VemoSliderTrack::buildRow(this, mLabel, mTrack, mLineEdit))
{
    mLabel->setObjectName(QStringLiteral("label"));
    mTrack->setObjectName(QStringLiteral("slider"));
    mLineEdit->setObjectName(QStringLiteral("lineEdit"));
    // Until a table is given: 0 to 1 in tenths.
    const VemoSteppedValues::DoubleSteps steps = VemoSteppedValues::evenSteps(0.0, 1.0, 0.1);
    applyTable(steps.values, steps.decimals);

    connect(mLabel, &VemoLabel::doubleClicked, this, &VemoSteppedHSliderDoubleEditWidgetBase::labelDoubleClicked);
    connect(mTrack, &VemoSliderTrack::pressed, this, &VemoSteppedHSliderDoubleEditWidgetBase::sliderPressed);
    connect(mTrack, &VemoSliderTrack::moved, this, &VemoSteppedHSliderDoubleEditWidgetBase::onMoved);
    connect(mTrack, &VemoSliderTrack::released, this, &VemoSteppedHSliderDoubleEditWidgetBase::onReleased);
    connect(mTrack, &VemoSliderTrack::stepped, this, &VemoSteppedHSliderDoubleEditWidgetBase::onStepped);
    connect(mLineEdit, &VemoIntLineEditBase::valueEntered, this,
            &VemoSteppedHSliderDoubleEditWidgetBase::onValueEntered);
    connect(mLineEdit, &VemoIntLineEditBase::stepRequested, this, &VemoSteppedHSliderDoubleEditWidgetBase::onEditStep);
}

VemoSteppedHSliderDoubleEditWidgetBase::~VemoSteppedHSliderDoubleEditWidgetBase() = default;

void VemoSteppedHSliderDoubleEditWidgetBase::setSteppedValues(const double *values, int count, int decimals)
{
    if (!values || count < 1)
        return;
    setSteppedValues(QList<double>(values, values + count), decimals);
}

void VemoSteppedHSliderDoubleEditWidgetBase::setSteppedValues(const QList<double> &values, int decimals)
{
    QList<double> finite;
    for (double v : values) {
        if (std::isfinite(v))
            finite.append(v);
    }
    if (finite.isEmpty())
        return;
    applyTable(std::move(finite), decimals);
}

void VemoSteppedHSliderDoubleEditWidgetBase::setSliderSteps(double minimum, double maximum, double step)
{
    const VemoSteppedValues::DoubleSteps steps = VemoSteppedValues::evenSteps(minimum, maximum, step);
    setSteppedValues(steps.values, steps.decimals);
}

void VemoSteppedHSliderDoubleEditWidgetBase::initPoint1to60SteppedValues()
{
    const VemoSteppedValues::DoubleSteps steps = VemoSteppedValues::point1To60();
    setSteppedValues(steps.values, steps.decimals);
}

void VemoSteppedHSliderDoubleEditWidgetBase::applyTable(QList<double> values, int decimals)
{
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    mValues = std::move(values);
    mDecimals = std::clamp(decimals, 0, 10);
    mTrack->setRange(0, int(mValues.size()) - 1);
    mLineEdit->setDecimals(mDecimals);
    mLineEdit->setRange(mValues.first(), mValues.last());
    const int at = VemoSteppedValues::nearestIndex(mValues, mValue);
    mValue = mValues[at];
    mTrack->setPosition(VemoSliderValueHandle, at);
    syncLineEdit();
}

double VemoSteppedHSliderDoubleEditWidgetBase::minimum() const
{
    return mValues.first();
}

double VemoSteppedHSliderDoubleEditWidgetBase::maximum() const
{
    return mValues.last();
}

void VemoSteppedHSliderDoubleEditWidgetBase::setMinimum(double minimum)
{
    if (!std::isfinite(minimum))
        return;
    QList<double> values{minimum};
    for (double v : mValues) {
        if (v > minimum)
            values.append(v);
    }
    applyTable(values, mDecimals);
}

void VemoSteppedHSliderDoubleEditWidgetBase::setMaximum(double maximum)
{
    if (!std::isfinite(maximum))
        return;
    QList<double> values;
    for (double v : mValues) {
        if (v < maximum)
            values.append(v);
    }
    values.append(maximum);
    applyTable(values, mDecimals);
}

void VemoSteppedHSliderDoubleEditWidgetBase::setValue(double value)
{
    if (assign(value))
        emit valueChanged(mValue);
}

void VemoSteppedHSliderDoubleEditWidgetBase::setValueAndBlockSignals(double value)
{
    assign(value);
}

int VemoSteppedHSliderDoubleEditWidgetBase::position() const
{
    return mTrack->position(VemoSliderValueHandle);
}

bool VemoSteppedHSliderDoubleEditWidgetBase::assign(double value)
{
    if (!std::isfinite(value))
        return false;
    const double before = mValue;
    mValue = std::clamp(value, minimum(), maximum());
    mTrack->setPosition(VemoSliderValueHandle, VemoSteppedValues::nearestIndex(mValues, mValue));
    syncLineEdit();
    return mValue != before;
}

QString VemoSteppedHSliderDoubleEditWidgetBase::labelText() const
{
    return mLabel->text();
}

void VemoSteppedHSliderDoubleEditWidgetBase::setLabelText(const QString &text)
{
    mLabel->setText(text);
}

void VemoSteppedHSliderDoubleEditWidgetBase::setLabelObjectName(const QString &name)
{
    mLabel->setObjectName(name);
}

void VemoSteppedHSliderDoubleEditWidgetBase::setGradientColors(const QJsonArray &colors)
{
    mTrack->setGradientStops(VemoSliderTrack::stopsFromJson(colors));
}

void VemoSteppedHSliderDoubleEditWidgetBase::setGradientColors(const QGradientStops &stops)
{
    mTrack->setGradientStops(stops);
}

QGradientStops VemoSteppedHSliderDoubleEditWidgetBase::gradientColors() const
{
    return mTrack->gradientStops();
}

bool VemoSteppedHSliderDoubleEditWidgetBase::isSliderDown() const
{
    return mTrack->isDragging();
}

void VemoSteppedHSliderDoubleEditWidgetBase::onMoved(int, int position)
{
    mValue = mValues[position];
    syncLineEdit();
    emit valueChanging(mValue);
}

void VemoSteppedHSliderDoubleEditWidgetBase::onReleased(int, bool moved)
{
    if (moved)
        emit valueChanged(mValue);
    emit sliderReleased();
}

void VemoSteppedHSliderDoubleEditWidgetBase::onStepped(int, int position)
{
    mValue = mValues[position];
    syncLineEdit();
    emit valueChanged(mValue);
}

void VemoSteppedHSliderDoubleEditWidgetBase::onValueEntered(double value)
{
    // The field has rounded the number to the shown decimals already.
    if (assign(value))
        emit valueChanged(mValue);
    else
        syncLineEdit();
}

void VemoSteppedHSliderDoubleEditWidgetBase::onEditStep(int steps)
{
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

void VemoSteppedHSliderDoubleEditWidgetBase::syncLineEdit()
{
    mLineEdit->setValueAndBlockSignals(mValue);
}
