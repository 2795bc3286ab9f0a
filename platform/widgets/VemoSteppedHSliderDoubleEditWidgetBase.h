#pragma once

#include <QtGui/QGradient>
#include <QtWidgets/QWidget>

class QHBoxLayout;
class QJsonArray;
class VemoIntLineEditBase;
class VemoLabel;
class VemoSliderTrack;

// A label, a slider and a number field over a table of decimal values: the
// slider moves from entry to entry, the number field shows the value with
// the table's decimals and takes any number between the table's ends
// (rounded to those decimals). Signals as for the integer sliders, with
// double values: valueChanging per entry passed during a drag, exactly one
// valueChanged at the release, one valueChanged per typed number or key
// step; the AndBlockSignals setters and table changes emit nothing.
class VemoSteppedHSliderDoubleEditWidgetBase : public QWidget
{
    Q_OBJECT
public:
    explicit VemoSteppedHSliderDoubleEditWidgetBase(QWidget *parent = nullptr);
    ~VemoSteppedHSliderDoubleEditWidgetBase() override;

    // The table (sorted, duplicates dropped) and the decimals shown. An
    // empty table, or count < 1, is ignored. The value moves to the nearest
    // entry, silently.
    void setSteppedValues(const double *values, int count, int decimals);
    void setSteppedValues(const QList<double> &values, int decimals);
    const QList<double> &steppedValues() const { return mValues; }
    int stepCount() const { return int(mValues.size()); }
    int decimals() const { return mDecimals; }
    // Evenly spaced entries from minimum to maximum about step apart, with
    // the decimals the step needs (see VemoSteppedValues::evenSteps).
    void setSliderSteps(double minimum, double maximum, double step);
    // 0.1 to 60 in steps of 0.1.
    void initPoint1to60SteppedValues();

    double minimum() const;
    double maximum() const;
    void setMinimum(double minimum);
    void setMaximum(double maximum);

    double value() const { return mValue; }
    void setValueAndBlockSignals(double value);
    int position() const;

    VemoLabel *label() const { return mLabel; }
    VemoIntLineEditBase *lineEdit() const { return mLineEdit; }
    VemoSliderTrack *slider() const { return mTrack; }
    QString labelText() const;
    void setLabelText(const QString &text);
    void setLabelObjectName(const QString &name);

    void setGradientColors(const QJsonArray &colors);
    void setGradientColors(const QGradientStops &stops);
    QGradientStops gradientColors() const;

    bool isSliderDown() const;

public slots:
    void setValue(double value);

signals:
    void valueChanging(double value);
    void valueChanged(double value);
    void sliderPressed();
    void sliderReleased();
    void labelDoubleClicked();

private:
    bool assign(double value);
    void applyTable(QList<double> values, int decimals);
    void onMoved(int handle, int position);
    void onReleased(int handle, bool moved);
    void onStepped(int handle, int position);
    void onValueEntered(double value);
    void onEditStep(int steps);
    void syncLineEdit();

    QList<double> mValues;
    double mValue = 0.0;
    int mDecimals = 0;
    VemoLabel *mLabel;
    VemoSliderTrack *mTrack;
    VemoIntLineEditBase *mLineEdit;
    QHBoxLayout *mLayout;
};
