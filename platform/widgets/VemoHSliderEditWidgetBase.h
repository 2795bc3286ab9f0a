#pragma once

#include "platform/widgets/VemoSliderTrack.h"

#include <QtWidgets/QWidget>

class QHBoxLayout;
class QJsonArray;
class VemoIntLineEditBase;
class VemoLabel;

// A label, a horizontal slider and a number field over whole numbers.
// Gestures and their signals:
// - a drag emits valueChanging for every position it passes and, at the
//   release, exactly one valueChanged with the final value (nothing when the
//   press moved nothing);
// - a typed number or a key step emits one valueChanged (no valueChanging);
// - setValue emits valueChanged when the value changes; the AndBlockSignals
//   setters and range changes emit nothing.
// With the lower and upper handles switched on (setSliderHandles) the same
// holds for lowerValueChanging/lowerValueChanged and upperValueChanging/
// upperValueChanged; the number field edits the value handle and is hidden
// when that handle is off.
class VemoHSliderEditWidgetBase : public QWidget
{
    Q_OBJECT
public:
    enum Handles {
        ValueHandle = VemoSliderValueHandle,
        LowerHandle = VemoSliderLowerHandle,
        UpperHandle = VemoSliderUpperHandle,
    };

    explicit VemoHSliderEditWidgetBase(QWidget *parent = nullptr);
    ~VemoHSliderEditWidgetBase() override;

    int minimum() const;
    int maximum() const;
    void setMinimum(int minimum);
    void setMaximum(int maximum);
    void setRange(int minimum, int maximum);
    void setPageStep(int step);

    int value() const;
    void setValueAndBlockSignals(int value);
    int lowerValue() const;
    void setLowerValue(int value);
    void setLowerValueAndBlockSignals(int value);
    int upperValue() const;
    void setUpperValue(int value);
    void setUpperValueAndBlockSignals(int value);

    // Handles flags: 1 value, 2 lower, 4 upper (6 a range, 7 levels).
    void setSliderHandles(int handles);
    int sliderHandles() const;

    VemoLabel *label() const { return mLabel; }
    VemoIntLineEditBase *lineEdit() const { return mLineEdit; }
    VemoSliderTrack *slider() const { return mTrack; }
    QString labelText() const;
    void setLabelText(const QString &text);
    void setLabelObjectName(const QString &name);

    // Colours the track. The array form takes a descriptor's colours (see
    // IZNSliderWidget); an empty list goes back to the plain groove.
    void setGradientColors(const QJsonArray &colors);
    void setGradientColors(const QGradientStops &stops);
    QGradientStops gradientColors() const;
    void initHueColors();
    void initHueHighlightColors();
    void initHueShadowColors();

    bool isSliderDown() const;

public slots:
    void setValue(int value);

signals:
    void valueChanging(int value);
    void valueChanged(int value);
    void lowerValueChanging(int value);
    void lowerValueChanged(int value);
    void upperValueChanging(int value);
    void upperValueChanged(int value);
    void sliderPressed();
    void sliderReleased();
    void labelDoubleClicked();

private:
    void setHandleValue(VemoSliderHandle handle, int value, bool notify);
    void emitChanging(int handle, int value);
    void emitChanged(int handle, int value);
    void onReleased(int handle, bool moved);
    void onStepped(int handle, int position);
    void onValueEntered(double value);
    void onEditStep(int steps);
    void syncLineEdit();

    VemoLabel *mLabel;
    VemoSliderTrack *mTrack;
    VemoIntLineEditBase *mLineEdit;
    QHBoxLayout *mLayout;
};
