#include "platform/widgets/VemoIntLineEditBase.h"

#include <QtCore/QSignalBlocker>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>

#include <algorithm>
#include <cmath>

VemoIntLineEditBase::VemoIntLineEditBase(QWidget *parent)
    : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFixedWidth(44);
    setText(textForValue(mValue));
    connect(this, &QLineEdit::returnPressed, this, &VemoIntLineEditBase::commitText);
}

void VemoIntLineEditBase::setRange(double minimum, double maximum)
{
    mMinimum = std::min(minimum, maximum);
    mMaximum = std::max(minimum, maximum);
}

void VemoIntLineEditBase::setDecimals(int decimals)
{
    mDecimals = std::clamp(decimals, 0, 10);
    setText(textForValue(mValue));
}

void VemoIntLineEditBase::setValue(double value)
{
    mValue = value;
    setText(textForValue(value));
}

void VemoIntLineEditBase::setValueAndBlockSignals(double value)
{
    const QSignalBlocker blocker(this);
    setValue(value);
}

int VemoIntLineEditBase::value() const
{
    return int(std::lround(mValue));
}

QString VemoIntLineEditBase::textForValue(double value) const
{
    // A value that rounds to zero would otherwise show as "-0" or "-0.0".
    if (std::round(value * std::pow(10.0, mDecimals)) == 0.0)
        value = 0.0;
    return QString::number(value, 'f', mDecimals);
}

void VemoIntLineEditBase::keyPressEvent(QKeyEvent *event)
{
    int steps = 0;
    switch (event->key()) {
    case Qt::Key_Up:
        steps = 1;
        break;
    case Qt::Key_Down:
        steps = -1;
        break;
    case Qt::Key_PageUp:
        steps = 10;
        break;
    case Qt::Key_PageDown:
        steps = -10;
        break;
    case Qt::Key_Escape:
        setText(textForValue(mValue));
        selectAll();
        return;
    default:
        QLineEdit::keyPressEvent(event);
        return;
    }
    // A step starts from what is shown; pending typing is dropped.
    setText(textForValue(mValue));
    emit stepRequested(steps);
    selectAll();
}

void VemoIntLineEditBase::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (isModified())
        commitText();
}

void VemoIntLineEditBase::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // Selecting at once would be undone by the click that gave the focus.
    QTimer::singleShot(0, this, [this] {
        if (hasFocus())
            selectAll();
    });
}

void VemoIntLineEditBase::commitText()
{
    setModified(false);
    QString typedText = text().trimmed();
    typedText.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    double typed = typedText.toDouble(&ok);
    if (!ok || !std::isfinite(typed)) {
        setText(textForValue(mValue));
        return;
    }
    const double scale = std::pow(10.0, mDecimals);
    typed = std::round(std::clamp(typed, mMinimum, mMaximum) * scale) / scale;
    // The owner answers with setValue; until then show the clamped number.
    setText(textForValue(typed));
    emit valueEntered(typed);
}
