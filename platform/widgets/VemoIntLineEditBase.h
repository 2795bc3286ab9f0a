#pragma once

#include <QtWidgets/QLineEdit>

// The number field beside a slider. It shows a value with a fixed number of
// decimals (0 for whole numbers) and reports what the user does with it:
// valueEntered when a typed number is committed (Return, Enter or leaving
// the field with changed text), stepRequested when an arrow or page key asks
// for the next or previous value. Text that is no number, or a number out of
// range, is never reported as such: the first puts the shown value back, the
// second is clamped to the range.
class VemoIntLineEditBase : public QLineEdit
{
    Q_OBJECT
public:
    explicit VemoIntLineEditBase(QWidget *parent = nullptr);

    void setRange(double minimum, double maximum);
    double minimum() const { return mMinimum; }
    double maximum() const { return mMaximum; }
    void setDecimals(int decimals);
    int decimals() const { return mDecimals; }

    // Shows the value (rounded to the decimals) without reporting anything.
    void setValue(double value);
    void setValueAndBlockSignals(double value);
    double doubleValue() const { return mValue; }
    int value() const;

    // The text the field shows for a value.
    QString textForValue(double value) const;

signals:
    void valueEntered(double value);
    // +1/-1 for the arrow keys, +10/-10 for the page keys.
    void stepRequested(int steps);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void commitText();

    double mMinimum = -1e9;
    double mMaximum = 1e9;
    double mValue = 0.0;
    int mDecimals = 0;
};
