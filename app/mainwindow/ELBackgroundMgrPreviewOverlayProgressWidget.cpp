#include "app/mainwindow/ELBackgroundMgrPreviewOverlayProgressWidget.h"

#include "platform/widgets/VemoOverlayProgressWidget.h"

ELBackgroundMgrPreviewOverlayProgressWidget::ELBackgroundMgrPreviewOverlayProgressWidget(
    VemoOverlayProgressWidget *overlay)
    : ELBackgroundMgrProgressWidget(overlay)
{
}
