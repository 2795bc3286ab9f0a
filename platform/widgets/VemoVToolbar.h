#pragma once

#include "platform/widgets/VemoToolbar.h"

// A tool well whose buttons stand in a column (the bumpers' wells).
class VemoVToolbar : public VemoToolbar
{
    Q_OBJECT
public:
    explicit VemoVToolbar(QWidget *parent = nullptr);
};
