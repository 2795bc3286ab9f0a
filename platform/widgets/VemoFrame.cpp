#include "platform/widgets/VemoFrame.h"

#include "platform/widgets/VemoHUDOverlayStyle.h"

VemoFrame::VemoFrame(QWidget *parent)
    : QFrame(parent)
{
}

void VemoFrame::setHudOverlay(bool on)
{
    VemoHUDOverlayStyle::apply(this, on);
}

bool VemoFrame::hudOverlay() const
{
    return VemoHUDOverlayStyle::isApplied(this);
}
