#pragma once

#include "platform/widgets/VemoToolbar.h"

// A tool well whose buttons stand in a row (the footer bar's wells).
class VemoHToolbar : public VemoToolbar
{
    Q_OBJECT
public:
    explicit VemoHToolbar(QWidget *parent = nullptr);
};
