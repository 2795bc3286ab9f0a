#include "platform/widgets/VemoCheckBoxBase.h"

#include <QtCore/QSignalBlocker>

VemoCheckBoxBase::VemoCheckBoxBase(QWidget *parent)
    : QCheckBox(parent)
{
}

void VemoCheckBoxBase::setCheckStateAndBlockSignals(Qt::CheckState state)
{
    const QSignalBlocker blocker(this);
    setCheckState(state);
}

void VemoCheckBoxBase::setCheckedAndBlockSignals(bool checked)
{
    setCheckStateAndBlockSignals(checked ? Qt::Checked : Qt::Unchecked);
}
