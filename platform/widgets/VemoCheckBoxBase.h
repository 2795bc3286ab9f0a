#pragma once

#include <QtWidgets/QCheckBox>

// The library's check box base: the silent setter that panes use when they
// show a model value.
class VemoCheckBoxBase : public QCheckBox
{
    Q_OBJECT
public:
    explicit VemoCheckBoxBase(QWidget *parent = nullptr);

    // Sets the state without stateChanged, toggled or clicked.
    void setCheckStateAndBlockSignals(Qt::CheckState state);
    void setCheckedAndBlockSignals(bool checked);
};
