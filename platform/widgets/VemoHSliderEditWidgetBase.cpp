#include "platform/widgets/VemoHSliderEditWidgetBase.h"

#include "platform/widgets/VemoIntLineEditBase.h"
#include "platform/widgets/VemoLabel.h"

#include <QtCore/QJsonArray>
#include <QtCore/QSignalBlocker>
#include <QtWidgets/QBoxLayout>

#include <cmath>

VemoHSliderEditWidgetBase::VemoHSliderEditWidgetBase(QWidget *parent)
    : QWidget(parent)
    , mLabel(new VemoLabel(this))
    , mTrack(new VemoSliderTrack(this))
    , mLineEdit(new VemoIntLineEditBase(this))
    , mLayout(VemoSliderTrack::buildRow(this, mLabel, mTrack, mLineEdit))
{
    mLabel->setObjectName(QStringLiteral("label"));
    mTrack->setObjectName(QStringLiteral("slider"));
    mLineEdit->setObjectName(QStringLiteral("lineEdit"));
    setRange(0, 100);

    connect(mLabel, &VemoLabel::doubleClicked, this, &VemoHSliderEditWidgetBase::labelDoubleClicked);
    connect(mTrack, &VemoSliderTrack::pressed, this, &VemoHSliderEditWidgetBase::sliderPressed);
    connect(mTrack, &VemoSliderTrack::moved, this, &VemoHSliderEditWidgetBase::emitChanging);
    connect(mTrack, &VemoSliderTrack::released, this, &VemoHSliderEditWidgetBase::onReleased);
    connect(mTrack, &VemoSliderTrack::stepped, this, &VemoHSliderEditWidgetBase::onStepped);
    connect(mLineEdit, &VemoIntLineEditBase::valueEntered, this, &VemoHSliderEditWidgetBase::onValueEntered);
    connect(mLineEdit, &VemoIntLineEditBase::stepRequested, this, &VemoHSliderEditWidgetBase::onEditStep);
}

VemoHSliderEditWidgetBase::~VemoHSliderEditWidgetBase() = default;

int VemoHSliderEditWidgetBase::minimum() const
{
    return mTrack->minimum();
}

int VemoHSliderEditWidgetBase::maximum() const
{
    return mTrack->maximum();
}

void VemoHSliderEditWidgetBase::setMinimum(int minimum)
{
    setRange(minimum, std::max(minimum, maximum()));
}

void VemoHSliderEditWidgetBase::setMaximum(int maximum)
{
    setRange(std::min(minimum(), maximum), maximum);
}

void VemoHSliderEditWidgetBase::setRange(int minimum, int maximum)
{
    // Values outside the new range are clamped without a signal: a range
    // is configuration, not a user's change.
    mTrack->setRange(minimum, maximum);
    mLineEdit->setRange(mTrack->minimum(), mTrack->maximum());
    syncLineEdit();
}

void VemoHSliderEditWidgetBase::setPageStep(int step)
{
    mTrack->setPageStep(step);
}

int VemoHSliderEditWidgetBase::value() const
{
    return mTrack->position(VemoSliderValueHandle);
}

void VemoHSliderEditWidgetBase::setValue(int value)
{
    setHandleValue(VemoSliderValueHandle, value, true);
}

void VemoHSliderEditWidgetBase::setValueAndBlockSignals(int value)
{
    setHandleValue(VemoSliderValueHandle, value, false);
}

int VemoHSliderEditWidgetBase::lowerValue() const
{
    return mTrack->position(VemoSliderLowerHandle);
}

void VemoHSliderEditWidgetBase::setLowerValue(int value)
{
    setHandleValue(VemoSliderLowerHandle, value, true);
}

void VemoHSliderEditWidgetBase::setLowerValueAndBlockSignals(int value)
{
    setHandleValue(VemoSliderLowerHandle, value, false);
}

int VemoHSliderEditWidgetBase::upperValue() const
{
    return mTrack->position(VemoSliderUpperHandle);
}

void VemoHSliderEditWidgetBase::setUpperValue(int value)
{
    setHandleValue(VemoSliderUpperHandle, value, true);
}

