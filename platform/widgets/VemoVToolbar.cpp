#include "platform/widgets/VemoVToolbar.h"

VemoVToolbar::VemoVToolbar(QWidget *parent)
    : VemoToolbar(Qt::Vertical, parent)
{
}
