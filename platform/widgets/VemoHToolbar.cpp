#include "platform/widgets/VemoHToolbar.h"

VemoHToolbar::VemoHToolbar(QWidget *parent)
    : VemoToolbar(Qt::Horizontal, parent)
{
}
