#include "platform/widgets/VemoComboBoxBase.h"

#include <QtCore/QSignalBlocker>

VemoComboBoxBase::VemoComboBoxBase(QWidget *parent)
    : QComboBox(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Panes are as wide as their column: a long entry is elided in the box
    // (the popup shows it whole) instead of widening the pane past it.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
}

void VemoComboBoxBase::setCurrentIndexAndBlockSignals(int index)
{
    const QSignalBlocker blocker(this);
    setCurrentIndex(index);
}

void VemoComboBoxBase::showPopup()
{
    mPopupShown = true;
    emit showingPopup();
    QComboBox::showPopup();
}

void VemoComboBoxBase::hidePopup()
{
    // Qt closes the list before it emits activated for a pick; the close is
    // reported after the pick so that a listener can tell a closed list
    // with a pick from one without.
    QComboBox::hidePopup();
    if (!mPopupShown)
        return;
    mPopupShown = false;
    QMetaObject::invokeMethod(this, &VemoComboBoxBase::hidingPopup, Qt::QueuedConnection);
}
