#pragma once

#include <QtGui/QGradient>
#include <QtWidgets/QWidget>

#include <vector>

class QHBoxLayout;
class QJsonArray;
class VemoIntLineEditBase;
class VemoLabel;
class VemoSliderTrack;

// A label, a slider and a number field over a table of whole numbers: the
// slider moves from entry to entry (see VemoSteppedValues); the number field
// takes any whole number between the table's ends, and the slider then
// stands at the nearest entry. Signals as for VemoHSliderEditWidgetBase: a
// drag emits valueChanging per entry passed and exactly one valueChanged at
// the release; a typed number or a key step one valueChanged; the
// AndBlockSignals setters and table changes emit nothing.
class VemoSteppedHSliderEditWidgetBase : public QWidget
{
    Q_OBJECT
public:
    explicit VemoSteppedHSliderEditWidgetBase(QWidget *parent = nullptr);
    ~VemoSteppedHSliderEditWidgetBase() override;

    // The table, ascending (it is sorted and made unique). decimals > 0
    // shows entry v as v / 10^decimals in the number field (and reads typed
    // text back the same way). An empty table is ignored. The value moves to
    // the nearest entry, silently.
    void setSteppedValues(const QList<int> &values, int decimals = 0);
    void setSteppedValues(const std::vector<int> &values, int decimals = 0);
    const QList<int> &steppedValues() const { return mValues; }
    int stepCount() const { return int(mValues.size()); }
    void initMinus100toPlus100SteppedValues();
    void initMinus400toPlus400SteppedValues();
    void init0to100SteppedValues();
    void init0to200SteppedValues();
    void init0to64SteppedValues();

    // The table's ends. Setting one trims the table to the new end (which
    // becomes an entry itself).
    int minimum() const;
    int maximum() const;
    void setMinimum(int minimum);
    void setMaximum(int maximum);

    int value() const { return mValue; }
    void setValueAndBlockSignals(int value);
    // The slider's entry index.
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
    void initHueColors();

    bool isSliderDown() const;

public slots:
    void setValue(int value);

signals:
    void valueChanging(int value);
    void valueChanged(int value);
    void sliderPressed();
    void sliderReleased();
    void labelDoubleClicked();

private:
    bool assign(int value);
    void applyTable(QList<int> values);
    void onMoved(int handle, int position);
    void onReleased(int handle, bool moved);
    void onStepped(int handle, int position);
    void onValueEntered(double shown);
    void onEditStep(int steps);
    void syncLineEdit();

    QList<int> mValues;
    int mValue = 0;
    int mDecimals = 0;
    VemoLabel *mLabel;
    VemoSliderTrack *mTrack;
    VemoIntLineEditBase *mLineEdit;
    QHBoxLayout *mLayout;
};