void VemoHSliderEditWidgetBase::setUpperValueAndBlockSignals(int value)
{
    setHandleValue(VemoSliderUpperHandle, value, false);
}

void VemoHSliderEditWidgetBase::setSliderHandles(int handles)
{
    mTrack->setHandles(handles);
    mLineEdit->setVisible(mTrack->handles() & VemoSliderValueHandle);
    syncLineEdit();
}

int VemoHSliderEditWidgetBase::sliderHandles() const
{
    return mTrack->handles();
}

QString VemoHSliderEditWidgetBase::labelText() const
{
    return mLabel->text();
}

void VemoHSliderEditWidgetBase::setLabelText(const QString &text)
{
    mLabel->setText(text);
}

void VemoHSliderEditWidgetBase::setLabelObjectName(const QString &name)
{
    mLabel->setObjectName(name);
}

void VemoHSliderEditWidgetBase::setGradientColors(const QJsonArray &colors)
{
    mTrack->setGradientStops(VemoSliderTrack::stopsFromJson(colors));
}

void VemoHSliderEditWidgetBase::setGradientColors(const QGradientStops &stops)
{
    mTrack->setGradientStops(stops);
}

QGradientStops VemoHSliderEditWidgetBase::gradientColors() const
{
    return mTrack->gradientStops();
}

void VemoHSliderEditWidgetBase::initHueColors()
{
    mTrack->setGradientStops(VemoSliderTrack::hueStops(0));
}

void VemoHSliderEditWidgetBase::initHueHighlightColors()
{
    mTrack->setGradientStops(VemoSliderTrack::hueStops(1));
}

void VemoHSliderEditWidgetBase::initHueShadowColors()
{
    mTrack->setGradientStops(VemoSliderTrack::hueStops(2));
}

bool VemoHSliderEditWidgetBase::isSliderDown() const
{
    return mTrack->isDragging();
}

void VemoHSliderEditWidgetBase::setHandleValue(VemoSliderHandle handle, int value, bool notify)
{
    const int before = mTrack->position(handle);
    mTrack->setPosition(handle, value);
    syncLineEdit();
    const int after = mTrack->position(handle);
    if (notify && after != before)
        emitChanged(handle, after);
}

void VemoHSliderEditWidgetBase::emitChanging(int handle, int value)
{
    syncLineEdit();
    switch (handle) {
    case VemoSliderLowerHandle:
        emit lowerValueChanging(value);
        break;
    case VemoSliderUpperHandle:
        emit upperValueChanging(value);
        break;
    default:
        emit valueChanging(value);
        break;
    }
}

void VemoHSliderEditWidgetBase::emitChanged(int handle, int value)
{
    switch (handle) {
    case VemoSliderLowerHandle:
        emit lowerValueChanged(value);
        break;
    case VemoSliderUpperHandle:
        emit upperValueChanged(value);
        break;
    default:
        emit valueChanged(value);
        break;
    }
}

void VemoHSliderEditWidgetBase::onReleased(int handle, bool moved)
{
    // The drag's one valueChanged comes before sliderReleased, so a
    // listener of the release already sees the final value committed.
    if (moved)
        emitChanged(handle, mTrack->position(VemoSliderHandle(handle)));
    emit sliderReleased();
}

void VemoHSliderEditWidgetBase::onStepped(int handle, int position)
{
    syncLineEdit();
    emitChanged(handle, position);
}

void VemoHSliderEditWidgetBase::onValueEntered(double value)
{
    const auto typed = int(std::lround(value));
    const int before = this->value();
    setHandleValue(VemoSliderValueHandle, typed, false);
    if (this->value() != before)
        emit valueChanged(this->value());
}

void VemoHSliderEditWidgetBase::onEditStep(int steps)
{
    const int before = value();
    setHandleValue(VemoSliderValueHandle, before + steps, false);
    if (value() != before)
        emit valueChanged(value());
}

void VemoHSliderEditWidgetBase::syncLineEdit()
{
    mLineEdit->setValueAndBlockSignals(value());
}
